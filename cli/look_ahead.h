// Whether the walk looks a found file up before handing it on. On a cold
// disk that brings the file's inode in while the workers are busy with
// earlier files; on a warm cache it costs time for nothing. So the walk keeps
// looking ahead for a while after a look-up that was slow, and otherwise
// only samples one file in kSampleEvery.
#pragma once

#include <chrono>

class LookAhead {
public:
    static constexpr unsigned kSampleEvery = 64;
    static constexpr unsigned kKeepAfterSlow = 256; // files
    static constexpr std::chrono::microseconds kSlow{20};

    // True if the next file is to be looked up.
    bool Wanted() { return coldFor_ > 0 ? (--coldFor_, true) : ++sinceSample_ % kSampleEvery == 0; }
    // How long that look-up took.
    void Took(std::chrono::steady_clock::duration time) {
        if (time >= kSlow) coldFor_ = kKeepAfterSlow;
    }

private:
    unsigned coldFor_ = kKeepAfterSlow; // the first files are looked up: cold or not, it is cheap
    unsigned sinceSample_ = 0;
};
