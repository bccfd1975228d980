// Telling a protected file by its header.
#include "asf_protection.h"

namespace wmeditor {

bool IsProtectedHeader(const AsfHeader& model) {
    for (const AsfObject& object : model.objects)
        if (object.kind == ObjectKind::Protection) return true;
    return false;
}

} // namespace wmeditor
