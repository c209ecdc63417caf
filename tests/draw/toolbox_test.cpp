/*
 * Drives the symbol toolbox, the palette slot editor and palette loading and saving with scripted
 * keys, then checks the recorded frames, the editor fields and the files on disk. Keys are queued
 * before the code under test starts, and it consumes them while the console records what is shown.
 * Loops over cases reset the program state and install a new console, so frames and unread keys do
 * not carry over. A window stack top of -1 shows that the windows were closed again.
 */
#include "draw/toolbox.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "../files/file_test_support.hpp"
#include "app/disk_error.hpp"
#include "app/main_loop.hpp"
#include "platform/file_layer.hpp"
#include "ui/window.hpp"

namespace {

// Palette files are written in a temporary directory.
class ToolboxTest : public FileTest {
protected:
    // Interior row r of the toolbox window (at x 2, y 3) in a frame, blanks trimmed.
    static std::string toolbox_row(const Frame& f, int r) {
        // For an all-blank row the search returns npos, and npos + 1 is 0, so the whole text is
        // erased.
        std::string text = f.row_text(3 + r).substr(2, 76);
        return text.erase(text.find_last_not_of(' ') + 1);
    }
    // The palette cell of a slot in a frame.
    static Cell slot_cell(const Frame& f, int slot) {
        return f.at(2 + 25 + 16 * (slot / 12), 3 + 1 + slot % 12);
    }
};

TEST_F(ToolboxTest, WindowLaysOutEveryEntry) {
    editor.current_page = 3;
    console->keys("Esc");
    run([] { symbol_toolbox(); });
    const Frame& f = console->frames.back();
    EXPECT_NE(f.row_text(2).find(" MORVEX Symbol toolbox "), std::string::npos);
    // Codes of 128 and above show as '?'.
    const std::vector<std::string> want = {
        "  Select symbol:      0.'?'           C.'?'           O.'?'",
        "                      1.'?'           D.'?'           P.'?'",
        "                      2.'?'           E.'\\'           Q.'\x06'",
        "                      3.'?'           F.'/'           R.'?'",
        "                      4.'\x14'           G.'<'           S.'?'",
        "                      5.'#'           H.'>'           T.'?'",
        "                      6.'X'           I.'['           U.'\x13'",
        "                      7.'\x02'           J.']'           V.'O'",
        "                      8.'\x03'           K.'?'           W.'\x0f'",
        "                      9.'\x04'           L.'^'           X.'*'",
        "                      A.'?'           M.'?'           Y.'+'",
        "                      B.'|'           N.'?'           Z. Change",
        "  Line drawing:      F1.'?'          F2.'?'          F3.'?'",
        "                     F4.'?'          F5. Off         F6. Erase",
        "  Page select:        #. Page 0      *. Page 1      /. Page 2",
        "  Half block:         ~. ?            |. ?            \\. Off",
        "  Palette filer:      +. Save         -. Load       ESC.Exit",
    };
    for (int r = 1; r <= 17; ++r) {
        std::string row = toolbox_row(f, r);
        // row_text shows control codes as '?'; compare them by the page's bytes instead.
        std::string expect = want[r - 1];
        for (char& c : expect)
            if (c > 0 && c < 32) c = '?';
        EXPECT_EQ(row, expect) << "row " << r;
    }
    // The text comparison sees only '?' here, so the glyphs of F1, F3 and the two half-block
    // entries are checked by their codes.
    EXPECT_EQ(f.at(2 + 25, 3 + 13).ch, 0xC5);
    EXPECT_EQ(f.at(2 + 57, 3 + 13).ch, 0xD8);
    EXPECT_EQ(f.at(2 + 25, 3 + 16).ch, 0xDC);
    EXPECT_EQ(f.at(2 + 41, 3 + 16).ch, 0xDD);
}

TEST_F(ToolboxTest, PaletteCellsFollowThePaintFlag) {
    // The palette previews what a slot would paint. With symbols only, the slot's own colour gives
    // way to 17h; with colours only, '*' stands in for its symbol.
    struct Case {
        PaintFlag paint;
        int slot;
        Cell want;
    } cases[] = {
        {PaintFlag::off, 34, {'+', 0x0F}},     {PaintFlag::off, 20, {0xFE, 0x8F}},
        {PaintFlag::symbols, 34, {'+', 0x17}}, {PaintFlag::symbols, 20, {0xFE, 0x17}},
        {PaintFlag::colours, 34, {'*', 0x0F}}, {PaintFlag::colours, 20, {'*', 0x8F}},
    };
    for (auto c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        editor.paint_flag = c.paint;
        console->keys("Esc");
        run([] { symbol_toolbox(); });
        const Cell got = slot_cell(console->frames.back(), c.slot);
        EXPECT_EQ(got.ch, c.want.ch) << "paint " << c.paint << " slot " << c.slot;
        EXPECT_EQ(got.attr, c.want.attr) << "paint " << c.paint << " slot " << c.slot;
    }
}

TEST_F(ToolboxTest, ChoicesSetTheDrawingState) {
    // Line style 2 and copy page 1 are set before each case, so these values in the last two
    // columns mean that the entry leaves them alone. Likewise 20h and 07h are the symbol and
    // colour in force before a choice.
    struct Case {
        const char* keys;
        PaintFlag paint;
        uint8_t symbol, colour, line_draw_mode;
        int8_t copy_page;
    } cases[] = {
        {"5", PaintFlag::off, 0x23, 0x03, 2, 1},      // a slot keeps line style and copy page
        {"k", PaintFlag::off, 0xFE, 0x8F, 2, 1},      // lower-case letters choose too
        {"K", PaintFlag::colours, 0x20, 0x8F, 2, 1},  // colour only
        {"K", PaintFlag::symbols, 0xFE, 0x07, 2, 1},  // symbol only
        {"F1", PaintFlag::off, 0x20, 0x07, 1, 1},     // a line style keeps the copy page
        {"F4", PaintFlag::off, 0x20, 0x07, 4, 1},
        {"F5", PaintFlag::off, 0x20, 0x07, 0, 1},
        {"F6", PaintFlag::off, 0x20, 0x07, 5, 1},
        {"<", PaintFlag::off, 0x20, 0x07, 2, 1},
        {"#", PaintFlag::off, 0x20, 0x07, 2, 0},  // on page 3: pages 0, 1, 2
        {"*", PaintFlag::off, 0x20, 0x07, 2, 1},
        {"/", PaintFlag::off, 0x20, 0x07, 2, 2},
        {"\\", PaintFlag::off, 0x20, 0x07, 2, 1},
        {"Esc", PaintFlag::off, 0x20, 0x07, 2, 1},
        {"Up Left Enter", PaintFlag::off, 0x20, 0x07, 2, 1},  // the ESC entry
    };
    for (auto c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        editor.current_page = 3;
        editor.line_draw_mode = 2;
        editor.copy_page = 1;
        editor.paint_flag = c.paint;
        // Starting in mode 1, with the 50 plot rows that belong to it, makes it visible whether an
        // entry ends half-block drawing.
        editor.half_block_mode = editor.seen_half_block_mode = 1;
        editor.plot_rows = 50;
        console->keys(c.keys);
        run([] { symbol_toolbox(); });
        // The two ways out without a choice must keep mode 1; the other entries, even a line style
        // or a copy page, switch half blocks off. The keys are compared as std::string because
        // comparing the pointers would not compare the text.
        const bool nothing = std::string(c.keys) == "Esc" || std::string(c.keys) == "Up Left Enter";
        EXPECT_EQ(editor.symbol, c.symbol) << c.keys;
        EXPECT_EQ(editor.colour, c.colour) << c.keys;
        EXPECT_EQ(editor.line_draw_mode, c.line_draw_mode) << c.keys;
        EXPECT_EQ(editor.copy_page, c.copy_page) << c.keys;
        EXPECT_EQ(editor.half_block_mode, nothing ? 1 : 0) << c.keys;
        EXPECT_EQ(window_stack.top, -1) << c.keys;
    }
}

TEST_F(ToolboxTest, HalfBlockModesDoubleCursorAndAnchorsAndTheMainLoopHalvesThem) {
    editor.copy_page = 2;
    editor.line_draw_mode = 1;
    editor.cursor_x = 7;
    editor.cursor_y = 5;
    // The second anchor starts on the cursor's cell, (7, 5), so both must be converted alike. Copy
    // page and line style are set beforehand to show that choosing a half-block mode clears them.
    area_operation = AreaOperation{'b', 1, 2, 1, {}, {7, 5, 'q', 0x07}, 0};
    console->keys("t |");
    // Here 't' opens the toolbox from the main loop and '|' chooses mode 2. Later runs continue
    // from the state this one leaves, so their order matters.
    run_editor();
    EXPECT_EQ(editor.half_block_mode, 2);
    EXPECT_EQ(editor.copy_page, -1);
    EXPECT_EQ(editor.line_draw_mode, 0);
    EXPECT_EQ(editor.plot_columns, 160);
    EXPECT_EQ(editor.cursor_x, 14);
    EXPECT_EQ(area_operation.second_anchor.x, 14);
    EXPECT_EQ(console->last_frame().at(7, 5).ch, 'X');  // the marker stays on its cell

    // From left-right to top-bottom halves: x halves, y doubles.
    console->keys("t ~");
    run_editor();
    EXPECT_EQ(editor.half_block_mode, 1);
    EXPECT_EQ(editor.plot_rows, 50);
    EXPECT_EQ(editor.plot_columns, 80);
    EXPECT_EQ(editor.cursor_x, 7);
    EXPECT_EQ(editor.cursor_y, 10);
    EXPECT_EQ(area_operation.second_anchor.x, 7);
    EXPECT_EQ(area_operation.second_anchor.y, 10);

    // Choosing the mode already in force doubles nothing.
    console->keys("t ~");
    run_editor();
    EXPECT_EQ(editor.cursor_y, 10);
    EXPECT_EQ(area_operation.second_anchor.y, 10);

    // Switching off halves y from 10 to 5, which brings cursor and anchor back to the cell they
    // started on.
    console->keys("t \\");
    run_editor();
    EXPECT_EQ(editor.half_block_mode, 0);
    EXPECT_EQ(editor.plot_rows, 25);
    EXPECT_EQ(editor.cursor_y, 5);
    EXPECT_EQ(area_operation.second_anchor.y, 5);
    EXPECT_EQ(console->last_frame().at(7, 5).ch, 'X');
}

TEST_F(ToolboxTest, ChangeSlotAsksWhatThePaintFlagPaints) {
    // Slot A has index 10, after the digits. Paint off asks for symbol and colour, symbols for the
    // symbol only, colours for the colour only, and the part not asked for keeps its old value,
    // 01h or F0h. The empty queue check shows that no scripted key was left unread.
    struct Case {
        PaintFlag paint;
        const char* keys;
        uint8_t symbol, colour;
    } cases[] = {
        {PaintFlag::off, "z Esc Z a Q B Esc", 'Q', 0x11},  // 'z', Escape and 'Z' are not slots
        {PaintFlag::symbols, "A Q", 'Q', 0x01},
        {PaintFlag::colours, "A B Esc", 0xF0, 0x11},
    };
    for (auto c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        editor.paint_flag = c.paint;
        console->keys(c.keys);
        run([] { change_palette_slot(); });
        EXPECT_TRUE(console->queue.empty()) << c.keys;
        EXPECT_EQ(editor.toolbox_symbols[10], c.symbol) << c.keys;
        EXPECT_EQ(editor.toolbox_colours[10], c.colour) << c.keys;
        EXPECT_EQ(window_stack.top, -1) << c.keys;
    }
}

TEST_F(ToolboxTest, PaletteRoundTripIs70Bytes) {
    const auto symbols = editor.toolbox_symbols;
    const auto colours = editor.toolbox_colours;
    // Save, change slot 0, load: the redrawn window shows the loaded palette again.
    console->keys("+ Enter Z 0 Q Esc - Enter Esc");
    run([] { symbol_toolbox(); });
    const std::string file = read_file("MORVEX.BIT");
    ASSERT_EQ(file.size(), 70u);
    // Each slot takes two bytes, symbol then colour, so 35 slots make 70 bytes.
    for (int i = 0; i < 35; ++i) {
        EXPECT_EQ(static_cast<uint8_t>(file[2 * i]), symbols[i]) << i;
        EXPECT_EQ(static_cast<uint8_t>(file[2 * i + 1]), colours[i]) << i;
    }
    EXPECT_EQ(editor.toolbox_symbols, symbols);
    EXPECT_EQ(editor.toolbox_colours, colours);
    // Without this check the test would also pass if the change had never happened, since the load
    // puts the old values back.
    EXPECT_TRUE(std::any_of(console->frames.begin(), console->frames.end(),
                            [](const Frame& f) { return slot_cell(f, 0).ch == 'Q'; }));
    EXPECT_EQ(slot_cell(console->frames.back(), 0).ch, 0xDB);
    EXPECT_EQ(window_stack.top, -1);
}

TEST_F(ToolboxTest, ShortOrMissingPaletteFiles) {
    write_file("SHORT.PAL", "ab");
    editor.aux_file_name = "SHORT.PAL";
    console->keys("Enter");
    run([] { load_palette(); });
    // Two bytes fill slot 0 only; the slots the file does not reach are set to FFh.
    EXPECT_EQ(editor.toolbox_symbols[0], 'a');
    EXPECT_EQ(editor.toolbox_colours[0], 'b');
    EXPECT_EQ(editor.toolbox_symbols[1], 0xFF);
    EXPECT_EQ(editor.toolbox_colours[34], 0xFF);

    // The palette from the short file is the reference for both failures below, which must leave
    // it in place.
    const auto symbols = editor.toolbox_symbols;
    editor.aux_file_name = "NONE.PAL";
    console->keys("Enter x");
    run([] { load_palette(); });
    EXPECT_NE(console->last_frame().row_text(12).find("No such file or directory"), std::string::npos);
    EXPECT_EQ(editor.toolbox_symbols, symbols);

    // A read that fails (answered with Abort) reports the error and keeps every slot.
    write_file("FULL.PAL", std::string(70, 'z'));
    editor.aux_file_name = "FULL.PAL";
    file_set_device_error_handler(disk_error_handler);
    file_inject_fault(FileOp::read, EIO, 10);
    // Enter accepts the name, 'a' answers the device error with Abort, and 'x' dismisses the
    // message. No 'z' from the file may reach a slot.
    console->keys("Enter a x");
    run([] { load_palette(); });
    EXPECT_NE(console->last_frame().row_text(12).find("Input/output error"), std::string::npos);
    EXPECT_EQ(editor.toolbox_symbols, symbols);
    // The handler is global, so it is taken out again before the write failure, which is scripted
    // without an Abort answer.
    file_set_device_error_handler(nullptr);
    // Removed so that the directory listing at the end can expect SHORT.PAL alone.
    std::filesystem::remove("FULL.PAL");

    // A palette that cannot be written reports the error; no file is left behind.
    editor.aux_file_name = "NEW.PAL";
    file_inject_fault(FileOp::write, ENOSPC);
    console->keys("Enter x");
    run([] { save_palette(); });
    EXPECT_NE(console->last_frame().row_text(12).find(std::strerror(ENOSPC)), std::string::npos);
    EXPECT_EQ(list_dir(), (std::vector<std::string>{"SHORT.PAL"}));
}

}  // namespace
