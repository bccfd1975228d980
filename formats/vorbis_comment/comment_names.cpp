// Vorbis comment fields against the table of attribute names.
#include "comment_names.h"

#include "comment_list.h"

namespace vorbis {

const TagName* TagNameOfField(std::string_view field) {
    std::size_t count = 0;
    const TagName* rows = TagNames(&count);
    for (std::size_t i = 0; i < count; ++i)
        for (const char* const* name = rows[i].vorbis; *name; ++name)
            if (SameFieldName(field, *name)) return &rows[i];
    return nullptr;
}

} // namespace vorbis
