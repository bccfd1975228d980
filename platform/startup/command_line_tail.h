// The command-line tail that the platform's start-up passes to wWinMain, made
// from the arguments of a Linux program.
#pragma once

#include <string>

// One argument becomes a tail from which the command-line entry is that
// argument exactly: the argument itself, or, when it is empty or begins with a
// quotation mark or a unit at or below U+0020, the argument in quotation marks.
// No argument gives an empty tail. Several arguments give what Windows passes
// for them typed unquoted: joined by single blanks, leading blanks skipped.
std::u16string MakeCommandLineTail(int count, const char* const* arguments);
