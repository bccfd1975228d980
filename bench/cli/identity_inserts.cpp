// IdentitySet::Insert over a pattern of identities, for counting its
// instructions and its memory:
//
//     valgrind --tool=callgrind --callgrind-out-file=OUT identity_inserts walk 200000
//     callgrind_annotate --inclusive=yes OUT | grep 'IdentitySet::Insert('
//
// Insert's inclusive count over COUNT is the instructions per insert, the
// tables' growth included. Patterns:
// walk (folders of 100 files numbered one after another, the folder's own
// number between), walk-shuffled (the same, each folder's files in a random
// order), random (64-bit identities), file-index (NTFS: numbered records, a
// sequence number of 1 to 8 in the top 16 bits). Prints how many were new
// and the growth of the peak resident size over the inserts.
#include "identity_set.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>
#include <vector>

namespace {

long PeakKiB() {
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

std::vector<FileIdentity> Pattern(std::string_view name, std::size_t count) {
    std::vector<FileIdentity> identities;
    identities.reserve(count);
    std::mt19937_64 random(1);
    std::uint64_t next = 1'234'567;
    for (std::size_t i = 0; i < count; ++i) {
        if (name == "walk" || name == "walk-shuffled") {
            if (i % 100 == 0) ++next; // the folder
            identities.push_back({2049, next++});
        } else if (name == "random") {
            identities.push_back({2049, random()});
        } else if (name == "file-index") {
            identities.push_back({0x5A3C91E0, (1 + random() % 8) << 48 | (40 + i)});
        } else {
            std::fprintf(stderr, "identity_inserts: no pattern %.*s\n",
                         static_cast<int>(name.size()), name.data());
            std::exit(2);
        }
    }
    if (name == "walk-shuffled")
        for (std::size_t at = 0; at < count; at += 100)
            std::shuffle(identities.begin() + at,
                         identities.begin() + std::min(count, at + 100), random);
    return identities;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: identity_inserts walk|walk-shuffled|random|file-index COUNT\n");
        return 2;
    }
    const std::vector<FileIdentity> identities = Pattern(argv[1], std::strtoull(argv[2], nullptr, 10));
    const long before = PeakKiB();
    std::size_t added = 0;
    {
        IdentitySet set;
        for (const FileIdentity& identity : identities) added += set.Insert(identity);
        std::printf("%zu inserts, %zu new, peak resident size grew by %ld KiB\n",
                    identities.size(), added, PeakKiB() - before);
    }
    return 0;
}
