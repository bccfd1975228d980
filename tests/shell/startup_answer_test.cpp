// Which command lines the Linux start-up answers itself; every other one is
// the command-line entry's.
#include "startup_answer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Case {
    std::vector<const char*> arguments;
    StartupAnswer answer;
};

TEST(StartupAnswerFor, Table) {
    // An answer needs exactly one argument that matches to the letter: another case, a trailing
    // blank, a value after = or a second argument in either place gives None.
    const Case cases[] = {
        {{"--help"}, StartupAnswer::Help},
        {{"--version"}, StartupAnswer::Version},
        {{}, StartupAnswer::None},
        {{"/music/a.wma"}, StartupAnswer::None},
        {{"-h"}, StartupAnswer::None},
        {{"-V"}, StartupAnswer::None},
        {{"--HELP"}, StartupAnswer::None},
        {{"--help "}, StartupAnswer::None},
        {{"--version=1"}, StartupAnswer::None},
        {{"--help", "/music/a.wma"}, StartupAnswer::None},
        {{"/music/a.wma", "--version"}, StartupAnswer::None},
        {{"--", "--help"}, StartupAnswer::None},
    };
    for (const Case& c : cases) {
        // Rows that share a first argument share this label, and the empty row has no first
        // argument to show.
        SCOPED_TRACE(c.arguments.empty() ? "(none)" : c.arguments[0]);
        // The count leaves out the program name, so a bare start is 0 arguments.
        EXPECT_EQ(StartupAnswerFor(static_cast<int>(c.arguments.size()), c.arguments.data()),
                  c.answer);
    }
}

TEST(StartupAnswerText, HelpAndVersion) {
    EXPECT_EQ(StartupAnswerText(StartupAnswer::None), "");
    const std::string help = StartupAnswerText(StartupAnswer::Help);
    // rfind with position 0 can match only at the start, so this tests the prefix.
    EXPECT_EQ(help.rfind("Usage: tarnwick [PATH]\n", 0), 0u) << help;
    EXPECT_NE(help.find("tarnwick-fold"), std::string::npos);
    // TARNWICK_VERSION must be a string literal, since it is joined to its neighbours at compile
    // time.
    EXPECT_EQ(StartupAnswerText(StartupAnswer::Version), "tarnwick " TARNWICK_VERSION "\n");
}

} // namespace
