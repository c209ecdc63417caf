// PNG export draws the page as the ansilove command draws the same page as binary
// text, pixel for pixel. This test links libansilove through the PNG library.
#include "files/export_png.hpp"

#include <gtest/gtest.h>

#include "export_test_support.hpp"
#include "files/export_convert.hpp"

namespace {

class ExportPngTest : public FileTest {};

TEST_F(ExportPngTest, ThePictureIsAnsilovesPictureOfTheBinaryText) {
    if (!have_ansilove() || !have_pil()) GTEST_SKIP() << "no ansilove or python3-pil";
    for (int width : {80, 40})
        for (bool bright : {false, true})
            for (int bits : {8, 9}) {
                SCOPED_TRACE(testing::Message() << width << " columns, bright backgrounds " << bright << ", "
                                                << bits << "-pixel cells");
                std::vector<Cell> cells = busy_cells(width);
                std::string png, error;
                ASSERT_TRUE(export_png(page_of(cells, width, bright), PngOptions{bits}, png, error)) << error;
                write_file("export.png", png);
                // With blinking on, bit 7 blinks and leaves the background dark; the
                // command, told nothing of blinking, would draw it as a colour.
                if (!bright)
                    for (Cell& cell : cells) cell.attr &= 0x7F;
                write_file("page.bin", normal_bytes(cells));
                const std::string options = "-t bin -c " + std::to_string(width) + " -b " +
                                            std::to_string(bits) + (bright ? " -i" : "");
                ASSERT_TRUE(ansilove_draw("page.bin", "reference.png", options));
                EXPECT_EQ(pixel_difference("export.png", "reference.png"), "");
            }
}

// The font the page's SAUCE record names, where the library has it, against the
// command drawing the same cells in the font it is told.
TEST_F(ExportPngTest, TheRecordsFontDrawsThePicture) {
    if (!have_ansilove() || !have_pil()) GTEST_SKIP() << "no ansilove or python3-pil";
    const struct {
        const char* sauce_font;
        const char* command_font;
    } cases[] = {
        {"Amiga Topaz 2+", "topaz+"}, {"Amiga Topaz 1", "topaz500"}, {"Amiga MicroKnight", "microknight"},
        {"IBM VGA50", "80x50"},       {"IBM VGA 866", "cp866"},      {"Unknown Font", "80x25"},
    };
    const std::vector<Cell> cells = busy_cells(80);
    write_file("page.bin", normal_bytes(cells));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sauce_font);
        ExportPage page = page_of(cells, 80, true);
        page.metadata.font = c.sauce_font;
        std::string png, error;
        ASSERT_TRUE(export_png(page, PngOptions{8}, png, error)) << error;
        write_file("export.png", png);
        ASSERT_TRUE(
            ansilove_draw("page.bin", "reference.png", std::string("-t bin -c 80 -i -f ") + c.command_font));
        EXPECT_EQ(pixel_difference("export.png", "reference.png"), "");
    }
}

// An XBin with a font of its own (no glyph of it the VGA's), read by the converter:
// PNG export draws it as the command draws the file, and XBin export carries it.
TEST_F(ExportPngTest, TheFilesOwnFontDrawsThePictureAndGoesIntoXBin) {
    if (!have_ansilove() || !have_pil()) GTEST_SKIP() << "no ansilove or python3-pil";
    std::string font;
    for (int glyph = 0; glyph < 256; ++glyph)
        for (int row = 0; row < 16; ++row) font += static_cast<char>(glyph ^ (row * 37));
    std::string xbin = std::string("XBIN\x1a\x50\x00\x19\x00\x10\x0a", 11) + font;
    for (const Cell& cell : busy_cells(80))
        xbin += {static_cast<char>(cell.ch), static_cast<char>(cell.attr)};
    write_file("FONT.XB", xbin);
    export_install_png_writer(export_png);
    ConvertSource source;
    std::string error, png;
    ASSERT_TRUE(export_convert_read("FONT.XB", "", nullptr, source, error)) << error;
    const ExportPage page = export_page_of(source);
    ASSERT_TRUE(export_png(page, PngOptions{}, png, error)) << error;
    write_file("export.png", png);
    ASSERT_TRUE(ansilove_draw("FONT.XB", "reference.png", ""));
    EXPECT_EQ(pixel_difference("export.png", "reference.png"), "");
    const std::string exported = export_xbin(page, false);
    EXPECT_EQ(exported[9], 16);
    EXPECT_EQ(exported[10] & 0x02, 0x02);
    EXPECT_EQ(exported.substr(11 + 48, font.size()), font);
    export_install_png_writer(nullptr);
}

TEST_F(ExportPngTest, TheProgramsWriterIsTheOneExportUses) {
    // Without an installed writer the model cannot make PNG; with it, export_page can.
    const std::vector<Cell> cells = busy_cells(80);
    std::string bytes, error;
    export_install_png_writer(nullptr);
    EXPECT_FALSE(export_page(page_of(cells, 80, false), ExportFormat::png, PngOptions{}, bytes, error));
    EXPECT_FALSE(error.empty());
    export_install_png_writer(export_png);
    ASSERT_TRUE(export_page(page_of(cells, 80, false), ExportFormat::png, PngOptions{}, bytes, error))
        << error;
    EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");
    export_install_png_writer(nullptr);
}

}  // namespace

namespace {

// Public art read by the converter and drawn by PNG export, against the ansilove
// command drawing the original file.
TEST_F(ExportPngTest, PublicArtComesOutAsAnsiloveDrawsIt) {
    if (!have_ansilove() || !have_pil()) GTEST_SKIP() << "no ansilove or python3-pil";
    const struct {
        const char* file;
        const char* options;
    } cases[] = {
        {"ansilove__examples_burps_bs-ansilove.ans", ""},  // SAUCE 80 x 23, iCE colours
        {"ansilove__tests_bs-alove.bin", "-c 80"},         // 59 rows, no record
    };
    export_install_png_writer(export_png);
    for (const auto& c : cases) {
        const std::string path = std::string(MORVEX_SOURCE_DIR "/tests/files/art/") + c.file;
        ConvertSource source;
        std::string error, png;
        ASSERT_TRUE(export_convert_read(path, "", nullptr, source, error)) << c.file << ": " << error;
        const ExportPage page = export_page_of(source);
        ASSERT_TRUE(export_png(page, PngOptions{}, png, error)) << error;
        write_file("export.png", png);
        ASSERT_TRUE(ansilove_draw(path, "reference.png", c.options));
        EXPECT_EQ(pixel_difference("export.png", "reference.png"), "") << c.file;
    }
    export_install_png_writer(nullptr);
}

}  // namespace
