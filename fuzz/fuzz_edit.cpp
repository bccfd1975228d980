// One editor session on arbitrary bytes: set one attribute to a value of any
// length and type, flush, set it back, flush again. This drives both save
// paths (in place and the rewrite) and the padding arithmetic, which folding
// alone never reaches.
//
// The last four bytes of the input choose the edit (the name, the type, a
// 16-bit size); the rest is the file.
//
// Invariants: a refused edit or a failed flush leaves the file byte-identical;
// nothing is left beside the file; a saved file reopens, reads back the new
// value, keeps every other value it had, and keeps every byte after its header
// (the media) as it was; when its length changed, File Properties' File Size
// is the new length.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "asf_peek.h"
#include "check.h"
#include "metadata_editor.h"
#include "input_file.h"

namespace {

const LPCWSTR kNames[] = {
    TEXT("Title"),       TEXT("WM/AlbumTitle"), TEXT("WM/AlbumArtist"), TEXT("Author"),
    TEXT("Description"), TEXT("WM/Genre"),      TEXT("WM/TrackNumber"), TEXT("IsVBR"),
    TEXT("WM/Fuzz"),     TEXT("WM/MediaClassPrimaryID"),
};
constexpr int kNameCount = sizeof kNames / sizeof kNames[0];

struct Value {
    bool present = false;
    WMT_ATTR_DATATYPE type = WMT_TYPE_STRING;
    std::vector<BYTE> bytes;
    bool operator==(const Value&) const = default;
};

Value ReadValue(IWMHeaderInfo3* info, LPCWSTR name) {
    Value value;
    WORD stream = 0;
    WORD length = 0;
    if (FAILED(info->GetAttributeByName(&stream, name, &value.type, nullptr, &length))) return value;
    value.bytes.resize(length);
    if (FAILED(info->GetAttributeByName(&stream, name, &value.type, value.bytes.data(), &length)))
        return Value{};
    value.bytes.resize(length);
    value.present = true;
    return value;
}

struct Snapshot {
    Value values[kNameCount];
};

Snapshot ReadAll(IWMHeaderInfo3* info) {
    Snapshot snapshot;
    for (int i = 0; i < kNameCount; ++i) snapshot.values[i] = ReadValue(info, kNames[i]);
    return snapshot;
}

// The new value from a 16-bit `size`: a string of size/2 units (NUL included,
// at most 32767) mixing ASCII and full-width letters, `size` bytes, or a
// number, a BOOL or a GUID.
Value MakeValue(std::uint8_t kind, unsigned size) {
    Value value;
    value.present = true;
    switch (kind % 7) {
    case 0: {
        value.type = WMT_TYPE_STRING;
        const unsigned units = size / 2 == 0 ? 1 : size / 2;
        for (unsigned i = 0; i + 1 < units; ++i) {
            const WCHAR unit = (i % 3 == 0) ? WCHAR(0xFF21 + i % 26) : WCHAR('a' + i % 26);
            value.bytes.push_back(BYTE(unit & 0xFF));
            value.bytes.push_back(BYTE(unit >> 8));
        }
        value.bytes.push_back(0);
        value.bytes.push_back(0);
        break;
    }
    case 1:
        value.type = WMT_TYPE_BINARY;
        value.bytes.assign(size, 0xA5);
        break;
    case 2:
        value.type = WMT_TYPE_DWORD;
        value.bytes = {BYTE(size), BYTE(size >> 8), 0, 0};
        break;
    case 3:
        value.type = WMT_TYPE_BOOL;
        value.bytes = {BYTE(size & 1), 0, 0, 0};
        break;
    case 4:
        value.type = WMT_TYPE_QWORD;
        value.bytes = {BYTE(size), BYTE(size >> 8), 0, 0, 0, 0, 0, 1};
        break;
    case 5:
        value.type = WMT_TYPE_WORD;
        value.bytes = {BYTE(size), BYTE(size >> 8)};
        break;
    default:
        value.type = WMT_TYPE_GUID;
        value.bytes.assign(16, BYTE(size));
        break;
    }
    return value;
}

HRESULT Set(IWMHeaderInfo3* info, LPCWSTR name, const Value& value) {
    return info->SetAttribute(0, name, value.type, value.bytes.data(),
                              static_cast<WORD>(value.bytes.size()));
}

void CheckSaved(const Bytes& before, const Bytes& after) {
    const auto old = PeekAsf(before);
    const auto now = PeekAsf(after);
    FUZZ_CHECK(old && now, "a saved file has no readable header");
    FUZZ_CHECK(before.size() - old->headerSize == after.size() - now->headerSize &&
                   std::memcmp(before.data() + old->headerSize, after.data() + now->headerSize,
                               before.size() - old->headerSize) == 0,
               "the bytes after the header changed");
    if (after.size() != before.size() && !now->broadcast)
        FUZZ_CHECK(now->fileSize && *now->fileSize == after.size(),
                   "File Size is not the new length");
}

// Reopens the file and checks each value against what it should be.
void CheckReopened(IWMMetadataEditor* editor, LPCWSTR path, const Snapshot& expected) {
    FUZZ_CHECK(SUCCEEDED(editor->Open(path)), "a saved file does not reopen");
    IWMHeaderInfo3* info = nullptr;
    editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info));
    FUZZ_CHECK(info != nullptr, "no header information");
    const Snapshot now = ReadAll(info);
    for (int i = 0; i < kNameCount; ++i) {
        if (now.values[i] == expected.values[i]) continue;
        const Value& a = now.values[i];
        const Value& b = expected.values[i];
        std::fprintf(stderr, "attribute %d: read %s type %d, %zu bytes; expected %s type %d, %zu bytes\n",
                     i, a.present ? "present" : "absent", a.type, a.bytes.size(),
                     b.present ? "present" : "absent", b.type, b.bytes.size());
        FUZZ_CHECK(false, "a value reads back wrong");
    }
    info->Release();
    editor->Close();
}

