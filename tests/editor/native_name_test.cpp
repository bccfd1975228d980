// UTF-16 paths to UTF-8 names and back, without loss.
#include "native_name.h"

#include <gtest/gtest.h>

#include <string>


namespace {

struct Convertible {
    std::u16string utf16;
    std::string utf8;
};

TEST(TextPath, ConvertsBothWaysWithoutLoss) {
    const Convertible cases[] = {
        {u"/tmp/a.wma", "/tmp/a.wma"},
        {u"caf\u00E9 \u66F2.wma", "caf\xC3\xA9 \xE6\x9B\xB2.wma"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},                      // a surrogate pair
        {u"x\xDCFF\xDC80y", "x\xFF\x80y"},                         // escaped raw bytes
        {u"\xDCC3.", "\xC3."},                                     // a lead byte alone
        {u"\xDCED\xDCA0\xDC80", "\xED\xA0\x80"},                   // an encoded surrogate
        {u"\xDCC0\xDCAF", "\xC0\xAF"},                             // an overlong form
        {u"\xDCF4\xDC90\xDC80\xDC80", "\xF4\x90\x80\x80"},         // past U+10FFFF
    };
    for (const Convertible& c : cases) {
        std::string utf8;
        EXPECT_TRUE(NativeNameFromUtf16(c.utf16.c_str(), &utf8)) << c.utf8;
        EXPECT_EQ(utf8, c.utf8);
        const std::u16string back = NativeNameToUtf16(c.utf8);
        EXPECT_EQ(back, c.utf16) << c.utf8;
    }
}

TEST(TextPath, RefusesWhatNamesNoFileWithoutLoss) {
    const std::u16string cases[] = {
        u"a\xD800",          // a high surrogate at the end
        u"a\xD800z",         // a high surrogate alone
        u"\xDC7F",           // a low surrogate below the escaped bytes
        u"\xDD00",           // above them
        u"\xDCC3\xDCA9",     // escaped bytes that spell U+00E9: two paths for one name
    };
    for (const std::u16string& c : cases) {
        std::string utf8;
        EXPECT_FALSE(NativeNameFromUtf16(c.c_str(), &utf8)) << c.size();
    }
}

} // namespace
