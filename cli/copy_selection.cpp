// Which names and copies tarnwick-fold folds.
#include "copy_selection.h"

#include "attribute_pass.h"
#include "tag_names.h"

namespace {

// Decides which value names are folded. Make builds the list from the built-in names and the given
// tags, and Matches tests a stored name against it, exactly or by the looser rule of
// MatchesAnyCopy. Both rules end in IsOneOf, which compares whole names of equal length.
WCHAR Lower(WCHAR unit) { return unit >= 'A' && unit <= 'Z' ? static_cast<WCHAR>(unit + 32) : unit; }

} // namespace

bool EqualIgnoringAsciiCase(const WCHAR* a, const WCHAR* b, std::size_t units) {
    for (std::size_t i = 0; i < units; ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

void CopySelection::Make(const std::vector<WString>& tags, bool every) {
    // Must be set before the tags are added, because Matches below reads it to find duplicates:
    // with every copy a tag "title" is dropped as equal to "Title", without it both stay.
    everyCopy = every;
    names.clear();
    for (LPCWSTR name : kFoldedAttributeNames) names.emplace_back(name);
    for (const WString& given : tags) {
        // A frame of the table stands for its attribute in every format.
        const WCHAR* const mapped = WindowsMediaNameOf(given.c_str());
        const WString tag = mapped ? WString(mapped) : given;
        if (!Matches(tag.data(), tag.size())) names.push_back(tag);
    }
}

namespace {

bool IsOneOf(const std::vector<WString>& names, const WCHAR* name, std::size_t units,
             bool ignoreCase) {
    for (const WString& wanted : names) {
        if (wanted.size() != units) continue;
        if (ignoreCase ? EqualIgnoringAsciiCase(name, wanted.data(), units)
                       : wanted.compare(0, units, name, units) == 0)
            return true;
    }
    return false;
}

} // namespace

bool CopySelection::Matches(const WCHAR* name, std::size_t units) const {
    return everyCopy ? MatchesAnyCopy(name, units) : IsOneOf(names, name, units, false);
}

bool CopySelection::MatchesAnyCopy(const WCHAR* name, std::size_t units) const {
    std::size_t firstNul = 0;
    while (firstNul < units && name[firstNul] != 0) ++firstNul;
    // Without a NUL both readings are the whole name, so one comparison will do.
    if (firstNul == units) return IsOneOf(names, name, units, true);
    std::size_t leading = 0;
    while (leading < units && name[leading] == 0) ++leading;
    // "Title", NUL, "X" matches by its first 5 units; NUL, "Title" matches once the leading NUL is
    // skipped.
    return IsOneOf(names, name, firstNul, true) ||
           IsOneOf(names, name + leading, units - leading, true);
}
