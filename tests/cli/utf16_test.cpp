// File names as bytes to the editor's UTF-16 and back, and values to UTF-8.
#include "native_name.h"
#include "utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The way back, as the editor takes it: a lone U+DC80..U+DCFF is the byte it
// stands for; everything else is UTF-8.
std::string EncodeEscaped(const WString& text) {
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        const char16_t unit = text[at];
        // Must be tested before NextCodePoint, which turns a lone low surrogate into U+FFFD and
        // would lose the byte: 0xDCE9 gives back 0xE9. The low half of a real pair never gets
        // here, even in this range (U+1F480 is D83D DC80), since NextCodePoint steps over both
        // halves at once.
        if (unit >= 0xDC80 && unit <= 0xDCFF) {
            out.push_back(static_cast<char>(unit - 0xDC00));
            ++at;
            continue;
        }
        AppendUtf8(out, NextCodePoint(text.data(), text.size(), &at));
    }
    return out;
}

struct DecodeCase {
    // Also becomes the gtest name through the lambda below, so it must be unique and hold only
    // letters, digits and underscores.
    const char* name;
    std::string bytes;
    std::u16string units;
};

// Shown in the names of the tests.
void PrintTo(const DecodeCase& c, std::ostream* out) { *out << c.name; }

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesAndComesBackByteForByte) {
    const DecodeCase& c = GetParam();
    const WString decoded = NativeNameToUtf16(c.bytes);
    // Checked unit by unit as well as by the round trip, which alone would also pass if valid
    // UTF-8 were escaped byte by byte.
    EXPECT_EQ(std::u16string(decoded.begin(), decoded.end()), c.units);
    EXPECT_EQ(EncodeEscaped(decoded), c.bytes);
}

// Malformed input is escaped one unit per byte. Were ED B2 80 decoded to U+DC80 instead, it would
// come back as the single byte 80; likewise C0 AF would come back as a plain slash.
INSTANTIATE_TEST_SUITE_P(
    Names, DecodeTest,
    testing::Values(
        DecodeCase{"ascii", "/music/a.wma", u"/music/a.wma"},
        DecodeCase{"japanese", "\xE9\x9F\xB3\xE6\xA5\xBD/\xEF\xBC\xA1", u"\u97F3\u697D/\uFF21"},
        DecodeCase{"four_bytes", "\xF0\x9F\x8E\xB5", u"\U0001F3B5"},
        DecodeCase{"latin1_byte", "caf\xE9.wma", u"caf\xDCE9.wma"},
        DecodeCase{"lone_continuation", "\x80", u"\xDC80"},
        DecodeCase{"byte_ff", "\xFF", u"\xDCFF"},
        DecodeCase{"truncated", "\xE3\x81", u"\xDCE3\xDC81"},
        DecodeCase{"truncated_then_ascii", "\xE3\x81x", u"\xDCE3\xDC81x"},
        DecodeCase{"overlong", "\xC0\xAF", u"\xDCC0\xDCAF"},
        DecodeCase{"overlong_three", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
        DecodeCase{"encoded_surrogate", "\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
        DecodeCase{"above_unicode", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
        DecodeCase{"highest", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"}),
    [](const auto& info) { return std::string(info.param.name); });

struct EncodeCase {
    const char* name;
    std::u16string units;
    std::string utf8;
};

// Shown in the names of the tests.
void PrintTo(const EncodeCase& c, std::ostream* out) { *out << c.name; }

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, ShowsEveryCodePointAndReplacesLoneSurrogates) {
    const EncodeCase& c = GetParam();
    std::string out;
    std::size_t at = 0;
    // The cast reads the char16_t units in place, so WCHAR has to be 16 bits wide.
    const auto* text = reinterpret_cast<const WCHAR*>(c.units.data());
    while (at < c.units.size()) AppendUtf8(out, NextCodePoint(text, c.units.size(), &at));
    EXPECT_EQ(out, c.utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Values, EncodeTest,
    testing::Values(EncodeCase{"ascii", u"ABC", "ABC"},
                    EncodeCase{"two_bytes", u"\u00E9", "\xC3\xA9"},
                    EncodeCase{"full_width", u"\uFF21\u3000", "\xEF\xBC\xA1\xE3\x80\x80"},
                    EncodeCase{"pair", u"\U0001F3B5", "\xF0\x9F\x8E\xB5"},
                    EncodeCase{"lone_high", u"\xD83Cx", "\xEF\xBF\xBDx"},
                    EncodeCase{"high_at_end", u"x\xD83C", "x\xEF\xBF\xBD"},
                    EncodeCase{"lone_low", u"\xDF35", "\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
