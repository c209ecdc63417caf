// A piece in colours past the 16, drawn by PNG export, against the ansilove command
// drawing the same piece exported as ANSI art (PabloDraw's 24-bit form) and as XBin
// (its own palette), and against the RGB each cell should show.
#include <gtest/gtest.h>

#include <cstdio>

#include "console/vga_palette.hpp"
#include "export_test_support.hpp"
#include "files/export_png.hpp"

namespace {

class ExportPngColoursTest : public FileTest {};

// Cells whose two halves show the RGB they should, from the picture: a full block
// shows its foreground in both, an upper half block its foreground above and its
// background below, a blank its background; other glyphs are not looked at.
int cells_off_their_colours(const std::string& png, const ExportPage& page, int bits) {
    const std::string command = "/usr/bin/python3 " MORVEX_SOURCE_DIR "/tests/files/png_cell_colours.py " +
                                png + " " + std::to_string(bits);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    int off = 0;
    for (size_t i = 0; i < static_cast<size_t>(page.width) * page.rows; ++i) {
        unsigned top = 0, bottom = 0;
        if (std::fscanf(pipe, "%x %x", &top, &bottom) != 2) {
            ++off;
            break;
        }
        const CellRgb want = export_cell_rgb(page, i);
        const uint8_t ch = page.cells[i].ch;
        if (ch != 0xDB && ch != 0xDF && ch != ' ') continue;
        const unsigned want_top = ch == ' ' ? want.bg : want.fg, want_bottom = ch == 0xDB ? want.fg : want.bg;
        if ((top != want_top || bottom != want_bottom) && ++off <= 5)
            ADD_FAILURE() << "cell " << i << std::hex << ": " << top << " over " << bottom << ", not "
                          << want_top << " over " << want_bottom;
    }
    pclose(pipe);
    return off;
}

std::string png_of(const ExportPage& page, int bits) {
    std::string png, error;
    EXPECT_TRUE(export_png(page, PngOptions{bits}, png, error)) << error;
    return png;
}

TEST_F(ExportPngColoursTest, AnsiloveDrawsThe24BitAnsiArtAsPngExportDoes) {
    if (!have_ansilove() || !have_pil()) GTEST_SKIP() << "no ansilove or python3-pil";
    for (int width : {80, 40}) {
        use_width(width);
        put_colour_piece();
        ExportPage page = export_current_page();
        page.metadata.date = "20261231";
        write_file("piece.ans", export_ansi_art(page));
        for (int bits : {8, 9}) {
            SCOPED_TRACE(testing::Message() << width << " columns, " << bits << "-pixel cells");
            write_file("export.png", png_of(page, bits));
            EXPECT_EQ(cells_off_their_colours("export.png", page, bits), 0);
            // The command draws 80 columns unless it is told the width.
            const std::string options = "-c " + std::to_string(width) + " -b " + std::to_string(bits);
            ASSERT_TRUE(ansilove_draw("piece.ans", "reference.png", options));
            EXPECT_EQ(pixel_difference("export.png", "reference.png"), "");
        }
    }
}

// Thirteen colours past the VGA's, each level one of XBin's 6-bit steps, eight of them
// backgrounds: the XBin's own palette, drawn by the command, is the piece.
TEST_F(ExportPngColoursTest, AnsiloveDrawsTheXBinsOwnPaletteAsPngExportDoes) {
    if (!have_ansilove() || !have_pil()) GTEST_SKIP() << "no ansilove or python3-pil";
    const uint32_t levels[] = {0x00, 0x41, 0x82, 0xC3, 0xFF};
    for (int i = 0; i < page_cells_of(80); ++i) {
        const int n = i / 3 % 8;
        const CellColours colours{colour_rgb(levels[n % 5] << 16 | levels[(n + 2) % 5] << 8 | 0xFF),
                                  colour_rgb(levels[n % 5] << 8 | levels[n / 5 + 1])};
        static constexpr uint8_t glyphs[] = {0xDB, 0xDF, ' ', 'M'};
        document_put_cell(i, Cell{glyphs[i % 4], nearest_attribute(colours, 0x07, false)}, colours);
    }
    const ExportPage page = export_current_page();
    ASSERT_TRUE(export_xbin_keeps_colours(page));
    write_file("piece.xb", export_xbin(page));
    write_file("export.png", png_of(page, 8));
    EXPECT_EQ(cells_off_their_colours("export.png", page, 8), 0);
    ASSERT_TRUE(ansilove_draw("piece.xb", "reference.png"));
    EXPECT_EQ(pixel_difference("export.png", "reference.png"), "");
}

// A page with a palette of its own (as an XBin brings it, each level one of XBin's
// 6-bit steps, half of it the VGA's, and black where the VGA has green) in every
// attribute, with bright backgrounds: its ANSI art and its XBin, drawn by the
// command, are what PNG export draws.
TEST_F(ExportPngColoursTest, AnsiloveDrawsAPagesOwnPaletteAsPngExportDoes) {
    if (!have_ansilove() || !have_pil()) GTEST_SKIP() << "no ansilove or python3-pil";
    editor.bright_backgrounds = 1;
    PagePalette palette;
    palette.present = true;
    for (int i = 0; i < 16; ++i)
        palette.rgb[i] = i % 2 ? vga_rgb(i) : 0x410000 * (i / 4) + 0x82C3 * (i % 4 == 0);
    document_set_page_palette(0, palette);
    const std::vector<Cell> cells = busy_cells(80);
    // ANSI art writes codes a driver would act on as other glyphs: the page has none.
    // The cells are as a loaded XBin leaves them: the palette's entries that are not
    // the VGA's are their own colours, over the nearest of the 16.
    for (int i = 0; i < page_cells_of(80); ++i) {
        const int fg = cells[i].attr & 15, bg = cells[i].attr >> 4;
        const CellColours own{fg % 2 ? colour_none : colour_rgb(palette.rgb[fg]),
                              bg % 2 ? colour_none : colour_rgb(palette.rgb[bg])};
        document_put_cell(
            i, Cell{export_ansi_art_glyph(cells[i].ch), nearest_attribute(own, cells[i].attr, true)}, own);
    }
    ExportPage page = export_current_page();
    ASSERT_TRUE(export_has_colours(page));
    write_file("export.png", png_of(page, 8));
    // The command takes bit 7 of ANSI art for bright backgrounds only when told to.
    const struct {
        const char* file;
        std::string bytes;
        const char* options;
    } cases[] = {{"piece.ans", export_ansi_art(page), "-i"}, {"piece.xb", export_xbin(page), ""}};
    for (const auto& c : cases) {
        write_file(c.file, c.bytes);
        ASSERT_TRUE(ansilove_draw(c.file, "reference.png", c.options)) << c.file;
        EXPECT_EQ(pixel_difference("export.png", "reference.png"), "") << c.file;
    }
}

// A page of the 16 alone is still the indexed picture it always was.
TEST_F(ExportPngColoursTest, APageOfThe16IsAnIndexedPicture) {
    const std::vector<Cell> cells = busy_cells(80);
    const std::string plain = png_of(page_of(cells, 80, false), 8);
    EXPECT_EQ(plain.substr(24, 2), std::string("\x04\x03", 2));  // 4 bits, indexed
    put_colour_piece();
    EXPECT_EQ(png_of(export_current_page(), 8).substr(24, 2), std::string("\x08\x02", 2));  // 8 bits, RGB
}

}  // namespace
