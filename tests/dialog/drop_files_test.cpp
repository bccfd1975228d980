// Drop handles and the names a drop brings, apart from any window.
#include "drop_files.h"

#include <QMimeData>
#include <QSysInfo>
#include <QUrl>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// DragQueryFileW as the platform answers it: the count, a name's length, or
// the name cut to fit the buffer.
TEST(DragQueryFileW, CountLengthsAndCopies) {
    const std::u16string longName(300, u'l');
    HDROP drop = NewDropHandle({u"/m/a.wma", longName, u""});
    struct Case {
        const char* what;
        UINT index;
        UINT bufferUnits; // 0 with no buffer
        bool buffer;
        UINT result;
        std::u16string copied; // what the buffer holds afterwards
    };
    const Case cases[] = {
        {"the count", 0xFFFFFFFF, 0, false, 3, u"untouched"},
        {"a length, no buffer", 0, 0, false, 8, u"untouched"},
        {"a long name's length", 1, 0, false, 300, u"untouched"},
        {"a name", 0, MAX_PATH, true, 8, u"/m/a.wma"},
        {"a name cut to the buffer", 0, 5, true, 4, u"/m/a"},
        {"a long name cut to a path buffer", 1, MAX_PATH, true, 259, std::u16string(259, u'l')},
        {"an empty name", 2, MAX_PATH, true, 0, u""},
        {"no such index", 3, MAX_PATH, true, 0, u"untouched"},
        {"a buffer of no units", 0, 0, true, 0, u"untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WCHAR buffer[400] = u"untouched";
        EXPECT_EQ(DragQueryFileW(drop, c.index, c.buffer ? buffer : nullptr, c.bufferUnits),
                  c.result);
        EXPECT_EQ(std::u16string(buffer), c.copied);
    }
    DragFinish(drop);
}

TEST(DroppedFileNames, LocalFileUrlsOnly) {
    struct Case {
        const char* url;
        std::optional<std::u16string> name; // nullopt: the drop is refused
    };
    const std::string thisHost = "file://" + QSysInfo::machineHostName().toStdString() + "/m/a.wma";
    const Case cases[] = {
        {"file:///m/a.wma", u"/m/a.wma"},
        {"file://localhost/m/a.wma", u"/m/a.wma"},
        {thisHost.c_str(), u"/m/a.wma"},
        {"file:///m/literal%2541.wma", u"/m/literal%41.wma"}, // decoded once
        {"file:///m/%E6%9B%B2%E3%80%80x.wma", u"/m/曲　x.wma"},
        {"file:///m/a%20b.wma", u"/m/a b.wma"},
        {"file:///m/%FF.wma", u"/m/\xdcff.wma"}, // not UTF-8: kept as a lone surrogate
        {"file://other.example/m/a.wma", std::nullopt},
        {"https://example.com/a.wma", std::nullopt},
        {"smb://server/share/a.wma", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        QMimeData mime;
        mime.setUrls({QUrl::fromEncoded(c.url)});
        std::vector<std::u16string> names;
        const bool taken = DroppedFileNames(&mime, &names);
        ASSERT_EQ(taken, c.name.has_value());
        if (taken) {
            EXPECT_EQ(names, std::vector<std::u16string>{*c.name});
        } else {
            EXPECT_TRUE(names.empty());
        }
    }
}

} // namespace
