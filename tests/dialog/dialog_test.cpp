// The real dialog, built from the embedded "DLG1" and run by DialogBoxParamW
// with the program's own dialog procedure, driven headless (Qt offscreen):
// drops, keys, the OK button and the close request, and the batch over real
// files.
#include <windows.h>
#include <shellapi.h>

#include <QApplication>
#include <QDropEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QUrl>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "dialog_driver.h"
#include "dialog_units.h"

namespace fs = std::filesystem;

namespace {

// Where the shared fixture set is, and the tools (set by the build).
const fs::path kRealFiles = TARNWICK_REAL_FILES;
// Root of the folders the tests write in. SetUp empties and remakes one folder per test below it,
// so nothing else may be kept there under a test's name.
const fs::path kScratch = TARNWICK_SCRATCH;
// kPython and kReadTags are joined into one shell command by Tags.
const std::string kPython = TARNWICK_PYTHON;
const std::string kReadTags = TARNWICK_READ_TAGS;

// A drag of `urls` onto the dialog's list box, as a source program offers it
// (copy): enter, then drop. True if the dialog took it.
bool Drop(DialogWindow* dialog, const QList<QUrl>& urls, const QString& text = {}) {
    // Both events only point at this data, so it has to outlive the two sendEvent calls, which
    // return after the dialog has handled the event.
    QMimeData mime;
    // An empty list or text is not set at all, so the dialog sees that format as missing rather
    // than as present and empty.
    if (!urls.isEmpty()) mime.setUrls(urls);
    if (!text.isEmpty()) mime.setText(text);
    // The events go to the dialog itself, so the point is taken from the list box's geometry,
    // which is relative to its parent, and not from the list box's own coordinates.
    const QPoint point = dialog->findChild<QListWidget*>()->geometry().center();
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(dialog, &enter);
    QDropEvent drop(QPointF(point), Qt::CopyAction | Qt::MoveAction, &mime, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(dialog, &drop);
    // Enter and drop have to agree: a drag that shows as welcome and is then refused, or the
    // reverse, fails in whichever test made it.
    EXPECT_EQ(enter.isAccepted(), drop.isAccepted());
    if (drop.isAccepted()) {
        // The source offers move as well. Answering with move would let the source remove its file
        // after the drop, so the dialog has to settle on copy.
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction);
    }
    return drop.isAccepted();
}

// fromLocalFile takes the path literally and escapes what a URL needs escaped, so a percent sign
// in a file name stays a percent sign. Tests that want a raw escape build the QUrl themselves.
QUrl Url(const fs::path& path) { return QUrl::fromLocalFile(QString::fromStdString(path.string())); }

// The press goes straight to the target, whether or not it has the focus, and no release follows.
// Qt offers a press that the target ignores to its parent, so a key sent to a child can still
// reach the dialog.
void Key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
}

// Gives each test its own folder, named after suite and test, such as
// DialogTest.NoCommandLineEntryStartsEmpty. It is emptied before the test and not after, so the
// files of the last run stay until the next one.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        scratch_ = kScratch /
                   (std::string(info->test_suite_name()) + "." + info->name());
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
    }

    // A copy of a fixture of the shared set, in this test's own folder.
    fs::path Fixture(const std::string& name, const std::string& as = "") {
        // A name in `as` may lead into a subfolder, but that folder must exist already: copy_file
        // does not create it.
        const fs::path target = scratch_ / (as.empty() ? name : as);
        fs::copy_file(kRealFiles / name, target,
                      fs::copy_options::overwrite_existing);
        return target;
    }

    fs::path scratch_;
};

