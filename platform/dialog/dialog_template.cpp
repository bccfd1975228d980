// Reading a classic dialog template as the resource compiler writes it.
#include "dialog_template.h"

#include <byte_cursor.h>

#include "resource_fields.h"
#include "window_styles.h"

namespace {

// Coordinates are signed 16-bit values: a stored 0xFFF6 is -10, not 65526.
short Coordinate(bytes::ByteCursor& reader) { return static_cast<short>(reader.U16()); }

// An ordinal menu or class name of 0 means none: the name field is one 0x0000.
ResourceName NameOrNone(bytes::ByteCursor& reader) {
    ResourceName name = ReadName(reader);
    if (!name.isOrdinal && name.text.empty()) return OrdinalName(0);
    return name;
}

// Reads one control's record in the order it is stored. The cursor's failure is sticky, so the
// fields are read without checks and tested once before the creation data.
bool ParseItem(bytes::ByteCursor& reader, DialogItemTemplate* item) {
    // Each record starts on a multiple of 4 counted from the start of the template; after
    // variable-length names that end at position 50, the next one starts at 52.
    reader.AlignTo(4);
    item->style = reader.U32();
    item->exStyle = reader.U32();
    item->x = Coordinate(reader);
    item->y = Coordinate(reader);
    item->cx = Coordinate(reader);
    item->cy = Coordinate(reader);
    item->id = reader.U16();
    item->windowClass = ReadName(reader);
    item->text = ReadName(reader);
    const WORD extra = reader.U16();
    if (!reader.ok()) return false;
    const std::size_t start = reader.position();
    // Skipping first proves that all the extra bytes lie within the template, so the copy below
    // cannot run past its end.
    if (!reader.Skip(extra)) return false;
    item->creationData.assign(reader.data() + start, reader.data() + start + extra);
    return true;
}

} // namespace

bool ParseDialogTemplate(const BYTE* data, std::size_t size, DialogTemplate* parsed) {
    bytes::ByteCursor reader(data, size);
    *parsed = DialogTemplate{};
    parsed->style = reader.U32();
    if (!reader.ok() || (parsed->style >> 16) == 0xFFFF) return false; // DLGTEMPLATEEX
    parsed->exStyle = reader.U32();
    const WORD count = reader.U16();
    parsed->x = Coordinate(reader);
    parsed->y = Coordinate(reader);
    parsed->cx = Coordinate(reader);
    parsed->cy = Coordinate(reader);
    parsed->menu = NameOrNone(reader);
    parsed->windowClass = NameOrNone(reader);
    parsed->title = ReadString(reader);
    // These two fields are present only with DS_SETFONT; reading them without it would take the
    // first control's bytes for a font.
    if (parsed->style & DS_SETFONT) {
        parsed->pointSize = reader.U16();
        parsed->typeface = ReadString(reader);
    }
    // The header must have been read in full before its count sizes the list; the count is 16
    // bits, so it asks for at most 65535 items.
    if (!reader.ok()) return false;

    parsed->items.resize(count);
    for (DialogItemTemplate& item : parsed->items)
        if (!ParseItem(reader, &item)) return false;
    return true;
}
