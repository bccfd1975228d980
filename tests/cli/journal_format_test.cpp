// The journal's bytes: what is written reads back, a block cut short by a
// crash is told apart from damage, and bytes that are not a journal of ours
// are refused.
#include "journal_format.h"

#include <gtest/gtest.h>

using Bytes = std::vector<std::uint8_t>;

namespace {

JournalEntry Entry(const char* name, std::uint64_t offset) {
    JournalEntry entry;
    const std::string text = name;
    entry.path.assign(text.begin(), text.end());
    entry.identity = {7, 1000 + offset};
    entry.size = 20000;
    entry.spans.push_back({offset, {0x21, 0xFF}, {0x41, 0x00}});
    entry.spans.push_back({offset + 10, {0x00, 0x30}, {0x20, 0x00}});
    entry.changes.push_back({"Title", "\xEF\xBC\xA1", "A"});
    return entry;
}

std::string Journal(std::size_t blocks, bool finished, JournalHeader header = {}) {
    std::string bytes = EncodeHeader(header);
    std::size_t entries = 0;
    for (std::size_t i = 0; i < blocks; ++i) {
        EncodeBlock({Entry("a.wma", 100 * i), Entry("b.wma", 100 * i + 50)}, &bytes);
        entries += 2;
    }
    if (finished) bytes += EncodeEnd(entries);
    return bytes;
}

TEST(JournalFormatTest, WhatIsWrittenReadsBack) {
    JournalHeader header;
    header.kind = RunKind::Undo;
    header.started = 1798256000;
    header.undoes = NativeString(5, 'x');
    JournalContents contents;
    std::string reason;
    ASSERT_TRUE(DecodeJournal(Journal(3, true, header), &contents, &reason)) << reason;
    EXPECT_TRUE(contents.finished);
    EXPECT_FALSE(contents.cutOff);
    EXPECT_EQ(contents.header.kind, RunKind::Undo);
    EXPECT_EQ(contents.header.started, header.started);
    EXPECT_EQ(contents.header.undoes, header.undoes);
    ASSERT_EQ(contents.entries.size(), 6u);
    EXPECT_EQ(contents.entries[4], Entry("a.wma", 200));
    // A run with no end (stopped by a crash) reads as such.
    ASSERT_TRUE(DecodeJournal(Journal(2, false), &contents, &reason)) << reason;
    EXPECT_FALSE(contents.finished);
    EXPECT_EQ(contents.entries.size(), 4u);
}

TEST(JournalFormatTest, ALastBlockCutShortIsNoDamage) {
    const std::string whole = Journal(3, false);
    const std::string two = Journal(2, false);
    // Every cut inside the third block, and that block with its bytes zeroed
    // (pages never written before a power loss).
    for (std::size_t cut = two.size() + 1; cut < whole.size(); cut += 7) {
        JournalContents contents;
        std::string reason;
        ASSERT_TRUE(DecodeJournal(whole.substr(0, cut), &contents, &reason)) << cut << reason;
        EXPECT_TRUE(contents.cutOff);
        EXPECT_EQ(contents.entries.size(), 4u);
    }
    std::string zeroed = whole;
    std::fill(zeroed.begin() + static_cast<long>(two.size()) + 20, zeroed.end(), '\0');
    JournalContents contents;
    std::string reason;
    ASSERT_TRUE(DecodeJournal(zeroed, &contents, &reason)) << reason;
    EXPECT_TRUE(contents.cutOff);
}

TEST(JournalFormatTest, DamageAndForeignBytesAreRefused) {
    const std::string good = Journal(3, true);
    const std::string header = EncodeHeader({});
    struct Case {
        const char* name;
        std::string bytes;
        const char* reasonPart;
    };
    std::string flippedMiddle = good;
    flippedMiddle[header.size() + 40] ^= 0x01;       // inside the first block
    std::string flippedLast = good;
    flippedLast[good.size() - 30] ^= 0x10;           // a finished run's last block
    std::string flippedHeader = good;
    flippedHeader[header.size() - 3] ^= 0x01;
    std::string version = good;
    version[8] = 9;
    std::string system = good;
    system[12] = 9;
    std::string trailing = good + "x";
    // A stopped run's block damaged with whole blocks after it: no crash
    // leaves that.
    std::string unfinishedMiddle = Journal(3, false);
    unfinishedMiddle[header.size() + 40] ^= 0x01;
    const Case cases[] = {
        {"empty", "", "not a journal"},
        {"text", "Title: ＡＢＣ\n", "not a journal"},
        {"header_cut", header.substr(0, 20), "damaged"},
        {"header_flipped", flippedHeader, "damaged"},
        {"other_version", version, "another version"},
        {"other_system", system, "another system"},
        {"block_flipped", flippedMiddle, "damaged"},
        {"finished_last_block_flipped", flippedLast, "damaged"},
        {"bytes_after_the_end", trailing, "damaged"},
        {"stopped_run_block_flipped", unfinishedMiddle, "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JournalContents contents;
        std::string reason;
        EXPECT_FALSE(DecodeJournal(c.bytes, &contents, &reason));
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    }
}

// An entry of a save that wrote its file anew, with the run it replaced.
JournalEntry Rewritten(const char* name, ReplacedRun run) {
    JournalEntry entry;
    const std::string text = name;
    entry.path.assign(text.begin(), text.end());
    entry.identity = {8, 77};
    entry.size = 5000;
    entry.rewritten = true;
    entry.replaced = std::move(run);
    entry.changes.push_back({"Title", "\xEF\xBC\xA1", "A"});
    return entry;
}

// The bytes of an entry as the journal lays them out, written out by hand so
// that journals already on disk stay readable whatever the encoder becomes.
struct EntryBytes {
    std::string bytes;
    void U32(std::uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(char(v >> (8 * i))); }
    void U64(std::uint64_t v) { for (int i = 0; i < 8; ++i) bytes.push_back(char(v >> (8 * i))); }
    void Text(const std::string& t) { U32(std::uint32_t(t.size())); bytes += t; }
    // Path "p", identity {1, 2}, size 100, the flags, no label, no span.
    explicit EntryBytes(std::uint32_t flags) {
        Text(std::string(sizeof(NativeChar), '\0').replace(0, 1, "p"));
        U64(1);
        U64(2);
        U64(100);
        U32(flags);
        U32(0);
        U32(0);
    }
};

// A journal of one block holding the entries' bytes, framed and checked.
std::string JournalOf(const std::vector<std::string>& entries) {
    EntryBytes payload(0);
    payload.bytes.clear();
    payload.U32(std::uint32_t(entries.size()));
    for (const std::string& entry : entries) payload.bytes += entry;
    EntryBytes frame(0);
    frame.bytes.clear();
    frame.U32(0x4B4C4254);
    frame.U32(std::uint32_t(payload.bytes.size()));
    frame.U32(Crc32(payload.bytes));
    return EncodeHeader({}) + frame.bytes + payload.bytes;
}

TEST(JournalFormatTest, ARunReplacedReadsBackBesideSpansAndTheFirstJournalsRewrites) {
    std::vector<JournalEntry> entries = {
        Entry("a.wma", 100),
        Rewritten("b.wma", {30, {1, 2, 3}, {4, 5, 6, 7, 8}}),
        Rewritten("c.flac", {4999, {9}, {}}),   // bytes taken out, at the file's end
        Rewritten("d.m4a", {5000, {}, {1, 2}}), // bytes put in, after the last
    };
    JournalEntry nameOnly = Rewritten("e.wma", {});
    nameOnly.replaced.reset();
    nameOnly.identity = {};
    nameOnly.size = 0;
    entries.push_back(nameOnly);
    std::string bytes = EncodeHeader({});
    EncodeBlock(entries, &bytes);
    JournalContents contents;
    std::string reason;
    ASSERT_TRUE(DecodeJournal(bytes, &contents, &reason)) << reason;
    EXPECT_EQ(contents.entries, entries);

    // A rewrite as the first journals wrote it: flag 1, no spans, nothing after.
    EntryBytes old(1);
    ASSERT_TRUE(DecodeJournal(JournalOf({old.bytes}), &contents, &reason)) << reason;
    ASSERT_EQ(contents.entries.size(), 1u);
    EXPECT_TRUE(contents.entries[0].rewritten);
    EXPECT_FALSE(contents.entries[0].replaced);

    // A cut inside a block that holds a run is still a crash, not damage.
    const std::string two = bytes;
    EncodeBlock({Rewritten("f.wma", {0, Bytes(3000, 1), Bytes(3100, 2)})}, &bytes);
    for (std::size_t cut = two.size() + 1; cut < bytes.size(); cut += 97) {
        ASSERT_TRUE(DecodeJournal(bytes.substr(0, cut), &contents, &reason)) << cut << reason;
        EXPECT_TRUE(contents.cutOff);
        EXPECT_EQ(contents.entries.size(), entries.size());
    }
}

TEST(JournalFormatTest, ARunThatCannotBeIsDamage) {
    // Each with a correct checksum: the entry itself is wrong.
    EntryBytes runOutside(3); // offset 90, 20 bytes before, in a file of 100
    runOutside.U64(90);
    runOutside.Text(std::string(20, 'a'));
    runOutside.Text("b");
    EntryBytes runPastTheEnd(3);
    runPastTheEnd.U64(101);
    runPastTheEnd.Text("");
    runPastTheEnd.Text("b");
    EntryBytes runCut(3);
    runCut.U64(0);
    runCut.U32(50); // 50 bytes said, 2 there
    runCut.bytes += "ab";
    EntryBytes runWithoutRewrite(2);
    runWithoutRewrite.U64(0);
    runWithoutRewrite.Text("a");
    runWithoutRewrite.Text("b");
    EntryBytes unknownFlag(4);
    // The same layout at the edge of the file reads.
    EntryBytes runToTheEnd(3);
    runToTheEnd.U64(90);
    runToTheEnd.Text(std::string(10, 'a'));
    runToTheEnd.Text("b");
    JournalContents edge;
    std::string why;
    ASSERT_TRUE(DecodeJournal(JournalOf({runToTheEnd.bytes}), &edge, &why)) << why;
    EXPECT_EQ(edge.entries.at(0).replaced, (ReplacedRun{90, Bytes(10, 'a'), {'b'}}));
    const struct {
        const char* name;
        std::string entry;
    } cases[] = {
        {"run_outside_the_file", runOutside.bytes},
        {"run_past_the_end", runPastTheEnd.bytes},
        {"run_cut", runCut.bytes},
        {"run_without_rewrite", runWithoutRewrite.bytes},
        {"unknown_flag", unknownFlag.bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JournalContents contents;
        std::string reason;
        EXPECT_FALSE(DecodeJournal(JournalOf({c.entry}), &contents, &reason));
        EXPECT_NE(reason.find("damaged"), std::string::npos) << reason;
    }
}

TEST(JournalFormatTest, ARunKeepsOnlyTheBytesThatDiffer) {
    const struct {
        const char* name;
        ReplacedRun run;
        ReplacedRun trimmed;
    } cases[] = {
        {"grown_in_the_middle", {10, {1, 2, 3, 9}, {1, 2, 7, 7, 3, 9}}, {12, {}, {7, 7}}},
        {"shrunk", {0, {5, 6, 7, 8}, {5, 8}}, {1, {6, 7}, {}}},
        {"changed_at_both_ends", {4, {1, 2, 3}, {4, 2, 5, 6}}, {4, {1, 2, 3}, {4, 2, 5, 6}}},
        {"same_length", {0, {1, 2, 3, 4}, {1, 9, 9, 4}}, {1, {2, 3}, {9, 9}}},
        // A common part that could be counted at either end is counted once.
        {"repeated_bytes", {0, {1, 1, 1}, {1, 1, 1, 1, 1}}, {3, {}, {1, 1}}},
        {"equal", {6, {1, 2}, {1, 2}}, {8, {}, {}}},
        {"from_nothing", {3, {}, {1}}, {3, {}, {1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReplacedRun trimmed;
        ASSERT_TRUE(ReplacedRun::TrimmedOf(c.run.offset, c.run.before.data(), c.run.before.size(),
                                           c.run.written.data(), c.run.written.size(), &trimmed));
        EXPECT_EQ(trimmed, c.trimmed);
        EXPECT_EQ(c.trimmed.NewSize(100), 100 - c.run.before.size() + c.run.written.size());
    }
}

TEST(JournalFormatTest, Crc32OfKnownText) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(""), 0u);
}

} // namespace