// The three folded attributes as mutagen reads them.
std::map<std::string, std::string> Tags(const fs::path& file) {
    // The quotes keep a file name with spaces together as one argument; several tests use such
    // names.
    const std::string command = kPython + " '" + kReadTags +
                                "' '" + file.string() + "'";
    std::map<std::string, std::string> tags;
    FILE* pipe = popen(command.c_str(), "r");
    // Without a pipe the map stays empty, which differs from kFolded, so a reader that cannot
    // start fails the comparison.
    if (!pipe) return tags;
    char line[4096];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        // fgets keeps the line end, which would otherwise become part of the value.
        if (!text.empty() && text.back() == '\n') text.pop_back();
        const auto equals = text.find('=');
        // Splits at the first equals sign only, so a value may hold more of them: "Title=A=B"
        // gives Title the value "A=B". Lines without one are skipped.
        if (equals != std::string::npos) tags[text.substr(0, equals)] = text.substr(equals + 1);
    }
    pclose(pipe);
    return tags;
}

// ffmpeg_fullwidth.wma (and its copies under other names), folded.
const std::map<std::string, std::string> kFolded = {
    {"Title", "TITLE One"}, {"WM/AlbumTitle", "ALBUM 2024"}, {"WM/AlbumArtist", "THE BAND"}};

// Contents and time together: writing the same bytes back leaves `bytes` equal but moves
// `modified`, so even a write without effect is noticed.
struct Snapshot {
    std::string bytes;
    fs::file_time_type modified;
    bool operator==(const Snapshot&) const = default;
};

// last_write_time throws for a file that is gone, so a deleted file fails the test instead of
// comparing as empty.
Snapshot Take(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::string(std::istreambuf_iterator<char>(in), {}), fs::last_write_time(file)};
}

// An mtime far in the past, so that any write shows.
void Age(const fs::path& file) {
    // 400 days back. Call this before Take, since the snapshot stores the time set here; a fresh
    // copy could otherwise be rewritten within one tick of the file clock and look untouched.
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * 400));
}

