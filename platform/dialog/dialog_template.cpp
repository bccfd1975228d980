#include "dialog_template.h"

#include "byte_reader.h"
#include "window_styles.h"

namespace {

short Coordinate(ByteReader& reader) { return static_cast<short>(reader.Word()); }

// An ordinal menu or class name of 0 means none: the name field is one 0x0000.
ResourceName NameOrNone(ByteReader& reader) {
    ResourceName name = reader.Name();
    if (!name.isOrdinal && name.text.empty()) return OrdinalName(0);
    return name;
}

bool ParseItem(ByteReader& reader, DialogItemTemplate* item) {
    reader.AlignTo(4);
    item->style = reader.Dword();
    item->exStyle = reader.Dword();
    item->x = Coordinate(reader);
    item->y = Coordinate(reader);
    item->cx = Coordinate(reader);
    item->cy = Coordinate(reader);
    item->id = reader.Word();
    item->windowClass = reader.Name();
    item->text = reader.Name();
    const WORD extra = reader.Word();
    if (reader.failed) return false;
    const std::size_t start = reader.offset;
    reader.Skip(extra);
    if (reader.failed) return false;
    item->creationData.assign(reader.data + start, reader.data + start + extra);
    return true;
}

} // namespace

bool ParseDialogTemplate(const BYTE* data, std::size_t size, DialogTemplate* parsed) {
    ByteReader reader{data, size};
    *parsed = DialogTemplate{};
    parsed->style = reader.Dword();
    if (reader.failed || (parsed->style >> 16) == 0xFFFF) return false; // DLGTEMPLATEEX
    parsed->exStyle = reader.Dword();
    const WORD count = reader.Word();
    parsed->x = Coordinate(reader);
    parsed->y = Coordinate(reader);
    parsed->cx = Coordinate(reader);
    parsed->cy = Coordinate(reader);
    parsed->menu = NameOrNone(reader);
    parsed->windowClass = NameOrNone(reader);
    parsed->title = reader.String();
    if (parsed->style & DS_SETFONT) {
        parsed->pointSize = reader.Word();
        parsed->typeface = reader.String();
    }
    if (reader.failed) return false;

    parsed->items.resize(count);
    for (DialogItemTemplate& item : parsed->items)
        if (!ParseItem(reader, &item)) return false;
    return true;
}
