// The progress line on a terminal's standard error.
#include "progress.h"

#include <string>

#include "output_lines.h"

// The last drawing is set a second back, so the first Update draws at once. `start_` must be
// declared before `drawn_`, which is computed from it.
Progress::Progress(std::FILE* terminal)
    : terminal_(terminal), start_(std::chrono::steady_clock::now()),
      drawn_(start_ - std::chrono::seconds(1)) {}

void Progress::Update(std::size_t done, std::size_t found, bool walkDone) {
    if (!terminal_) return;
    const auto now = std::chrono::steady_clock::now();
    // A call 40 ms after a drawing returns here and leaves `drawn_` alone, so frequent calls
    // cannot put off the next drawing.
    if (now - drawn_ < std::chrono::milliseconds(100)) return;
    drawn_ = now;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    const std::string line = ProgressLine(done, found, walkDone, seconds);
    Clear();
    std::fputs(line.c_str(), terminal_);
    std::fflush(terminal_);
    // Set after Clear, which resets it to 0.
    shownWidth_ = line.size();
}

void Progress::Clear() {
    if (!terminal_ || shownWidth_ == 0) return;
    // Spaces rather than an escape sequence: every console understands them.
    std::fputc('\r', terminal_);
    for (std::size_t i = 0; i < shownWidth_; ++i) std::fputc(' ', terminal_);
    std::fputc('\r', terminal_);
    std::fflush(terminal_);
    shownWidth_ = 0;
}