// Sets one value and flushes. Returns true if the file was saved; checks the
// file either way.
bool EditOnce(IWMMetadataEditor* editor, IWMHeaderInfo3* info, const InputFile& file,
              int name, const Value& value, Snapshot& expected) {
    const Bytes before = file.Read();
    const HRESULT set = Set(info, kNames[name], value);
    const HRESULT flushed = editor->Flush();
    FUZZ_CHECK(file.Strays().empty(), "a file was left beside the target");
    const Bytes after = file.Read();
    if (FAILED(set) || FAILED(flushed)) {
        FUZZ_CHECK(after == before, "a refused edit changed the file");
        return false;
    }
    // A value stored as a BOOL reads back as 0 or 1 in four bytes.
    Value stored = value;
    if (stored.type == WMT_TYPE_BOOL) stored.bytes = {BYTE(value.bytes[0] != 0), 0, 0, 0};
    expected.values[name] = stored;
    if (after != before) CheckSaved(before, after);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const std::uint8_t* control = data + size - 4;
    size -= 4;
    const int name = control[0] % kNameCount;
    const unsigned valueSize = control[2] | (control[3] << 8);
    const Value value = MakeValue(control[1], valueSize);

    static const InputFile file;
    file.Write(data, size);
    const Bytes original(data, data + size);

    IWMMetadataEditor* editor = nullptr;
    FUZZ_CHECK(SUCCEEDED(WMCreateEditor(&editor)) && editor, "no editor");
    if (FAILED(editor->Open(file.Path()))) {
        FUZZ_CHECK(file.Read() == original, "a refused file changed");
        editor->Release();
        return 0;
    }
    IWMHeaderInfo3* info = nullptr;
    editor->QueryInterface(IID_IWMHeaderInfo3, reinterpret_cast<void**>(&info));
    FUZZ_CHECK(info != nullptr, "no header information");
    const Snapshot first = ReadAll(info);
    Snapshot expected = first;

    const bool saved = EditOnce(editor, info, file, name, value, expected);
    if (saved) {
        // A second save in the same session must start from what the first
        // one wrote, not from the header as it was read.
        const Value back = first.values[name].present ? first.values[name] : MakeValue(0, 6);
        EditOnce(editor, info, file, name, back, expected);
    }
    info->Release();
    editor->Close();
    if (saved) CheckReopened(editor, file.Path(), expected);
    editor->Release();
    return 0;
}
