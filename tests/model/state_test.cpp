#include "model/state.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "../files/file_test_support.hpp"
#include "../support.hpp"
#include "app/main_loop.hpp"
#include "model/settings.hpp"
#include "platform/file_layer.hpp"
#include "ui/window.hpp"

namespace {

// In a private directory: start-up reads the colour file from the current one.
class StateTest : public FileTest {};

TEST_F(StateTest, CodeTableIsTheInverseOfTheGlyphTableOnBoxGlyphs) {
    for (int glyph = 0xB3; glyph <= 0xDA; ++glyph) {
        uint8_t code = line_code_for_glyph[glyph - 0xB3];
        EXPECT_EQ(line_glyph_for_code[code], glyph) << std::hex << glyph;
    }
}

TEST_F(StateTest, SetLineCodeStoresBoxCodesAndZeroForOtherGlyphs) {
    struct Case {
        uint8_t glyph, code;
    } cases[] = {{0xD7, 76}, {0xD8, 44}, {0x20, 0}, {0xDB, 0}, {0xB3, 36}, {0xDA, 10}, {0xB2, 0}, {0xDB, 0}};
    for (auto c : cases) {
        set_line_code(5, c.glyph);
        EXPECT_EQ(line_draw_map[5], c.code) << std::hex << int(c.glyph);
    }
    EXPECT_EQ(line_glyph_for_code[76], 0xD7);
    EXPECT_EQ(line_glyph_for_code[44], 0xD8);
}

// What the program starts with: the records' initial values, and what start_up sets
// up over whatever was there before.
TEST_F(StateTest, InitialValues) {
    const EditorState initial;
    EXPECT_EQ(initial.cursor_x, 40);
    EXPECT_EQ(initial.cursor_y, 12);
    EXPECT_EQ(initial.colour, 0x07);
    EXPECT_EQ(initial.copy_page, -1);
    EXPECT_EQ(initial.paint_flag, PaintFlag::off);
    EXPECT_EQ(initial.toolbox_symbols[34], 0x2B);
    EXPECT_EQ(initial.toolbox_colours[20], 0x8F);

    page_record(3).file_name = "OTHER.SCN";
    editor.aux_file_name = "OTHER.BIT";
    editor.mask = "*.ANS";
    std::fill(restore_buffer.begin(), restore_buffer.end(), 0xEE);
    std::fill(line_draw_map.begin(), line_draw_map.end(), 4);
    run([] { start_up(true); });
    EXPECT_STREQ(page_record(3).file_name.c_str(), "MORVEX.SCN");
    EXPECT_STREQ(editor.aux_file_name.c_str(), "MORVEX.BIT");
    EXPECT_STREQ(editor.mask.c_str(), "*.*");
    ASSERT_EQ(restore_buffer.size(), 4000u);
    for (size_t i = 0; i < restore_buffer.size(); i += 2) {
        ASSERT_EQ(restore_buffer[i], 0x20) << i;  // Restore brings back a blank page
        ASSERT_EQ(restore_buffer[i + 1], 0x07) << i;
    }
    ASSERT_EQ(line_draw_map.size(), 2000u);
    EXPECT_EQ(std::count(line_draw_map.begin(), line_draw_map.end(), 0), 2000);
    for (const Page& page : document_pages()) EXPECT_EQ(page.header.bytes.size(), 2000u);
    EXPECT_EQ(ui_colours[0], 0x70);
    EXPECT_EQ(ui_colours[28], 0x4E);
    EXPECT_EQ(window_stack.top, -1);  // no title window when files are given
    // Page 2 starts at byte 8192 in both widths.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(display_memory.page(2)) - display_memory.bytes(), 8192);
}

// A reset leaves nothing of a page's record behind: a test after one that loaded art
// must not save with its SAUCE record, its cut guard or its header.
TEST_F(StateTest, ResetEmptiesEveryPageRecord) {
    Page& page = page_record(2);
    page.file_name = "ART.ANS";
    page.file_format = format_ansi_art;
    page.header.length = 3;
    page.header.bytes[0] = 'H';
    page.header.security = 1;
    page.sauce.present = true;
    page.sauce.title = "Title";
    page.cut = CutArtFile{"ART.ANS", 30000};
    page.art_rows = 23;
    document_page_saved(2);
    reset_program_state();
    for (int p = 0; p < page_count; ++p) {
        const Page& after = page_record(p);
        SCOPED_TRACE(p);
        EXPECT_STREQ(after.file_name.c_str(), "MORVEX.SCN");
        EXPECT_EQ(after.file_format, format_normal);
        EXPECT_EQ(after.header.length, 0);
        EXPECT_EQ(after.header.security, 0);
        ASSERT_EQ(after.header.bytes.size(), 2000u);
        EXPECT_EQ(after.header.bytes[0], 0);
        EXPECT_EQ(after.sauce, SauceInfo{});
        EXPECT_EQ(after.cut, CutArtFile{});
        EXPECT_EQ(after.art_rows, 0);
        EXPECT_EQ(document_save_count(p), 0u);
    }
    EXPECT_EQ(&current_page_record(), &page_record(0));
}

struct ColourCase {
    const char* name;
    std::string text;
    std::vector<std::pair<int, uint8_t>> expect;  // slot, value
};

TEST_F(StateTest, ColourFileEdgeCases) {
    std::string long_line(300, '1');  // 255 ones, then a second line of 45 ones
    const ColourCase cases[] = {
        {"ten lines", "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", {{0, 1}, {9, 10}, {10, 0x17}}},
        {"empty file", "", {{0, 0x70}, {1, 0x17}}},
        {"empty line", "\n5\n", {{0, 0}, {1, 5}, {2, 0x47}}},
        {"minus one", "-1\n", {{0, 0xFF}}},
        {"300", "300\n", {{0, 0x2C}}},
        {"blanks then letters", "  23abc\n", {{0, 0x17}}},
        {"plus sign", "+112", {{0, 0x70}}},
        {"no digits", "abc\nx\n", {{0, 0}, {1, 0}}},
        {"huge number", "99999999999\n", {{0, 99999999999ull % 256}}},
        {"above 2^32", "4294967553\n", {{0, 1}}},
        {"no final break", "1\n2", {{1, 2}, {2, 0x47}}},
        {"binary", std::string("\x01\xff\x00\x80", 4) + "\n7\n", {{0, 0}, {1, 7}}},
        {"long line", long_line + "\n9\n", {{2, 9}, {3, 0x17}}},
    };
    for (const auto& c : cases) {
        state_reset();
        parse_colour_text(c.text.data(), c.text.size());
        for (auto [slot, value] : c.expect) EXPECT_EQ(ui_colours[slot], value) << c.name << " slot " << slot;
    }
}

TEST_F(StateTest, FortyLinesSetOnlyThirtyNineSlots) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += std::to_string(i) + "\n";
    parse_colour_text(text.data(), text.size());
    EXPECT_EQ(ui_colours[38], 38);
}

