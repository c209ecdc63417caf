// A saved ANSI colour file shown by an independent terminal emulator (python3-pyte)
// must show the page: every cell but the last, which the layout leaves out.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "file_test_support.hpp"
#include "files/screen_files.hpp"

namespace {

class AnsiInteropTest : public FileTest {};

// The ANSI digit of a PC colour: the PC has blue in bit 0 and red in bit 2, ANSI
// the other way round.
int ansi_digit(int pc_colour) { return (pc_colour & 1) << 2 | (pc_colour & 2) | (pc_colour & 4) >> 2; }

TEST_F(AnsiInteropTest, PyteShowsTheSavedPage) {
    if (std::system("/usr/bin/python3 -c 'import pyte' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-pyte is not installed";
    // Every printable code and every attribute; control codes are left out, since
    // a terminal acts on them (and the file writes some of them as spaces).
    for (int i = 0; i < 2000; ++i) {
        uint8_t ch = static_cast<uint8_t>(0x20 + i % 0xE0);
        if (ch == 0x7F) ch = 0xFE;
        fixture_cell(i) = Cell{ch, static_cast<uint8_t>(i / 3 * 7)};
    }
    page_record(0).file_name = "PAGE.ANS";
    page_record(0).file_format = format_ansi;
    run([] { save_page(); });

    const std::string command =
        "/usr/bin/python3 " MORVEX_SOURCE_DIR "/tests/files/ansi_pyte_screen.py PAGE.ANS";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    int mismatches = 0;
    for (int i = 0; i < 2000; ++i) {
        int code = -1, fg = -2, bg = -2, bold = -1;
        ASSERT_EQ(std::fscanf(pipe, "%d %d %d %d", &code, &fg, &bg, &bold), 4) << "cell " << i;
        if (i == 1999) break;
        const Cell cell = page_cell(i);
        const int want_fg = ansi_digit(cell.attr & 7), want_bg = ansi_digit((cell.attr >> 4) & 7);
        const bool same = code == cell.ch && fg == want_fg && bg == want_bg && bold == ((cell.attr & 8) != 0);
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "cell " << i << ": shows " << code << " fg " << fg << " bg " << bg << " bold "
                          << bold << ", page has " << int(cell.ch) << " attribute " << std::hex
                          << int(cell.attr);
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_EQ(pclose(pipe), 0);
}

}  // namespace
