// The compiled resources that the build embeds: "DLG1" field by field, the
// manifest, and the readers' bounds.
#include "dialog_template.h"
#include "embedded_resources.h"
#include "resource_file.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

// EXPECT_TRUE records a failed lookup but does not stop the test, so the caller still gets a
// ResourceData back and goes on to use it.
ResourceData Find(const ResourceName& type, const ResourceName& name, WORD language) {
    ResourceData found;
    EXPECT_TRUE(FindResourceData(kEmbeddedResources, kEmbeddedResourcesSize, type, name,
                                 language, &found));
    return found;
}

ResourceData Dlg1() {
    return Find(OrdinalName(kResourceTypeDialog), TextName(u"DLG1"), kLanguageEnglishUs);
}

TEST(Dlg1Template, DialogFields) {
    // The parse is asserted rather than expected: after a failure the fields hold nothing worth
    // comparing.
    const ResourceData data = Dlg1();
    DialogTemplate t;
    ASSERT_TRUE(ParseDialogTemplate(data.data, data.size, &t));
    EXPECT_EQ(t.style, 0x80C000C0u); // WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_SETFONT
    EXPECT_EQ(t.exStyle, 0u);
    EXPECT_EQ(t.x, 0);
    EXPECT_EQ(t.y, 0);
    // Position and size are in dialog units, which scale with the dialog's font, and are not
    // pixels.
    EXPECT_EQ(t.cx, 174);
    EXPECT_EQ(t.cy, 185);
    EXPECT_TRUE(t.menu.isOrdinal);
    EXPECT_EQ(t.menu.ordinal, 0); // no menu
    EXPECT_TRUE(t.windowClass.isOrdinal);
    EXPECT_EQ(t.windowClass.ordinal, 0); // the default dialog class
    EXPECT_EQ(t.title, u"Tarnwick");
    // A template carries a point size and typeface only when its style has DS_SETFONT, the 0x40
    // bit in the style checked above.
    EXPECT_EQ(t.pointSize, 9);
    EXPECT_EQ(t.typeface, u"ＭＳ Ｐゴシック");
    EXPECT_EQ(t.items.size(), 3u);
}

// What one control should parse to. The fields that are the same for all three controls are
// checked in the loop instead of being repeated here.
struct ItemRow {
    WORD windowClass;
    WORD id;
    short x, y, cx, cy;
    DWORD style;
    std::u16string text;
};

TEST(Dlg1Template, ControlsInOrder) {
    // The class is a predefined ordinal: 0x0083 a list box, 0x0082 a static text, 0x0080 a button.
    // Rows stand in template order, since each is compared with the item at the same index.
    const ItemRow rows[] = {
        {0x0083, 2001, 7, 26, 160, 128, 0x50201000, u"ListBox"},
        {0x0082, 0xFFFF, 7, 7, 168, 10, 0x50020000, u"ここへファイルをドラッグドロップしてください"},
        {0x0080, 1, 62, 168, 50, 14, 0x50010001, u"OK"},
    };
    const ResourceData data = Dlg1();
    DialogTemplate t;
    ASSERT_TRUE(ParseDialogTemplate(data.data, data.size, &t));
    // Must be an assertion: the loop indexes t.items by the row count and would read past its end
    // if fewer controls were parsed.
    ASSERT_EQ(t.items.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE("control " + std::to_string(i + 1));
        const DialogItemTemplate& item = t.items[i];
        const ItemRow& row = rows[i];
        EXPECT_TRUE(item.windowClass.isOrdinal);
        EXPECT_EQ(item.windowClass.ordinal, row.windowClass);
        EXPECT_EQ(item.id, row.id);
        EXPECT_EQ(item.x, row.x);
        EXPECT_EQ(item.y, row.y);
        EXPECT_EQ(item.cx, row.cx);
        EXPECT_EQ(item.cy, row.cy);
        EXPECT_EQ(item.style, row.style);
        EXPECT_EQ(item.exStyle, 0u);
        EXPECT_FALSE(item.text.isOrdinal);
        EXPECT_EQ(item.text.text, row.text);
        EXPECT_TRUE(item.creationData.empty());
    }
}

