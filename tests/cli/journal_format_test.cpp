// The journal's bytes: what is written reads back, a block cut short by a
// crash is told apart from damage, and bytes that are not a journal of ours
// are refused.
#include "journal_format.h"

#include <gtest/gtest.h>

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

TEST(JournalFormatTest, Crc32OfKnownText) {
    EXPECT_EQ(Crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Crc32(""), 0u);
}

} // namespace
