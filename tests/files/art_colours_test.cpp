// Colours past the 16 in art that other programs wrote: the ANSI reader's 256-colour
// and 24-bit forms, XBin palettes, and what a load puts on the page, checked against
// ansilove's picture of the file where ansilove draws them.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/cell_colours.hpp"
#include "console/vga_palette.hpp"
#include "file_test_support.hpp"
#include "files/formats.hpp"
#include "files/screen_files.hpp"
#include "model/sauce.hpp"

namespace {

constexpr ExtendedColour none = colour_none;

struct Read {
    FileFormat format;
    ArtImage image;
};

Read read_bytes(const std::string& text) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    Read r{guess_layout(bytes, 80), ArtImage{}};
    SauceInfo sauce;
    std::string error;
    const FileLayout* layout = find_layout(r.format);
    EXPECT_TRUE(layout && layout->read && read_art(*layout, bytes, 80, r.image, sauce, error)) << error;
    return r;
}

struct ColouredCell {
    int row, col;
    uint8_t ch, attr;
    CellColours colours;
};

// A UTF-8 glyph first makes the bytes UTF-8 ANSI, played as a terminal plays them.
const std::string terminal = "\xe2\x96\x88";

// Each sequence, and cells it gives: the character, the nearest of the 16 in the
// attribute, and the colours the attribute does not show exactly.
TEST(ArtColoursTest, SgrFormsKeepTheirColours) {
    const struct {
        const char* what;
        std::string bytes;
        std::vector<ColouredCell> cells;
    } cases[] = {
        // FF0000h is nearer to red AA0000h than to bright red FF5555h.
        {"38;5;n and 48;5;n",
         "\x1b[38;5;196;48;5;22mA",
         {{0, 0, 'A', 0x24, {colour_256(196), colour_256(22)}}}},
        {"38;2 and 48;2",
         "\x1b[38;2;10;20;30;48;2;200;100;50mA",
         {{0, 0, 'A', 0x60, {colour_rgb(0x0A141E), colour_rgb(0xC86432)}}}},
        {"colon forms: 38:5:n, 38:2::r:g:b, 48:2:r:g:b and a given colour space",
         "\x1b[38:5:196mA\x1b[38:2::10:20:30mB\x1b[48:2:200:100:50mC\x1b[0;48:2:1:200:100:50mD",
         {{0, 0, 'A', 0x04, {colour_256(196), none}},
          {0, 1, 'B', 0x00, {colour_rgb(0x0A141E), none}},
          {0, 2, 'C', 0x60, {colour_rgb(0x0A141E), colour_rgb(0xC86432)}},
          {0, 3, 'D', 0x67, {none, colour_rgb(0xC86432)}}}},
        {"forms cut short set nothing", "\x1b[38;5m\x1b[48:2:1:2mA", {{0, 0, 'A', 0x07, {}}}},
        {"a colour the attribute shows exactly is not kept",
         "\x1b[38;2;170;0;0;48;5;4mA\x1b[38;5;12mB",
         {{0, 0, 'A', 0x14, {}}, {0, 1, 'B', 0x19, {}}}},
        {"PabloDraw's t, foreground and background",
         "\x1b[1;10;200;30t\x1b[0;40;50;60tA",
         {{0, 0, 'A', 0x02, {colour_rgb(0x0AC81E), colour_rgb(0x28323C)}}}},
        {"t as ansilove reads it: empty numbers skipped, one past 255 is 0",
         "\x1b[1;;200;300;9tA",
         {{0, 0, 'A', 0x04, {colour_rgb(0xC80009), none}}}},
        {"t below 16 is that entry of the ANSI palette",
         "\x1b[1;0;0;12tA\x1b[0;0;0;12tB",
         {{0, 0, 'A', 0x09, {}}, {0, 1, 'B', 0x19, {none, colour_256(12)}}}},
        {"t in black is the palette colour again",
         "\x1b[32m\x1b[1;200;0;0t\x1b[1;0;0;0tA",
         {{0, 0, 'A', 0x02, {}}}},
        // The side a 16-colour code names loses its colour; the other keeps it.
        {"30-37, 40-47, 39 and 49",
         "\x1b[38;5;196;48;5;22m\x1b[31mA\x1b[38;5;196m\x1b[44mB\x1b[48;5;22m\x1b[39mC\x1b[49mD",
         {{0, 0, 'A', 0x24, {none, colour_256(22)}},
          {0, 1, 'B', 0x14, {colour_256(196), none}},
          {0, 2, 'C', 0x27, {none, colour_256(22)}},
          {0, 3, 'D', 0x07, {}}}},
        {"90-97 and 100-107", "\x1b[38;5;196;48;5;22m\x1b[91;102mA", {{0, 0, 'A', 0xAC, {}}}},
        {"0 drops both", "\x1b[38;5;196;48;5;22m\x1b[0mA", {{0, 0, 'A', 0x07, {}}}},
        {"in art, bold and blink drop them as ansilove does",
         "\x1b[1;10;200;30t\x1b[0;40;50;60t\x1b[1;5mA",
         {{0, 0, 'A', 0x8F, {}}}},
        {"in art, reverse draws the palette colours alone",
         "\x1b[31;44m\x1b[38;5;196;48;5;22;7mA",
         {{0, 0, 'A', 0x41, {}}}},
        {"a terminal keeps them through bold, and reverse swaps them",
         terminal + "\x1b[38;5;196m\x1b[1mA\x1b[48;5;22;7mB",
         {{0, 1, 'A', 0x04, {colour_256(196), none}}, {0, 2, 'B', 0x42, {colour_256(22), colour_256(196)}}}},
        {"a colon elsewhere is no colour and no cursor move",
         "\x1b[4:3mA\x1b[3:1HB",
         {{0, 0, 'A', 0x07, {}}, {0, 1, 'B', 0x07, {}}}},
        // Cells that move or are erased take their colours along.
        {"a terminal's erase paints the background colour",
         terminal + "\x1b[48;5;22m\x1b[K",
         {{0, 5, ' ', 0x27, {none, colour_256(22)}}, {0, 79, ' ', 0x27, {none, colour_256(22)}}}},
        {"inserted characters push the coloured ones on",
         "\x1b[38;5;196mAB\x1b[0m\x1b[2D\x1b[@",
         {{0, 0, ' ', 0x07, {}},
          {0, 1, 'A', 0x04, {colour_256(196), none}},
          {0, 2, 'B', 0x04, {colour_256(196), none}}}},
        {"a scroll moves the rows with their colours",
         "\x1b[38;5;196mA\n\x1b[48;5;22mB\x1b[S",
         {{0, 0, 'B', 0x24, {colour_256(196), colour_256(22)}}, {1, 0, ' ', 0x07, {}}}},
        {"2J drops the colours of what it clears",
         "\x1b[38;5;196mAB\x1b[2J\x1b[0mC",
         {{0, 0, 'C', 0x07, {}}, {0, 1, ' ', 0x07, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = read_bytes(c.bytes);
        for (const ColouredCell& e : c.cells) {
            SCOPED_TRACE("row " + std::to_string(e.row) + " column " + std::to_string(e.col));
            EXPECT_EQ(r.image.at(e.row, e.col).ch, e.ch);
            EXPECT_EQ(r.image.at(e.row, e.col).attr, e.attr);
            EXPECT_EQ(r.image.colours_at(e.row, e.col).fg, e.colours.fg);
            EXPECT_EQ(r.image.colours_at(e.row, e.col).bg, e.colours.bg);
        }
    }
}

// Art in the 16 colours alone keeps no colours at all.
TEST(ArtColoursTest, ArtOfTheSixteenCostsNothingMore) {
    for (const std::string& bytes : {std::string("\x1b[1;31;44mA\x1b[0mB\nC\x1b[S"),
                                     std::string("\x1b[38;2;0;170;0;48;5;1mA\x1b[1;170;0;0tB")}) {
        EXPECT_TRUE(read_bytes(bytes).image.colours.empty());
    }
}

std::string xbin_header(int width, int height, uint8_t flags) {
    std::string h = "XBIN\x1a";
    for (int v : {width & 0xFF, width >> 8, height & 0xFF, height >> 8, 16, static_cast<int>(flags)})
        h += static_cast<char>(v);
    return h;
}

// The PC's palette in 6-bit components, with entry 4 made orange (37h 1Ah 00h,
// widened as ansilove widens it: DFh 69h 00h).
std::string orange_palette() {
    std::string palette;
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = vga_rgb(i);
        for (int shift : {16, 8, 0})
            palette += static_cast<char>(i == 4 ? (shift == 16  ? 0x37
                                                   : shift == 8 ? 0x1A
                                                                : 0)
                                                : (rgb >> shift & 0xFF) * 63 / 255);
    }
    return palette;
}

// The palette goes with the image; a cell whose entry is not the PC's own shows its
// RGB, over the nearest of the 16 (orange: brown) in its attribute.
TEST(ArtColoursTest, XBinPaletteIsKeptWithItsCells) {
    const ExtendedColour orange = colour_rgb(0xDF6900);
    const struct {
        const char* what;
        uint8_t flags;
        std::vector<ColouredCell> cells;
    } cases[] = {
        {"non-blink: 16 backgrounds",
         0x09,
         {{0, 0, 'a', 0x16, {orange, none}},
          {0, 1, 'b', 0x61, {none, orange}},
          {0, 2, 'c', 0xC6, {orange, none}},
          {0, 3, 'd', 0x07, {}}}},
        {"blink: the background is bits 4-6",
         0x01,
         {{0, 0, 'a', 0x16, {orange, none}},
          {0, 1, 'b', 0x61, {none, orange}},
          {0, 2, 'c', 0xE6, {orange, orange}},
          {0, 3, 'd', 0x07, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r =
            read_bytes(xbin_header(4, 1, c.flags) + orange_palette() + "a\x14" + "b\x41" + "c\xC4" + "d\x07");
        ASSERT_EQ(r.format, format_xbin);
        EXPECT_TRUE(r.image.palette.present);
        EXPECT_EQ(r.image.palette.rgb[4], 0xDF6900u);
        EXPECT_EQ(r.image.palette.rgb[9], vga_rgb(9));
        for (const ColouredCell& e : c.cells) {
            SCOPED_TRACE("column " + std::to_string(e.col));
            EXPECT_EQ(r.image.at(e.row, e.col).attr, e.attr);
            EXPECT_EQ(r.image.colours_at(e.row, e.col), e.colours);
        }
    }
    // The PC's own palette, and none at all, give no colours.
    std::string pc;
    for (int i = 0; i < 16; ++i)
        for (int shift : {16, 8, 0}) pc += static_cast<char>((vga_rgb(i) >> shift & 0xFF) * 63 / 255);
    EXPECT_TRUE(read_bytes(xbin_header(1, 1, 0x01) + pc + "a\x14").image.colours.empty());
    const Read plain = read_bytes(xbin_header(1, 1, 0) + "a\x14");
    EXPECT_TRUE(plain.image.colours.empty());
    EXPECT_FALSE(plain.image.palette.present);
}

// A SAUCE record of ANSI art `width` columns wide.
std::string ansi_sauce(int width, uint8_t flags = 0) {
    SauceInfo info;
    info.data_type = SauceDataType::character;
    info.file_type = sauce_file_type::ansi;
    info.tinfo[0] = static_cast<uint16_t>(width);
    info.flags = flags;
    std::vector<uint8_t> record;
    sauce_append(info, record);
    return std::string(record.begin(), record.end());
}

class ArtColoursLoadTest : public FileTest {
protected:
    void load(const std::string& name) {
        page_record(0).file_name = name;
        page_record(0).file_format = format_guess;
        run([] { load_page(); });
    }
    // The page's colours as ansilove_cell_colours.py reads them.
    static void dump_page(const std::string& path) {
        const PageSize size = document_page_size(0);
        std::ofstream out(path);
        out << size.width << " " << size.height << "\n";
        for (int i = 0; i < size.width * size.height; ++i) {
            const Cell cell = page_cell(i);
            const CellColours c = document_colours(0, i);
            const int bg = editor.bright_backgrounds ? cell.attr >> 4 : (cell.attr >> 4) & 7;
            char line[40];
            std::snprintf(line, sizeof line, "%d %06x %06x\n", cell.ch, extended_rgb(c.fg, cell.attr & 15),
                          extended_rgb(c.bg, bg));
            out << line;
        }
    }
    static bool have_oracle() {
        return std::system("command -v ansilove >/dev/null 2>&1") == 0 &&
               std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
    }
    // Cells compared and the lines about those that differ.
    static std::pair<int, std::string> against_ansilove(const std::string& original,
                                                        const std::string& extra) {
        const std::string command = "/usr/bin/python3 " MORVEX_SOURCE_DIR
                                    "/tests/files/ansilove_cell_colours.py '" +
                                    original + "' PAGE.TXT " + extra;
        FILE* pipe = popen(command.c_str(), "r");
        int compared = 0, different = -1;
        if (!pipe || std::fscanf(pipe, "cells %d\ndifferent %d\n", &compared, &different) != 2) {
            if (pipe) pclose(pipe);
            return {0, "no answer from " + command};
        }
        std::string rest;
        for (int c; (c = std::fgetc(pipe)) != EOF;) rest += static_cast<char>(c);
        pclose(pipe);
        return {compared, different == 0 ? "" : std::to_string(different) + " differ:\n" + rest};
    }
};

// A fixture of PabloDraw's 24-bit colours in every way ansilove reads them, over
// half blocks and text; loaded, each cell shows the colours ansilove draws. (ansilove
// reads no sequence longer than 14 bytes, which these never are.)
std::string true_colour_fixture() {
    std::string art;
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 40; ++col) {
            const int r = col * 6, g = row * 40 + 15, b = 255 - col * 5;
            art += "\x1b[1;" + std::to_string(r) + ";" + std::to_string(g) + ";" + std::to_string(b) + "t";
            art +=
                "\x1b[0;" + std::to_string(b) + ";" + std::to_string(r / 2) + ";" + std::to_string(g) + "t";
            art += col % 3 ? "\xdc" : "%";
        }
        art += "\r\n";
    }
    art += "\x1b[1;200;100;50tA\x1b[1mB\x1b[0;9;9;9t\x1b[5mC\x1b[33mD\x1b[0;10;20;30tE\x1b[44mF\x1b[0mG";
    art += "\x1b[1;0;0;12tH\x1b[0;0;0;5tI\x1b[1;0;0;0tJ\x1b[1;;200;300;9tK\x1b[0;1;2;3t\x1b[7mL\x1b[27mM\r\n";
    return art;
}

TEST_F(ArtColoursLoadTest, ColourArtShowsWhatAnsiloveDraws) {
    if (!have_oracle()) GTEST_SKIP() << "ansilove or python3-pil is not installed";
    const struct {
        const char* name;
        std::string bytes;  // empty: a file of tests/files/art
        bool canvas;
        const char* drawn;  // how ansilove is given the original
    } cases[] = {
        {"TRUE.ANS", true_colour_fixture(), false, ""},
        // With bright backgrounds, blink brightens the palette's background and drops t's.
        {"ICE.ANS",
         "\x1b[0;200;10;10tA\x1b[5mB\x1b[0;10;200;10tC\x1b[44mD\x1b[0;0;0;12tE\x1b[0;0;0;200tF\r\n" +
             ansi_sauce(80, sauce_flag_ice),
         false, "--ice"},
        {"mkrueger_icy_tools__crates_icy_engine_benches_data_xb_uncompressed_AK-TORCH.xb", "", true, ""},
        // 38;2 and 48;2, which ansilove draws once they are written as t.
        {"PhMajerus_ANSI-art__TestPattern_24-bit.ans", "", true, "--as-t"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string source = std::string(MORVEX_SOURCE_DIR "/tests/files/art/") + c.name;
        if (c.bytes.empty())
            std::filesystem::copy_file(source, c.name);
        else
            write_file(c.name, c.bytes);
        load(c.name);
        EXPECT_EQ(document_page_size(0).canvas, c.canvas);
        dump_page("PAGE.TXT");
        const auto [compared, differences] = against_ansilove(c.name, c.drawn);
        EXPECT_GT(compared, 0);
        EXPECT_EQ(differences, "");
    }
}

// A load puts the art's colours on the page, on a page of the text mode and on a
// canvas, and its palette with the page; the next file's load takes both away, and a
// load that fails leaves them.
TEST_F(ArtColoursLoadTest, ALoadPutsTheColoursOnThePage) {
    const ExtendedColour orange = colour_rgb(0xDF6900);
    const struct {
        const char* name;
        std::string bytes;
        bool canvas;
        int index;  // a cell with colours; the one before it has none
        CellColours colours;
        bool palette;
    } cases[] = {
        {"PAGE.ANS", "A\x1b[38;5;196mB", false, 1, {colour_256(196), none}, false},
        {"TALL.ANS",
         std::string(28, '\n') + "A\x1b[48;2;1;2;3mB",
         true,
         28 * 80 + 1,
         {none, colour_rgb(0x010203)},
         false},
        {"WIDE.ANS",
         std::string(190, 'x') + "\x1b[38;5;22mB" + ansi_sauce(100),
         true,
         190,
         {colour_256(22), none},
         false},
        {"OWN.XB",
         xbin_header(2, 1, 0x09) + orange_palette() + "a\x07" + "b\x04",
         false,
         1,
         {orange, none},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.name, c.bytes);
        load(c.name);
        ASSERT_EQ(document_page_size(0).canvas, c.canvas);
        EXPECT_TRUE(document_colours(0, c.index - 1).empty());
        EXPECT_EQ(document_colours(0, c.index), c.colours);
        EXPECT_EQ(document_page_colours(0).count(), 1u);
        EXPECT_EQ(document_page_palette(0).present, c.palette);
    }
    // A file that cannot be read changes nothing.
    write_file("BAD.XB", xbin_header(0, 0, 0));
    console->keys("Space");
    load("BAD.XB");
    EXPECT_EQ(document_colours(0, 1), (CellColours{orange, none}));
    EXPECT_TRUE(document_page_palette(0).present);
    // A page of MORVEX's own layout has neither.
    write_file("PLAIN.SCN", std::string(4000, '\x07'));
    load("PLAIN.SCN");
    EXPECT_EQ(page_record(0).file_format, format_normal);
    EXPECT_TRUE(document_page_colours(0).empty());
    EXPECT_FALSE(document_page_palette(0).present);
}

}  // namespace
