// The export popup through the editor's keys: the format, the proposed name, the
// SAUCE fields, the question before replacing a file, and failures that leave the
// old file as it was.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "app/disk_error.hpp"
#include "export_test_support.hpp"
#include "files/screen_files.hpp"
#include "model/sauce.hpp"
#include "model/settings.hpp"
#include "platform/file_layer.hpp"

namespace {

class ExportDialogTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        settings() = Settings{};
        settings().author = "Ada";
        settings().group = "Crew";
        page_record(0).file_name = "ART.SCN";
        draw_test_page();
    }
    void TearDown() override {
        settings() = Settings{};
        FileTest::TearDown();
    }
    // The current page as export sees it, with the given SAUCE fields.
    static std::string expected(std::string (*write)(const ExportPage&), const ExportMetadata& metadata) {
        ExportPage page;
        page.cells = fixture_page(0);
        page.metadata = metadata;
        return write(page);
    }
};

std::string xbin(const ExportPage& page) { return export_xbin(page); }

ExportMetadata sauce_fields(const char* title, const char* author, const char* group) {
    ExportMetadata metadata;
    metadata.title = title, metadata.author = author, metadata.group = group;
    return metadata;
}

TEST_F(ExportDialogTest, WritesTheChosenFormatUnderTheProposedName) {
    const struct {
        const char* keys;
        const char* file;
        std::string (*write)(const ExportPage&);
        ExportMetadata metadata;
    } cases[] = {
        {"g U Enter", "ART.UTF8.ANS", export_utf8, {}},
        {"g a Enter Dawn Enter Enter Enter", "ART.ANS", export_ansi_art, sauce_fields("Dawn", "Ada", "Crew")},
        {"g X Enter Enter Bksp*3 Bo Enter Bksp*4 Enter", "ART.XB", xbin, sauce_fields("", "Bo", "")},
        {"g B Bksp*3 PIC Enter T Enter Enter Enter", "ART.PIC", export_binary,
         sauce_fields("T", "Ada", "Crew")},
    };
    for (const auto& c : cases) {
        console->keys(c.keys);
        run_editor();
        EXPECT_TRUE(read_file(c.file) == expected(c.write, c.metadata)) << c.keys;
        EXPECT_EQ(window_stack.top, -1) << c.keys;
        EXPECT_TRUE(some_frame_shows(*console, " Export ")) << c.keys;
        std::filesystem::remove(c.file);
    }
    EXPECT_EQ(list_dir(), std::vector<std::string>{});
}

TEST_F(ExportDialogTest, EscapeAnywhereWritesNothing) {
    for (const char* keys : {"g Esc", "g A Esc", "g A Enter Esc", "g A Enter Enter Enter Esc", "g P Esc"}) {
        console->keys(keys);
        run_editor();
        EXPECT_EQ(list_dir(), std::vector<std::string>{}) << keys;
        EXPECT_EQ(window_stack.top, -1) << keys;
    }
}

TEST_F(ExportDialogTest, AFileThatIsThereIsReplacedOnlyWhenTheUserSaysSo) {
    write_file("ART.UTF8.ANS", "the old file");
    console->keys("g U Enter n");
    run_editor();
    EXPECT_TRUE(some_frame_shows(*console, "File exists. Replace it (Y/N) ?"));
    EXPECT_EQ(read_file("ART.UTF8.ANS"), "the old file");
    console->keys("g U Enter Y");
    run_editor();
    EXPECT_EQ(read_file("ART.UTF8.ANS"), expected(export_utf8, {}));
}

TEST_F(ExportDialogTest, PngWithoutTheProgramsWriterIsAnError) {
    export_install_png_writer(nullptr);
    console->keys("g P 9 Enter Space");
    run_editor();
    EXPECT_TRUE(some_frame_shows(*console, "PNG export is not built in"));
    EXPECT_EQ(list_dir(), std::vector<std::string>{});
}

TEST_F(ExportDialogTest, AFailedWriteKeepsTheOldFile) {
    const struct {
        FileOp op;
        int error_number;
    } cases[] = {{FileOp::open, EACCES}, {FileOp::write, ENOSPC}, {FileOp::close, EIO}};
    for (const auto& c : cases) {
        console->frames.clear();
        write_file("ART.BIN", "the old file");
        file_inject_fault(c.op, c.error_number);
        console->keys("g B Enter Enter Enter Enter Y Space");
        run_editor();
        EXPECT_TRUE(some_frame_shows(*console, "MORVEX error:")) << c.error_number;
        EXPECT_TRUE(some_frame_shows(*console, std::strerror(c.error_number))) << c.error_number;
        EXPECT_EQ(read_file("ART.BIN"), "the old file");
        EXPECT_EQ(list_dir(), std::vector<std::string>{"ART.BIN"});
        EXPECT_EQ(window_stack.top, -1);
        file_clear_faults();
    }
}

