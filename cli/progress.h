// The progress line on a terminal's standard error: redrawn in place with a
// carriage return, at most ten times a second, and wiped at the end.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

class Progress {
public:
    explicit Progress(std::FILE* terminal); // a null terminal shows nothing
    // Files done and found, and whether the walk is over; redraws when the
    // last drawing is old enough.
    void Update(std::size_t done, std::size_t found, bool walkDone);
    // Wipes the line, so that other output can take its place.
    void Clear();

private:
    std::FILE* terminal_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point drawn_;
    std::size_t shownWidth_ = 0;
};