TEST(EmbeddedResources, ManifestAsksForAsInvokerAndNothingElse) {
    const ResourceData data =
        Find(OrdinalName(kResourceTypeManifest), OrdinalName(1), kLanguageEnglishUs);
    // The length comes from the resource's size, as embedded data need not end in a NUL.
    const std::string xml(reinterpret_cast<const char*>(data.data), data.size);
    EXPECT_NE(xml.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"),
              std::string::npos);

    std::set<std::string> elements;
    // Matches opening tags alone: a closing tag or the XML declaration has '/' or '?' after the
    // '<', not a letter. The set drops repeats, so the comparison below is about which elements
    // occur, not how often, and one extra kind of element fails it.
    const std::regex tag("<([A-Za-z][A-Za-z0-9]*)");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator();
         ++it)
        elements.insert((*it)[1]);
    EXPECT_EQ(elements, (std::set<std::string>{"assembly", "trustInfo", "security",
                                               "requestedPrivileges", "requestedExecutionLevel"}));
}

// Names match without regard to case, so "dlg1" finds "DLG1". Type, name and language must all
// agree: another language is a miss, with no fallback to the English resource, and a dialog's name
// is not found under the manifest type.
TEST(EmbeddedResources, LookupByTypeNameAndLanguage) {
    ResourceData found;
    const ResourceName dialog = OrdinalName(kResourceTypeDialog);
    EXPECT_TRUE(FindResourceData(kEmbeddedResources, kEmbeddedResourcesSize, dialog,
                                 TextName(u"dlg1"), kLanguageEnglishUs, &found));
    EXPECT_FALSE(FindResourceData(kEmbeddedResources, kEmbeddedResourcesSize, dialog,
                                  TextName(u"DLG2"), kLanguageEnglishUs, &found));
    EXPECT_FALSE(FindResourceData(kEmbeddedResources, kEmbeddedResourcesSize, dialog,
                                  TextName(u"DLG1"), 0x0411, &found));
    EXPECT_FALSE(FindResourceData(kEmbeddedResources, kEmbeddedResourcesSize,
                                  OrdinalName(kResourceTypeManifest), TextName(u"DLG1"),
                                  kLanguageEnglishUs, &found));
}

// Cut short anywhere, the readers stay inside what they were given.
TEST(EmbeddedResources, TruncatedInputStaysInBounds) {
    // The loop stops one byte short of the full size, so each proper prefix has to be refused,
    // even one that lacks only the last byte.
    const ResourceData whole = Dlg1();
    for (std::size_t size = 0; size < whole.size; ++size) {
        DialogTemplate t;
        EXPECT_FALSE(ParseDialogTemplate(whole.data, size, &t)) << "template cut at " << size;
    }
    // A cut file may still hold the whole dialog, so success is allowed here; what counts is that
    // the data found ends within the first size bytes. The full size is included.
    for (std::size_t size = 0; size <= kEmbeddedResourcesSize; ++size) {
        ResourceData found;
        if (FindResourceData(kEmbeddedResources, size, OrdinalName(kResourceTypeDialog),
                             TextName(u"DLG1"), kLanguageEnglishUs, &found)) {
            EXPECT_LE(found.data + found.size, kEmbeddedResources + size) << "file cut at " << size;
        }
    }
}

TEST(DialogTemplateReader, RefusesTheExtendedTemplate) {
    // dlgVer 1, signature 0xFFFF: a DLGTEMPLATEEX.
    const BYTE extended[32] = {0x01, 0x00, 0xFF, 0xFF};
    DialogTemplate t;
    EXPECT_FALSE(ParseDialogTemplate(extended, sizeof extended, &t));
}

} // namespace
