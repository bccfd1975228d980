// Malformed files made systematically from good ones: every size field of
// every object set to values that cannot be right, every count and length
// pushed one past its object, and the file cut at every byte of its header.
// Each one must be passed over, byte-identical. The sweep prints how many
// cases it tried and how many were left unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>

#include "asf_builder.h"
#include "pass_outcome.h"

using namespace asf;

namespace {

using asf_guids::kContentDescriptionObject;
using asf_guids::kExtendedContentDescriptionObject;
using asf_guids::kHeaderExtensionObject;
using asf_guids::kMetadataLibraryObject;
using asf_guids::kMetadataObject;

std::uint64_t Le(const Bytes& b, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
    return v;
}

bool GuidIs(const Bytes& b, std::size_t at, const AsfGuid& guid) {
    return std::memcmp(&b.at(at), guid.bytes, 16) == 0;
}

struct Child {
    std::size_t offset;
    std::size_t containerEnd;
};

// The objects of a good file: the Header Object's children and those of its
// Header Extension.
std::vector<Child> Children(const Bytes& file) {
    std::vector<Child> out;
    const std::size_t headerEnd = Le(file, 16, 8);
    for (std::size_t at = 30; at < headerEnd; at += Le(file, at + 16, 8)) {
        out.push_back({at, headerEnd});
        if (!GuidIs(file, at, kHeaderExtensionObject)) continue;
        const std::size_t end = at + 46 + Le(file, at + 42, 4);
        for (std::size_t in = at + 46; in < end; in += Le(file, in + 16, 8)) out.push_back({in, end});
    }
    return out;
}

using Mutation = std::pair<std::string, Bytes>;

void SizeMutations(const Bytes& file, std::vector<Mutation>& out) {
    const std::uint64_t bad[] = {0, 1, 23, 1ull << 63, ~0ull};
    for (const Child& c : Children(file)) {
        std::vector<std::uint64_t> sizes(std::begin(bad), std::end(bad));
        sizes.push_back(c.containerEnd - c.offset + 1);  // one byte past its container
        sizes.push_back(0 - std::uint64_t(c.offset));    // wraps the offset to 0
        for (std::uint64_t size : sizes) {
            Bytes m = file;
            Set64(m, c.offset + 16, size);
            out.push_back({"object at " + std::to_string(c.offset) + " size " + std::to_string(size), m});
        }
    }
    for (std::uint64_t size : {std::uint64_t(0), std::uint64_t(29), std::uint64_t(file.size() + 1), ~std::uint64_t(0)}) {
        Bytes m = file;
        Set64(m, 16, size);
        out.push_back({"header size " + std::to_string(size), m});
    }
}

// Counts and lengths inside the objects the editor reads, one past the end.
void FieldMutations(const Bytes& file, std::vector<Mutation>& out) {
    for (const Child& c : Children(file)) {
        const std::size_t size = Le(file, c.offset + 16, 8);
        const std::size_t body = c.offset + 24;
        if (GuidIs(file, c.offset, kHeaderExtensionObject)) {
            for (std::uint32_t dataSize : {1u, 23u, std::uint32_t(size - 46 + 1), 0xFFFFFFFFu}) {
                Bytes m = file;
                Set32(m, c.offset + 42, dataSize);
                out.push_back({"extension data size " + std::to_string(dataSize), m});
            }
        } else if (GuidIs(file, c.offset, kContentDescriptionObject)) {
            for (int field = 0; field < 5; ++field) {
                Bytes m = file;
                const std::size_t at = body + 2 * field;
                Set16(m, at, std::uint16_t(Le(file, at, 2) + size - 34 + 1));
                out.push_back({"content description length " + std::to_string(field), m});
            }
        } else if (GuidIs(file, c.offset, kExtendedContentDescriptionObject) ||
                   GuidIs(file, c.offset, kMetadataObject) || GuidIs(file, c.offset, kMetadataLibraryObject)) {
            Bytes m = file;
            Set16(m, body, std::uint16_t(Le(file, body, 2) + 1));
            out.push_back({"record count at " + std::to_string(c.offset), m});
        }
    }
}

void Truncations(const Bytes& file, std::vector<Mutation>& out) {
    const std::size_t headerEnd = Le(file, 16, 8);
    for (std::size_t length = 0; length < headerEnd; ++length)
        out.push_back({"cut at " + std::to_string(length), Bytes(file.begin(), file.begin() + length)});
}

struct GoodFile {
    std::string name;
    Bytes bytes;
};

void PrintTo(const GoodFile& file, std::ostream* out) { *out << file.name; }

std::vector<GoodFile> GoodFiles() {
    std::vector<GoodFile> files = {
        {"Typical", TypicalFile()},
        {"TypicalWithPadding", TypicalFile(64)},
        {"Library", File({FileProperties(), StreamProperties(),
                          HeaderExtension({MetadataRecords(
                              kMetadataLibraryObject, {{0, 0, u"WM/AlbumArtist", 0, Utf16(kFullWidthArtist)}})}),
                          ContentDescription(kFullWidthTitle)})},
    };
    // The seeds of the fuzz corpus, made by ffmpeg, mutagen and kid3-cli.
    for (const auto& entry : std::filesystem::directory_iterator(TARNWICK_SEED_DIR)) {
        std::string name = entry.path().stem().string();
        name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
        files.push_back({name, ReadFile(entry.path())});
    }
    std::sort(files.begin(), files.end(),
              [](const GoodFile& a, const GoodFile& b) { return a.name < b.name; });
    return files;
}

class MalformedSweep : public testing::TestWithParam<GoodFile> {};

TEST_P(MalformedSweep, EveryMalformedFileIsPassedOverUnchanged) {
    const GoodFile& good = GetParam();
    TempFolder dir;
    // The good file itself must fold: otherwise refusing its mutations proves nothing.
    ASSERT_EQ(RunPassOn(dir, good.bytes).outcome, Outcome::Folded);
    std::vector<Mutation> mutations;
    SizeMutations(good.bytes, mutations);
    FieldMutations(good.bytes, mutations);
    Truncations(good.bytes, mutations);
    std::size_t unchanged = 0;
    for (const auto& [what, bytes] : mutations) {
        const PassRun run = RunPassOn(dir, bytes);
        if (run.after == run.before) ++unchanged;
        EXPECT_EQ(run.outcome, Outcome::Refused)
            << what << ": " << OutcomeName(run.outcome) << " " << run.why;
    }
    std::printf("%s: malformed cases tried: %zu, left unchanged: %zu\n", good.name.c_str(),
                mutations.size(), unchanged);
    EXPECT_EQ(unchanged, mutations.size());
}

INSTANTIATE_TEST_SUITE_P(GoodFiles, MalformedSweep, testing::ValuesIn(GoodFiles()),
                         [](const auto& info) { return info.param.name; });

} // namespace
