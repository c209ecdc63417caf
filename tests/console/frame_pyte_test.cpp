// The page's extended colours as an independent terminal emulator (python3-pyte) shows
// what the frame writer sends for them: the RGB of every cell is the document's, at
// 24 bits exactly and at 256 colours the nearest entry.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "../support.hpp"
#include "console/frame_writer.hpp"

namespace {

class FramePyteTest : public MorvexTest {};

// An xterm-like entry: colours of the 256 by 38;5 and 48;5 (the frame writer's VGA
// colours at that depth are entries past the 16).
TerminalStrings xterm_strings() {
    TerminalStrings t;
    t.clear = "\033[H\033[2J";
    t.attributes_off = "\033[m";
    t.bold = "\033[1m";
    t.blink = "\033[5m";
    t.reverse = "\033[7m";
    for (int vga = 0; vga < 16; ++vga) {
        const std::string n = std::to_string(terminal_colour(vga, ColourDepth::full));
        t.foreground[vga] = "\033[38;5;" + n + "m";
        t.background[vga] = "\033[48;5;" + n + "m";
    }
    t.cursor_left = "\b";
    t.cursor_right = "\033[C";
    t.back_colour_erase = true;
    return t;
}

constexpr const char* pyte_script = R"(
import sys, pyte
screen = pyte.Screen(80, 25)
pyte.ByteStream(screen).feed(open(sys.argv[1], 'rb').read())
for y in range(25):
    row = screen.buffer[y]
    for x in range(80):
        print(row[x].fg, row[x].bg)
)";

std::string hex(uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06x", static_cast<unsigned>(rgb));
    return text;
}

TEST_F(FramePyteTest, PyteShowsTheDocumentsColoursPerCell) {
    if (std::system("/usr/bin/python3 -c 'import pyte' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-pyte is not installed";
    std::ofstream(::testing::TempDir() + "frame_pyte.py") << pyte_script;

    // Every fourth cell has colours of its own: RGB, entries of the 256 high and low.
    std::mt19937 random(9);
    const auto any_colour = [&]() -> ExtendedColour {
        switch (random() % 4) {
            case 0: return colour_none;
            case 1: return colour_256(static_cast<int>(random() % 256));
            default: return colour_rgb(static_cast<uint32_t>(random()));
        }
    };
    for (int i = 0; i < 2000; ++i) {
        const auto attr = static_cast<uint8_t>(random() & 0x7F);
        const CellColours colours = i % 4 == 0 ? CellColours{any_colour(), any_colour()} : CellColours{};
        document_put_cell(i, Cell{0xDB, nearest_attribute(colours, attr, false)}, colours);
    }

    for (const ExtendedDepth depth : {ExtendedDepth::direct, ExtendedDepth::xterm256}) {
        SCOPED_TRACE(depth == ExtendedDepth::direct ? "24 bits" : "256 colours");
        // What the terminal shows of a colour: the side's own, or the attribute's entry.
        const auto shown = [depth](ExtendedColour c, int vga) {
            if (c == colour_none) return xterm256_rgb(vga_to_xterm256(vga));
            if (colour_is_256(c) && (c & 0xFF) >= 16) return xterm256_rgb(static_cast<int>(c & 0xFF));
            const uint32_t rgb = extended_rgb(c, vga);
            return depth == ExtendedDepth::direct ? rgb : xterm256_rgb(nearest_xterm256(rgb));
        };
        ScreenImage image;
        console_compose(image, 80, 25);
        FrameWriter writer(xterm_strings(), ColourDepth::full, depth);
        std::string out;
        writer.frame(out, image, false, 0);
        const std::string sent = ::testing::TempDir() + "frame_pyte.out";
        std::ofstream(sent, std::ios::binary) << out;

        const std::string command = "/usr/bin/python3 " + ::testing::TempDir() + "frame_pyte.py " + sent;
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        int mismatches = 0;
        for (int i = 0; i < 2000; ++i) {
            char fg[16] = "", bg[16] = "";
            ASSERT_EQ(std::fscanf(pipe, "%15s %15s", fg, bg), 2) << "cell " << i;
            const Cell cell = page_cell(i);
            const CellColours colours = document_colours(0, i);
            const std::string want_fg = hex(shown(colours.fg, cell.attr & 15));
            const std::string want_bg = hex(shown(colours.bg, cell.attr >> 4 & 7));
            if ((want_fg != fg || want_bg != bg) && ++mismatches <= 5)
                ADD_FAILURE() << "cell " << i << " shows " << fg << "/" << bg << ", the page has " << want_fg
                              << "/" << want_bg;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(pclose(pipe), 0);
    }
}

}  // namespace