TEST_F(ExportDialogTest, ADeviceErrorAsksRetryOrAbort) {
    file_set_device_error_handler(disk_error_handler);
    write_file("ART.ANS", "the old file");
    // Abort: the export fails like a save and the old file stays.
    file_inject_fault(FileOp::write, EIO);
    console->keys("g A Enter Enter Enter Enter Y a Space");
    run_editor();
    EXPECT_TRUE(some_frame_shows(*console, "Retry or Abort (R/A) ?"));
    EXPECT_TRUE(some_frame_shows(*console, "MORVEX error:"));
    EXPECT_EQ(read_file("ART.ANS"), "the old file");
    // Retry: the second attempt writes the whole file.
    file_inject_fault(FileOp::write, EIO);
    console->keys("g A Enter Enter Enter Enter Y r");
    run_editor();
    EXPECT_EQ(read_file("ART.ANS"), expected(export_ansi_art, sauce_fields("", "Ada", "Crew")));
}

}  // namespace

namespace {

// The popup's windows switch a 40-column display to 80 columns while they are open;
// the page exported is the 40-column page as it was before.
TEST_F(ExportDialogTest, AFortyColumnPageIsExportedAsItIs) {
    use_width(40);
    draw_test_page();
    std::vector<Cell> before(fixture_page(0), fixture_page(0) + 1000);
    console->keys("g B Enter Enter Enter Enter");
    run_editor();
    const std::string file = read_file("ART.BIN");
    ASSERT_EQ(file.size(), 2000u + 1 + 128);
    EXPECT_TRUE(file.substr(0, 2000) == normal_bytes(before));
    EXPECT_EQ(static_cast<uint8_t>(file[2001 + 95]), 20);  // SAUCE file type: half the width
}

}  // namespace

namespace {

SauceInfo record_of(const std::string& bytes, size_t* content = nullptr) {
    size_t length = 0;
    const SauceInfo sauce = sauce_read({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                                       content ? content : &length);
    EXPECT_TRUE(sauce.present);
    return sauce;
}

// A page loaded from art with a record and 23 rows exports with that record's flags,
// font and fields, and as tall as the art until something is drawn below it.
TEST_F(ExportDialogTest, LoadedArtKeepsItsRecordAndItsHeight) {
    std::filesystem::copy_file(MORVEX_SOURCE_DIR "/tests/files/art/ansilove__examples_burps_bs-ansilove.ans",
                               "BURPS.ANS");
    page_record(0).file_name = "BURPS.ANS";
    page_record(0).file_format = format_guess;
    run([] { load_page(); });
    ASSERT_EQ(page_record(0).sauce.flags, 0x13);

    const struct {
        const char* keys;
        const char* file;
        int rows;
    } cases[] = {
        {"g A Bksp*3 NEW Enter Enter Enter Enter", "BURPS.NEW", 23},
        {"g B Enter Enter Enter Enter", "BURPS.BIN", 23},
        {"g X Enter Enter Enter Enter", "BURPS.XB", 23},
    };
    for (const auto& c : cases) {
        console->keys(c.keys);
        run_editor();
        size_t content = 0;
        const SauceInfo sauce = record_of(read_file(c.file), &content);
        EXPECT_EQ(sauce.title, "ansilove") << c.file;
        EXPECT_EQ(sauce.author, "burps") << c.file;
        EXPECT_EQ(sauce.group, "fuel") << c.file;
        EXPECT_EQ(sauce.date, "20170720") << c.file;
        if (sauce.data_type == SauceDataType::xbin) {
            EXPECT_EQ(sauce.tinfo[1], c.rows);
            EXPECT_EQ(sauce.flags, 0);
            EXPECT_EQ(sauce.font, "");
            continue;
        }
        EXPECT_EQ(sauce.flags, 0x13) << c.file;
        EXPECT_EQ(sauce.font, "IBM VGA") << c.file;
        if (sauce.data_type == SauceDataType::binary_text)
            EXPECT_EQ(content, 80u * 2 * c.rows);
        else
            EXPECT_EQ(sauce.tinfo[1], c.rows);
    }

    // Saving the page in its own layout writes the same record and height.
    run([] { save_page(); });
    const SauceInfo saved = record_of(read_file("BURPS.ANS"));
    EXPECT_EQ(saved.tinfo[1], 23);
    EXPECT_EQ(saved.flags, 0x13);

    // A blank on black below the art is nothing; a mark on the last row makes the art
    // as tall as the page, and bright backgrounds off clear only the iCE bit.
    fixture_cell(23 * 80 + 5) = Cell{' ', 0x0F};
    console->keys("g B Enter Enter Enter Enter Y");
    run_editor();
    EXPECT_EQ(read_file("BURPS.BIN").size(), 80u * 2 * 23 + 1 + 128);
    fixture_cell(24 * 80 + 79) = Cell{'.', 0x07};
    editor.bright_backgrounds = 0;
    console->keys("g B Enter Enter Enter Enter Y");
    run_editor();
    EXPECT_EQ(read_file("BURPS.BIN").size(), 80u * 2 * 25 + 1 + 128);
    EXPECT_EQ(record_of(read_file("BURPS.BIN")).flags, 0x12);
}

}  // namespace