class ColourFileTest : public FileTest {};

TEST_F(ColourFileTest, ReadFromTheCurrentDirectoryInAnyCase) {
    load_colour_file();  // no file: the built-in colours stay
    EXPECT_EQ(ui_colours[0], 0x70);
    write_file("morvex.col", "23\n\n-1\n");
    load_colour_file();
    EXPECT_EQ(ui_colours[0], 0x17);
    EXPECT_EQ(ui_colours[1], 0x00);
    EXPECT_EQ(ui_colours[2], 0xFF);
    EXPECT_EQ(ui_colours[3], 0x17);
}

// The settings' colour file is read in MORVEX.COL's place, from wherever it is.
TEST_F(ColourFileTest, TheSettingsColourFileReplacesTheOneHere) {
    write_file("MORVEX.COL", "23\n");
    std::filesystem::create_directories("elsewhere");
    write_file("elsewhere/mine.col", "31\n");
    settings().colour_file = (std::filesystem::current_path() / "elsewhere/mine.col").string();
    load_colour_file();
    settings() = Settings{};
    EXPECT_EQ(ui_colours[0], 31);
}

// A FIFO in the colour file's place is refused at once (it would block the start
// for ever), and a read that fails keeps every built-in colour; start-up names
// either in the error box.
TEST_F(ColourFileTest, AFifoOrAFailedReadChangesNoColour) {
    ASSERT_EQ(mkfifo("MORVEX.COL", 0644), 0);
    EXPECT_EQ(load_colour_file(), file_error_not_regular);
    console->keys("x");
    run([] { start_up(1); });
    EXPECT_TRUE(some_frame_shows(*console, "Not a regular file"));
    EXPECT_EQ(window_stack.top, -1);

    file_set_device_error_handler(nullptr);  // start-up put in the device question
    std::filesystem::remove("MORVEX.COL");
    write_file("MORVEX.COL", "1\n2\n3\n");
    file_inject_fault(FileOp::read, EIO, 2);
    EXPECT_EQ(load_colour_file(), EIO);
    EXPECT_EQ(ui_colours[0], 0x70);
}

TEST_F(ColourFileTest, ReadingStopsWhereTheLastSlotsLineMustHaveEnded) {
    // 39 long lines, then far more than any slot can take. A read fault queued just
    // past the most that 39 lines can fill (256 bytes each) is never reached.
    std::string text;
    for (int i = 0; i < 39; ++i) text += std::string(250, ' ') + std::to_string(100 + i) + "\n";
    text += std::string(20000, '5');
    write_file("MORVEX.COL", text);
    static bool asked;
    asked = false;
    file_set_device_error_handler([](int, bool, const char*) {
        asked = true;
        return DeviceAnswer::abort;
    });
    file_inject_fault(FileOp::read, EIO, 39 * 256);
    load_colour_file();
    EXPECT_FALSE(asked);
    EXPECT_EQ(ui_colours[0], 100);
    EXPECT_EQ(ui_colours[38], 138);
}

}  // namespace