// None of these paths needs to exist: the entries are only listed, and Escape ends the dialog with
// 0 before any batch runs.
TEST_F(DialogTest, CommandLineEntryFirstThenDropsInOrderDuplicatesToo) {
    std::vector<std::u16string> entries;
    const INT_PTR result = RunDialog(u"/music/entry.wma", [&](DialogWindow* dialog) {
        EXPECT_TRUE(Drop(dialog, {Url("/music/a.wma")}));
        EXPECT_TRUE(Drop(dialog, {Url("/music/b.wma"), Url("/music/c.wma")}));
        EXPECT_TRUE(Drop(dialog, {Url("/music/a.wma")}));
        // The list has to be read inside the action, while the dialog is still open; the copy is
        // checked after the modal loop has ended.
        entries = Entries(dialog);
        Key(dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(entries, (std::vector<std::u16string>{u"/music/entry.wma", u"/music/a.wma",
                                                    u"/music/b.wma", u"/music/c.wma",
                                                    u"/music/a.wma"}));
}

// Called directly, without RunDialog's timer, because no window should appear: both calls have to
// return -1 at once. The last check makes sure that neither left a dialog open behind it.
TEST(DialogBoxParamW, FailsWithoutTemplateOrProcedure) {
    EXPECT_EQ(DialogBoxParamW(nullptr, TEXT("DLG2"), nullptr, FileListDialogProc, 0), -1);
    EXPECT_EQ(DialogBoxParamW(nullptr, TEXT("DLG1"), nullptr, nullptr, 0), -1);
    EXPECT_EQ(OpenDialog(), nullptr);
}

TEST_F(DialogTest, NoCommandLineEntryStartsEmpty) {
    // The sentinel tells an empty list from an action that never ran, since RunDialog skips the
    // action when it finds no open dialog.
    std::vector<std::u16string> entries{u"sentinel"};
    RunDialog(nullptr, [&](DialogWindow* dialog) { entries = Entries(dialog); });
    EXPECT_TRUE(entries.empty());
}

// A drop is taken whole or not at all: one remote URL also keeps out the local file beside it. A
// file URL that names another host counts as remote despite its scheme.
TEST_F(DialogTest, RefusesDropsThatAreNotAllLocalFiles) {
    struct Case {
        const char* what;
        QList<QUrl> urls;
        QString text;
    };
    const Case cases[] = {
        {"a web address", {QUrl("https://example.com/song.wma")}, {}},
        {"local and remote together", {Url("/music/a.wma"), QUrl("ftp://example.com/b.wma")}, {}},
        {"a file on another host", {QUrl("file://elsewhere.example/music/a.wma")}, {}},
        {"text, no URL", {}, QStringLiteral("/music/a.wma")},
    };
    std::vector<std::u16string> entries;
    RunDialog(nullptr, [&](DialogWindow* dialog) {
        for (const Case& c : cases) EXPECT_FALSE(Drop(dialog, c.urls, c.text)) << c.what;
        // All cases share one dialog, so finding just this entry at the end proves that the
        // refused drops added nothing.
        EXPECT_TRUE(Drop(dialog, {Url("/music/local.wma")}));
        entries = Entries(dialog);
    });
    EXPECT_EQ(entries, (std::vector<std::u16string>{u"/music/local.wma"}));
}

TEST_F(DialogTest, DroppedNamesArriveUnitForUnit) {
    // A slash and 258 letters make 259 units, the longest name that fits a 260-unit buffer with
    // its terminator; the next name is one unit longer.
    const std::string name259 = "/" + std::string(258, 'n');
    const std::string name260 = "/" + std::string(259, 'n');
    std::vector<std::u16string> entries;
    RunDialog(nullptr, [&](DialogWindow* dialog) {
        // One drop carries all five names. Unlike a remote URL, the overlong name does not spoil
        // the drop: it is left out alone, and name259 after it still arrives. "%41" comes from a
        // real file name and must not turn into "A", while "%FF" is an escape for the single byte
        // 0xFF, which is expected as the lone unit 0xDC00 + 0xFF = 0xDCFF.
        EXPECT_TRUE(Drop(dialog, {Url("/音楽/日本語の曲　ファイル.wma"), Url("/m/x%41 y.wma"),
                                  QUrl::fromEncoded("file:///m/%FF.wma"), Url(name260),
                                  Url(name259)}));
        entries = Entries(dialog);
    });
    // The 260-unit name is left out: cut to fit, it would name another file.
    EXPECT_EQ(entries, (std::vector<std::u16string>{
                           u"/音楽/日本語の曲　ファイル.wma", u"/m/x%41 y.wma",
                           u"/m/\xdcff.wma", // a byte that is not UTF-8
                           std::u16string(name259.begin(), name259.end())}));
}

// Every way of saying OK runs the batch over the list and ends with 1.
TEST_F(DialogTest, EnterAndOkRunTheBatch) {
    struct Case {
        const char* what;
        std::function<void(DialogWindow*)> ok;
    };
    const Case cases[] = {
        {"Enter in the list box",
         [](DialogWindow* d) { Key(d->findChild<QListWidget*>(), Qt::Key_Return); }},
        {"keypad Enter on the button",
         [](DialogWindow* d) { Key(d->findChild<QPushButton*>(), Qt::Key_Enter, Qt::KeypadModifier); }},
        {"Enter on the window", [](DialogWindow* d) { Key(d, Qt::Key_Return); }},
        {"the OK button", [](DialogWindow* d) { d->findChild<QPushButton*>()->click(); }},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets fresh copies, "1 entry.wma", "2 entry.wma" and so on. A file already
        // folded by an earlier case would pass even if this way of saying OK ran nothing.
        const std::string tag = std::to_string(++run);
        const fs::path entry = Fixture("ffmpeg_fullwidth.wma", tag + " entry.wma");
        const fs::path dropped = Fixture("日本語の曲　ファイル.wma", tag + " 日本語の曲　ファイル.wma");
        // RunDialog hands on only the pointer, so the string must live until the dialog has ended.
        const std::u16string entryText = entry.u16string();
        const INT_PTR result = RunDialog(entryText.c_str(), [&](DialogWindow* dialog) {
            EXPECT_TRUE(Drop(dialog, {Url(dropped)}));
            c.ok(dialog);
        });
        EXPECT_EQ(result, 1);
        // One file came from the command line and one from a drop, so both ways into the list are
        // shown to reach the batch.
        EXPECT_EQ(Tags(entry), kFolded);
        EXPECT_EQ(Tags(dropped), kFolded);
    }
}

TEST_F(DialogTest, FolderAndOverlongEntryArePassedOverAndTheBatchGoesOn) {
    // Named like a music file, so the name alone does not give the folder away.
    const fs::path folder = scratch_ / "album.wma";
    fs::create_directory(folder);
    const fs::path inside = Fixture("ffmpeg_fullwidth.wma", "album.wma/inside.wma");
    Age(inside);
    const Snapshot folderFile = Take(inside);
    // Taken after the copy above, because creating a file in a folder changes the folder's own
    // time. From here on, a file made or removed inside would show.
    const auto folderTime = fs::last_write_time(folder);
    const fs::path file = Fixture("ffmpeg_fullwidth.wma", "after.wma");

    std::vector<std::u16string> entries;
    const INT_PTR result = RunDialog(nullptr, [&](DialogWindow* dialog) {
        EXPECT_TRUE(Drop(dialog, {Url(folder)}));
        // Longer than a path buffer: the batch must neither overrun nor open it.
        AddEntry(dialog, std::u16string(300, u'x'));
        // The good file comes last, so its folded tags prove that the batch got past both the
        // folder and the long entry. Listing it twice also checks that a second pass over a folded
        // file leaves the same tags.
        EXPECT_TRUE(Drop(dialog, {Url(file), Url(file)}));
        entries = Entries(dialog);
        Key(dialog, Qt::Key_Return);
    });
    EXPECT_EQ(result, 1);
    // Folder, long entry and the file twice make four. The assertion stops the test before
    // entries[0] is read from a list that may be empty.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0], folder.u16string());
    EXPECT_TRUE(Take(inside) == folderFile);
    EXPECT_EQ(fs::last_write_time(folder), folderTime);
    EXPECT_EQ(Tags(file), kFolded);
}

TEST_F(DialogTest, EscapeAndCloseRequestChangeNothing) {
    struct Case {
        const char* what;
        std::function<void(DialogWindow*)> cancel;
    };
    // The last case closes the underlying QWindow, the way a request from the window system
    // arrives, and not the widget.
    const Case cases[] = {
        {"Escape in the list box",
         [](DialogWindow* d) { Key(d->findChild<QListWidget*>(), Qt::Key_Escape); }},
        {"Escape on the window", [](DialogWindow* d) { Key(d, Qt::Key_Escape); }},
        {"the window's close request", [](DialogWindow* d) { d->windowHandle()->close(); }},
    };
    const fs::path file = Fixture("ffmpeg_fullwidth.wma");
    Age(file);
    // One snapshot serves every case, since no case may change the file.
    const Snapshot before = Take(file);
    const std::u16string entry = file.u16string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const INT_PTR result = RunDialog(entry.c_str(), [&](DialogWindow* dialog) {
            // With the command-line entry the file is now listed twice, so a batch started by
            // mistake would have something to change.
            EXPECT_TRUE(Drop(dialog, {Url(file)}));
            c.cancel(dialog);
        });
        // 0 can only come from the dialog's own handling: had the cancel been ignored, RunDialog
        // would have ended it with kLeftOpen, 99.
        EXPECT_EQ(result, 0);
        EXPECT_TRUE(Take(file) == before);
    }
}

// OK on an empty list still ends with 1. The file is never named to the dialog, so a change to it
// would mean that the batch went looking for files.
TEST_F(DialogTest, OkOnAnEmptyListTouchesNothing) {
    const fs::path file = Fixture("ffmpeg_fullwidth.wma");
    Age(file);
    const Snapshot before = Take(file);
    const INT_PTR result =
        RunDialog(nullptr, [](DialogWindow* d) { d->findChild<QPushButton*>()->click(); });
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(Take(file) == before);
}

// The window as the template and the font's base units make it.
TEST_F(DialogTest, LayoutFromTheTemplate) {
    RunDialog(nullptr, [](DialogWindow* dialog) {
        const QFont font = dialog->font();
        // QFontInfo tells which font was really found; QFont alone would only repeat the family
        // asked for.
        EXPECT_TRUE(QFontDatabase::writingSystems(QFontInfo(font).family())
                        .contains(QFontDatabase::Japanese))
            << QFontInfo(font).family().toStdString();
        // 9 points in pixels: at 96 dots per inch, 9 * 96 / 72 = 12.
        EXPECT_EQ(font.pixelSize(),
                  MulDiv(9, qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY()), 72));
        const BaseUnits units = DialogBaseUnits(font);
        // Template units to pixels: a quarter of the base width across, an eighth of the base
        // height down, each value rounded by itself. With base units of 7 by 17, 174 by 185
        // becomes 305 by 393 (304.5 and 393.125).
        auto px = [&](int x, int y, int cx, int cy) {
            return QRect(MulDiv(x, units.x, 4), MulDiv(y, units.y, 8), MulDiv(cx, units.x, 4),
                         MulDiv(cy, units.y, 8));
        };

        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Tarnwick"));
        EXPECT_EQ(dialog->size(), px(0, 0, 174, 185).size());
        // The frame, not the client area, has to start at the corner of the usable screen.
        EXPECT_EQ(dialog->frameGeometry().topLeft(),
                  QGuiApplication::primaryScreen()->availableGeometry().topLeft());
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowSystemMenuHint);

        auto* label = dialog->findChild<QLabel*>();
        // A failed ASSERT leaves only this action; RunDialog then still closes the dialog.
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->geometry(), px(7, 7, 168, 10));
        const QFontMetrics metrics(label->font());
        for (QChar unit : label->text())
            EXPECT_TRUE(metrics.inFont(unit)) << "no glyph for U+" << std::hex << int(unit.unicode());

        auto* button = dialog->findChild<QPushButton*>();
        ASSERT_NE(button, nullptr);
        // Centred: 62 units on the left, 50 of button and 62 on the right make the 174 of the
        // window.
        EXPECT_EQ(button->geometry(), px(62, 168, 50, 14));
        EXPECT_TRUE(button->isDefault());
        EXPECT_EQ(button->text(), QStringLiteral("OK"));
        EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);

        auto* list = dialog->findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        // Only the corner and the width are compared exactly, because the list may be shorter than
        // its box in the template.
        const QRect box = px(7, 26, 160, 128);
        EXPECT_EQ(list->geometry().topLeft(), box.topLeft());
        EXPECT_EQ(list->width(), box.width());
        EXPECT_LE(list->height(), box.height()); // whole entries only
        EXPECT_EQ(list->frameShape(), QFrame::NoFrame);
        // Only the Tab bit is tested; focus by a click remains allowed.
        EXPECT_FALSE(list->focusPolicy() & Qt::TabFocus);
        EXPECT_EQ(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_FALSE(list->verticalScrollBar()->isEnabled()); // empty: fits
        // 128 units are 16 character heights, so 100 entries overflow the box and the bar, shown
        // but disabled until now, has to come alive.
        for (int i = 0; i < 100; ++i)
            SendMessageW(HandleOf(list), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"/m/x.wma"));
        QApplication::processEvents(); // the list lays its entries out
        EXPECT_TRUE(list->verticalScrollBar()->isEnabled());
        // Sorting would break the order in which entries were added, and the batch runs in list
        // order.
        EXPECT_FALSE(list->isSortingEnabled());
    });
}

} // namespace
