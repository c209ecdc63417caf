// The writers with colours past the 16: the escapes ANSI art and UTF-8 ANSI write,
// pyte reading the UTF-8 back, XBin's palette, and which layouts say that they keep
// only the nearest 16.
#include <gtest/gtest.h>

#include <cstdio>

#include "console/vga_palette.hpp"
#include "export_test_support.hpp"
#include "files/formats.hpp"

namespace {

class ExportColoursTest : public FileTest {};

// One row: A in 07h; B bright red with a 24-bit foreground; C adds a 256 background;
// D loses its foreground; E back to 07h; F a foreground among xterm's first 16 (the
// VGA's brown), which the blank after it drops again.
struct Row {
    std::vector<Cell> cells;
    ExtendedPlane plane;
    ExportPage page() const {
        ExportPage page = page_of(cells, 80, false);
        page.rows = 1;
        page.colours = &plane;
        return page;
    }
};

Row sample_row() {
    Row row;
    row.cells.assign(80, Cell{' ', 0x07});
    const char* letters = "ABCDEF";
    const uint8_t attrs[] = {0x07, 0x0C, 0x0C, 0x0C, 0x07, 0x07};
    for (int x = 0; x < 6; ++x) row.cells[x] = Cell{static_cast<uint8_t>(letters[x]), attrs[x]};
    row.plane.set(1, {colour_rgb(0x123456), colour_none});
    row.plane.set(2, {colour_rgb(0x123456), colour_256(200)});
    row.plane.set(3, {colour_none, colour_256(200)});
    row.plane.set(5, {colour_256(3), colour_none});
    return row;
}

// ANSI art's SGR is the nearest of the 16 (dark grey for B's blue-grey, magenta
// under C's pink), and a colour that SGR shows exactly (F's brown) needs no more.
TEST_F(ExportColoursTest, AnsiArtWritesEachFormAfterTheNearest16) {
    const struct {
        AnsiColours form;
        const char* bytes;
    } cases[] = {
        {AnsiColours::pablo_t,
         "\x1b[0;37;40mA\x1b[0;1;30;40m\x1b[1;18;52;86tB\x1b[0;1;30;45m\x1b[1;18;52;86t\x1b[0;255;0;215tC"
         "\x1b[0;1;31;45m\x1b[0;255;0;215tD\x1b[0;37;40mE\x1b[0;33;40mF\x1b[0;37;40m"},
        {AnsiColours::sgr_38_2,
         "\x1b[0;37;40mA\x1b[0;1;30;40m\x1b[38;2;18;52;86mB\x1b[0;1;30;45m\x1b[38;2;18;52;86m\x1b[48;5;200mC"
         "\x1b[0;1;31;45m\x1b[48;5;200mD\x1b[0;37;40mE\x1b[0;33;40mF\x1b[0;37;40m"},
    };
    const Row row = sample_row();
    for (const auto& c : cases) {
        ExportPage page = row.page();
        page.ansi_colours = c.form;
        const std::string bytes = export_ansi_art(page);
        EXPECT_EQ(bytes.substr(0, bytes.find(' ')), c.bytes) << export_ansi_colours_name(c.form);
    }
}

TEST_F(ExportColoursTest, Utf8Writes38And48WithTheCellsAttribute) {
    const std::string text = export_utf8(sample_row().page());
    EXPECT_EQ(text,
              "\x1b[0;37;40mA\x1b[0;38;2;18;52;86;40mB\x1b[0;38;2;18;52;86;48;5;200mC\x1b[0;91;48;5;200mD"
              "\x1b[0;37;40mE\x1b[0;38;2;170;85;0;40mF\x1b[0m\n");
}

// A blank whose background is a colour of its own is no blank on black: it is kept
// at the end of a row, by both text layouts.
TEST_F(ExportColoursTest, ABlankOnAColouredBackgroundIsWritten) {
    Row row = sample_row();
    row.plane.set(79, {colour_none, colour_rgb(0x808080)});
    ExportPage page = row.page();
    page.rows = 2;  // ANSI art trims every row but the last
    row.cells.resize(160, Cell{' ', 0x07});
    page.cells = row.cells.data();
    EXPECT_NE(export_utf8(page).find("48;2;128;128;128m \x1b[0m\n"), std::string::npos);
    EXPECT_NE(export_ansi_art(page).find("\x1b[0;128;128;128t \x1b[0;37;40m"), std::string::npos);
}

TEST_F(ExportColoursTest, ANamedFormIsOneOfTwo) {
    AnsiColours form = AnsiColours::pablo_t;
    EXPECT_TRUE(export_ansi_colours_named("38;2", form));
    EXPECT_EQ(form, AnsiColours::sgr_38_2);
    EXPECT_TRUE(export_ansi_colours_named("t", form));
    EXPECT_EQ(form, AnsiColours::pablo_t);
    for (const char* bad : {"", "T", "38;5", "38:2"})
        EXPECT_FALSE(export_ansi_colours_named(bad, form)) << bad;
}

// What pyte shows of `file` as RGB, cell by cell, against the RGB each cell of the
// page shows; the number of cells that differ.
int pyte_rgb_mismatches(const std::string& file, const ExportPage& page) {
    const std::string command = "/usr/bin/python3 " MORVEX_SOURCE_DIR "/tests/files/utf8_pyte_screen.py " +
                                file + " " + std::to_string(page.width) + " rgb";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    int mismatches = 0;
    for (size_t i = 0; i < static_cast<size_t>(page.width) * page.rows; ++i) {
        int code = 0;
        char fg[16] = {}, bg[16] = {};
        if (std::fscanf(pipe, "%d %15s %15s", &code, fg, &bg[0]) != 3) {
            ++mismatches;
            break;
        }
        // A trimmed blank shows the terminal's default colours, which look the same.
        if (export_blank_on_black(page, i) && std::string(bg) == "default") continue;
        const CellRgb want = export_cell_rgb(page, i);
        char want_fg[16], want_bg[16];
        std::snprintf(want_fg, sizeof want_fg, "%06x", want.fg);
        std::snprintf(want_bg, sizeof want_bg, "%06x", want.bg);
        if ((std::string(fg) != want_fg || std::string(bg) != want_bg) && ++mismatches <= 5)
            ADD_FAILURE() << "cell " << i << ": pyte shows " << fg << " on " << bg << ", the page " << want_fg
                          << " on " << want_bg;
    }
    pclose(pipe);
    return mismatches;
}

// The colour piece; and every attribute, with bright backgrounds, on a page whose own
// palette differs from the VGA's in every other entry.
TEST_F(ExportColoursTest, PyteShowsTheUtf8ExportInTheCellsColours) {
    if (!have_program("/usr/bin/python3 -c 'import pyte' >/dev/null 2>&1")) GTEST_SKIP() << "no python3-pyte";
    // As a loaded XBin leaves it: the palette's entries that are not the VGA's are the
    // cells' own colours, over the nearest of the 16.
    const auto palette_page = [] {
        editor.bright_backgrounds = 1;
        PagePalette palette;
        palette.present = true;
        for (int i = 0; i < 16; ++i) palette.rgb[i] = i % 2 ? vga_rgb(i) : 0x102030 * (i + 1);
        document_set_page_palette(0, palette);
        const std::vector<Cell> cells = busy_cells(80);
        for (int i = 0; i < page_cells_of(80); ++i) {
            const int fg = cells[i].attr & 15, bg = cells[i].attr >> 4;
            const CellColours own{fg % 2 ? colour_none : colour_rgb(palette.rgb[fg]),
                                  bg % 2 ? colour_none : colour_rgb(palette.rgb[bg])};
            document_put_cell(i, Cell{cells[i].ch, nearest_attribute(own, cells[i].attr, true)}, own);
        }
    };
    for (void (*fixture)() : {&put_colour_piece, +palette_page}) {
        reset_program_state();
        fixture();
        const ExportPage page = export_current_page();
        ASSERT_TRUE(export_has_colours(page));
        write_file("piece.utf8.ans", export_utf8(page));
        EXPECT_EQ(pyte_rgb_mismatches("piece.utf8.ans", page), 0);
    }
}

// XBin's palette: the page's own as it came, where it holds the page's colours;
// colours past the 16 as a palette of
// their own when they fit (the backgrounds first, 8 of them while bit 7 blinks);
// else the VGA's, with the attributes as they are.
TEST_F(ExportColoursTest, XBinWritesThePalettesThatHoldThePage) {
    std::vector<Cell> cells(80, Cell{'x', 0x1E});
    ExtendedPlane plane;
    PagePalette own;
    own.present = true;
    for (int i = 0; i < 16; ++i) own.rgb[i] = static_cast<uint32_t>(i * 0x040404);
    const auto palette_of = [](const std::string& xbin) { return xbin.substr(11, 48); };
    const auto vga = [] {
        std::vector<Cell> plain(80, Cell{' ', 0x07});
        ExportPage page = page_of(plain, 80, false);
        page.rows = 1;
        return export_xbin(page).substr(11, 48);
    }();
    ExportPage page = page_of(cells, 80, false);
    page.rows = 1;
    page.colours = &plane;

    // The palette the page's file came with goes back with its numbering when it holds
    // every colour of the page (here blue is its entry 4), and not when it does not.
    for (int i = 0; i < 16; ++i) own.rgb[i] = vga_rgb(i == 1 ? 4 : i == 4 ? 1 : i);
    page.palette = &own;
    std::string xbin = export_xbin(page, false);
    EXPECT_EQ(static_cast<uint8_t>(palette_of(xbin)[3 * 4 + 2]), 0x2a);  // blue, AAh in 6 bits
    EXPECT_EQ(xbin.substr(59, 2), "x\x4e");
    own.rgb[4] = 0x141414;
    xbin = export_xbin(page, false);
    EXPECT_EQ(palette_of(xbin), vga);
    EXPECT_EQ(xbin.substr(59, 2), "x\x1e");
    page.palette = nullptr;

    // One cell in colours past the 16 beside cells in 07h and 1Eh: the backgrounds
    // take the first entries (green, black, blue), then the foregrounds (red, grey,
    // yellow), and the attributes point at them.
    plane.set(0, {colour_rgb(0xFC0000), colour_rgb(0x00FC00)});
    cells[1].attr = 0x07;
    xbin = export_xbin(page, false);
    EXPECT_TRUE(export_xbin_keeps_colours(page));
    EXPECT_EQ(palette_of(xbin).substr(0, 18),
              std::string("\x00\x3f\x00\x00\x00\x00\x00\x00\x2a\x3f\x00\x00\x2a\x2a\x2a\x3f\x3f\x15", 18));
    EXPECT_EQ(xbin.substr(59, 6), std::string("x\x03x\x14x\x25", 6));

    // Nine backgrounds do not fit while bit 7 blinks; with bright backgrounds they do.
    for (int x = 0; x < 9; ++x) plane.set(x, {colour_none, colour_rgb(0x101010 * (x + 1))});
    EXPECT_FALSE(export_xbin_keeps_colours(page));
    xbin = export_xbin(page, false);
    EXPECT_EQ(palette_of(xbin), vga);
    EXPECT_EQ(xbin.substr(59, 4), "x\x1ex\x07");
    page.bright_backgrounds = true;
    EXPECT_TRUE(export_xbin_keeps_colours(page));

    // Seventeen colours never fit.
    for (int x = 0; x < 17; ++x) plane.set(x, {colour_rgb(0x0F0F0F * (x + 1)), colour_rgb(0)});
    EXPECT_FALSE(export_xbin_keeps_colours(page));
}

// Which layouts tell the user that they keep the nearest 16, and when.
TEST_F(ExportColoursTest, LayoutsThatHoldOnlyThe16SaySo) {
    std::vector<Cell> cells(80, Cell{'x', 0x1E});
    ExtendedPlane plane;
    PagePalette vga_palette;
    vga_palette.present = true;
    for (int i = 0; i < 16; ++i) vga_palette.rgb[i] = vga_rgb(i);
    ExportPage page = page_of(cells, 80, false);
    page.rows = 1;
    page.colours = &plane;
    page.palette = &vga_palette;
    const FileFormat all[] = {format_normal,    format_compressed, format_character, format_ansi,
                              format_guess,     format_bin,        format_xbin,      format_ansi_art,
                              format_utf8_ansi, format_png};
    // A palette that is the VGA's own shows nothing past the 16.
    for (FileFormat f : all) EXPECT_EQ(export_colour_loss_message(f, page), nullptr) << format_name(f);

    plane.set(0, {colour_rgb(0x123456), colour_none});
    for (FileFormat f : all) {
        const char* message = export_colour_loss_message(f, page);
        // Character keeps no colour at all, and says nothing of it.
        const bool keeps = f == format_xbin || f == format_ansi_art || f == format_utf8_ansi ||
                           f == format_png || f == format_character;
        EXPECT_EQ(message == nullptr, keeps) << format_name(f);
    }
    for (int x = 0; x < 17; ++x) plane.set(x, {colour_rgb(0x0F0F0F * (x + 1)), colour_none});
    EXPECT_NE(export_colour_loss_message(format_xbin, page), nullptr);
}

}  // namespace
