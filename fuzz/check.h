// Invariant checks for the fuzz targets. A broken invariant is a finding:
// the message goes to stderr and the process aborts, which libFuzzer (and
// the replayer) turn into a crash report with the input saved.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, message)                                              \
    do {                                                                            \
        if (!(condition)) {                                                         \
            std::fprintf(stderr, "%s:%d: invariant broken: %s (%s)\n", __FILE__,    \
                         __LINE__, message, #condition);                            \
            std::abort();                                                           \
        }                                                                           \
    } while (0)
