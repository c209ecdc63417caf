/*
 * Tests that write a SAUCE record with sauce_append or sauce_record and read it back with
 * sauce_read. A file is built in memory as a byte vector, so nothing here touches the disk.
 * Besides the record, sauce_read reports through its second argument how much of the file is
 * artwork, and the tests check that length for good and bad files. The remaining tests look at raw
 * record bytes and at the size and description worked out from the data type.
 */
#include "model/sauce.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

SauceInfo sample_record() {
    SauceInfo info;
    info.title = "Heart";
    info.author = "Dr Doom";
    info.group = "Blocktronics";
    info.date = "19960305";
    info.file_size = 7;
    info.data_type = SauceDataType::character;
    info.file_type = sauce_file_type::ansi;
    info.tinfo[0] = 80;
    info.tinfo[1] = 171;
    info.flags = sauce_flag_ice;
    info.font = "IBM VGA";
    info.comments = {"first line", "second line"};
    return info;
}

TEST(SauceTest, WrittenRecordReadsBackAndLeavesTheContent) {
    std::vector<uint8_t> file = bytes_of("CONTENT");
    const SauceInfo written = sample_record();
    // The 7 content bytes grow to 269: 1 for the end mark, 5 + 128 for the comment block and 128
    // for the record.
    sauce_append(written, file);
    // Content, 1Ah, "COMNT" and two 64-byte lines, then the record.
    ASSERT_EQ(file.size(), 7 + 1 + 5 + 2 * 64 + 128u);
    EXPECT_EQ(file[7], 0x1A);
    EXPECT_EQ(std::string(file.end() - 128, file.end() - 121), "SAUCE00");

    size_t content_length = 0;
    const SauceInfo read = sauce_read(file, &content_length);
    ASSERT_TRUE(read.present);
    EXPECT_EQ(content_length, 7u);
    EXPECT_EQ(read.title, "Heart");
    EXPECT_EQ(read.author, "Dr Doom");
    EXPECT_EQ(read.group, "Blocktronics");
    EXPECT_EQ(read.date, "19960305");
    EXPECT_EQ(read.file_size, 7u);
    EXPECT_EQ(read.width(), 80);
    EXPECT_EQ(read.height(), 171);
    EXPECT_TRUE(read.ice());
    EXPECT_EQ(read.font, "IBM VGA");
    // Equal comments mean that the padding which fills a line to 64 bytes is gone again after
    // reading.
    EXPECT_EQ(read.comments, written.comments);
    EXPECT_EQ(sauce_description(read), "ANSI art, 80 x 171, iCE colours");
}

TEST(SauceTest, FieldsAreBlankPaddedAndCut) {
    SauceInfo info;
    info.title = std::string(40, 'T');  // five too many
    info.author = "A";
    const auto record = sauce_record(info);
    EXPECT_EQ(std::string(record.begin() + 7, record.begin() + 42), std::string(35, 'T'));
    // The author field starts right after the title's 35 bytes (7 to 41), so an 'A' here shows
    // that the surplus did not spill over.
    EXPECT_EQ(record[42], 'A');
    EXPECT_EQ(record[43], ' ');
    EXPECT_EQ(record[106], 0);  // the font name is NUL-padded
}

TEST(SauceTest, BadMissingOrTruncatedRecordsAreIgnored) {
    std::vector<uint8_t> good = bytes_of("ART");
    sauce_append(sample_record(), good);
    std::vector<uint8_t> wrong_id = good;
    wrong_id[wrong_id.size() - 128] = 'X';
    // With the last byte gone, the final 128 bytes begin one byte before the "SAUCE00" mark, so it
    // is not found where a record must start.
    const std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    const std::vector<uint8_t> short_file = bytes_of("SAUCE00");
    // The list needs one pointer type. Without as_const, wrong_id would give a pointer to
    // non-const and the type could not be deduced.
    for (const std::vector<uint8_t>* file : {&std::as_const(wrong_id), &truncated, &short_file}) {
        size_t content_length = 0;
        EXPECT_FALSE(sauce_read(*file, &content_length).present);
        // Without a record the whole file counts as artwork.
        EXPECT_EQ(content_length, file->size());
    }
}

TEST(SauceTest, CommentCountWithoutItsBlockKeepsTheRecordWithoutComments) {
    SauceInfo info = sample_record();
    std::vector<uint8_t> file = bytes_of("ART\x1A");
    const auto record = sauce_record(info);  // says two comments, but no block is written
    file.insert(file.end(), record.begin(), record.end());
    size_t content_length = 0;
    const SauceInfo read = sauce_read(file, &content_length);
    EXPECT_TRUE(read.present);
    EXPECT_TRUE(read.comments.empty());
    // The 1Ah before the record is not artwork either: 4 bytes precede the record, 3 are content.
    EXPECT_EQ(content_length, 3u);
}

TEST(SauceTest, WidthByDataType) {
    SauceInfo bin;
    bin.data_type = SauceDataType::binary_text;
    bin.file_type = 80;  // half the width
    EXPECT_EQ(bin.width(), 160);
    // No height is known here, and the description then gives the width alone.
    EXPECT_EQ(bin.height(), 0);
    EXPECT_EQ(sauce_description(bin), "BIN, 160");
    SauceInfo xbin;
    xbin.data_type = SauceDataType::xbin;
    xbin.tinfo[0] = 40;
    xbin.tinfo[1] = 30;
    EXPECT_EQ(xbin.width(), 40);
    EXPECT_EQ(xbin.height(), 30);
}

}  // namespace
