// The changed runs of the header, for IWMPendingSave.
#include "asf_pending.h"

namespace wmeditor {

void FindChangedRuns(const std::vector<std::uint8_t>& before,
                     const std::vector<std::uint8_t>& after, std::vector<ByteRun>* runs) {
    runs->clear();
    // Only the common length is compared; a longer buffer's tail is not reported.
    const std::size_t size = before.size() < after.size() ? before.size() : after.size();
    std::size_t at = 0;
    while (at < size) {
        if (before[at] == after[at]) {
            ++at;
            continue;
        }
        // With 1 2 3 4 5 before and 1 9 9 4 8 after, the runs are {1, 2} and {4, 1}.
        const std::size_t start = at;
        while (at < size && before[at] != after[at]) ++at;
        runs->push_back({start, at - start});
    }
}

} // namespace wmeditor
