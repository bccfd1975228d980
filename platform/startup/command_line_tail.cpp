// The command-line tail for wWinMain, from a Linux program's arguments.
#include "command_line_tail.h"

#include "native_name.h"

namespace {

bool NeedsQuotes(const std::u16string& argument) {
    return argument.empty() || argument[0] <= u' ' || argument[0] == u'"';
}

} // namespace

std::u16string MakeCommandLineTail(int count, const char* const* arguments) {
    if (count <= 0) return {};
    if (count == 1) {
        std::u16string argument = NativeNameToUtf16(arguments[0]);
        // A lone argument is quoted when it is empty or starts with a blank or a quote, so an
        // empty one becomes a pair of quotes.
        return NeedsQuotes(argument) ? u'"' + argument + u'"' : argument;
    }

    std::u16string line;
    for (int i = 0; i < count; ++i) {
        if (i > 0) line += u' ';
        line += NativeNameToUtf16(arguments[i]);
    }
    std::size_t start = 0;
    while (start < line.size() && line[start] <= u' ') ++start;
    // Leading blanks go, including those left by empty first arguments: "" and "a" join as " a"
    // and give "a".
    return line.substr(start);
}
