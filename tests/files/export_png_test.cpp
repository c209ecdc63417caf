// PNG export draws the page as the ansilove command draws the same page as binary
// text, pixel for pixel. This test links the PNG library, which only the program uses.
#include "files/export_png.hpp"

#include <ansilove.h>
#include <gtest/gtest.h>
#include <sys/mman.h>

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

// libansilove's own picture of `cells` as binary text, drawn in `font` (one of its
// ANSILOVE_FONT_ numbers); empty if the library fails.
std::string library_png(std::vector<Cell> cells, int width, bool bright, uint8_t font, int bits) {
    if (!bright)
        for (Cell& cell : cells) cell.attr &= 0x7F;
    std::string binary = normal_bytes(cells), png;
    ansilove_ctx ctx;
    ansilove_options options;
    if (ansilove_init(&ctx, &options) != 0) return png;
    ctx.buffer = reinterpret_cast<uint8_t*>(binary.data());
    ctx.length = binary.size();
    options.columns = static_cast<int16_t>(width);
    options.icecolors = bright;
    options.font = font;
    options.bits = static_cast<uint8_t>(bits);
    if (ansilove_binary(&ctx, &options) == 0)
        png.assign(reinterpret_cast<const char*>(ctx.png.buffer), static_cast<size_t>(ctx.png.length));
    ctx.buffer = static_cast<uint8_t*>(MAP_FAILED);  // ours, not a mapped file
    ansilove_clean(&ctx);
    return png;
}

// Every glyph of each font the SAUCE record can name, against the library drawing the
// same page in that font: light grey on black (where blank cells are skipped), then
// yellow on bright blue.
TEST_F(ExportPngTest, EveryFontDrawsEveryGlyphAsTheLibraryDoes) {
    if (!have_pil()) GTEST_SKIP() << "no python3-pil";
    const struct {
        const char* sauce_font;
        uint8_t library_font;
    } cases[] = {
        {"IBM VGA 437", ANSILOVE_FONT_CP437},
        {"IBM VGA50", ANSILOVE_FONT_CP437_80x50},
        {"IBM VGA 737", ANSILOVE_FONT_CP737},
        {"IBM VGA 775", ANSILOVE_FONT_CP775},
        {"IBM VGA 850", ANSILOVE_FONT_CP850},
        {"IBM VGA 852", ANSILOVE_FONT_CP852},
        {"IBM VGA 855", ANSILOVE_FONT_CP855},
        {"IBM VGA 857", ANSILOVE_FONT_CP857},
        {"IBM VGA 860", ANSILOVE_FONT_CP860},
        {"IBM VGA 861", ANSILOVE_FONT_CP861},
        {"IBM VGA 862", ANSILOVE_FONT_CP862},
        {"IBM VGA 863", ANSILOVE_FONT_CP863},
        {"IBM VGA 865", ANSILOVE_FONT_CP865},
        {"IBM VGA 866", ANSILOVE_FONT_CP866},
        {"IBM VGA 869", ANSILOVE_FONT_CP869},
        {"Amiga Topaz 1", ANSILOVE_FONT_TOPAZ500},
        {"Amiga Topaz 1+", ANSILOVE_FONT_TOPAZ500_PLUS},
        {"Amiga Topaz 2", ANSILOVE_FONT_TOPAZ},
        {"Amiga Topaz 2+", ANSILOVE_FONT_TOPAZ_PLUS},
        {"Amiga P0T-NOoDLE", ANSILOVE_FONT_POT_NOODLE},
        {"Amiga MicroKnight", ANSILOVE_FONT_MICROKNIGHT},
        {"Amiga MicroKnight+", ANSILOVE_FONT_MICROKNIGHT_PLUS},
        {"Amiga mOsOul", ANSILOVE_FONT_MOSOUL},
        {"", ANSILOVE_FONT_CP437},
        {"amiga topaz 1", ANSILOVE_FONT_CP437},  // names are matched exactly
    };
    std::vector<Cell> cells(80 * 8);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = Cell{static_cast<uint8_t>(i % 320), static_cast<uint8_t>(i < 320 ? 0x07 : 0x9E)};
    for (const auto& c : cases)
        for (int bits : {8, 9}) {
            SCOPED_TRACE(testing::Message() << '"' << c.sauce_font << "\", " << bits << "-pixel cells");
            ExportPage page = page_of(cells, 80, true);
            page.rows = 8;
            page.metadata.font = c.sauce_font;
            std::string png, error;
            ASSERT_TRUE(export_png(page, PngOptions{bits}, png, error)) << error;
            write_file("export.png", png);
            const std::string reference = library_png(cells, 80, true, c.library_font, bits);
            ASSERT_FALSE(reference.empty());
            write_file("reference.png", reference);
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
