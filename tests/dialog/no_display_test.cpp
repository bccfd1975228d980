// DialogBoxParamW with no display and no Qt application of the program's own:
// -1, as the platform's returns when it cannot make the dialog, one line on
// standard error, and the dialog procedure never called. Its own executable:
// every other dialog test runs inside a Qt application.
#include <windows.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

int g_messages = 0;

INT_PTR CALLBACK CountingProc(HWND, UINT, WPARAM, LPARAM) {
    ++g_messages;
    return FALSE;
}

TEST(DialogBoxParamW, NoDisplayReturnsMinusOneAndSaysSo) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
    testing::internal::CaptureStderr();
    const INT_PTR result = DialogBoxParamW(nullptr, TEXT("DLG1"), nullptr, CountingProc, 0);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(g_messages, 0);
    EXPECT_EQ(said, "tarnwick: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                    "not set); tarnwick-fold folds files without a window\n");
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

} // namespace
