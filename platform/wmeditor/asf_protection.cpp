#include "asf_protection.h"

#include "asf_guids.h"

namespace wmeditor {

using asf_guids::GuidAt;

bool IsProtectedHeader(const AsfHeader& model, const std::uint8_t* header) {
    for (const AsfObject& object : model.objects) {
        const std::uint8_t* guid = header + object.offset;
        if (object.parent < 0) {
            if (GuidAt(guid, asf_guids::kDigitalSignatureObject) ||
                GuidAt(guid, asf_guids::kContentEncryptionObject) ||
                GuidAt(guid, asf_guids::kExtendedContentEncryptionObject))
                return true;
        } else if (GuidAt(guid, asf_guids::kAdvancedContentEncryptionObject)) {
            return true;
        }
    }
    return false;
}

} // namespace wmeditor
