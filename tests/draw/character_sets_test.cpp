// The F-key character sets through the editor's keys: Shift-F1 to Shift-F10 and Alt-1
// to Alt-0 plot a glyph of the set in use as Space does, Alt-, and Alt-. step through
// the sets, and the settings file replaces and adds sets.
#include "draw/character_sets.hpp"

#include "../support.hpp"
#include "console/cp437.hpp"
#include "draw/clipboard.hpp"
#include "model/history.hpp"
#include "model/settings.hpp"
#include "model/state.hpp"

namespace {

class CharacterSetsTest : public MorvexTest {
protected:
    void TearDown() override { settings() = Settings{}; }
    void press(const char* keys) {
        console->keys(keys);
        run_editor();
    }
};

TEST_F(CharacterSetsTest, ShiftFKeysAndAltDigitsPlotTheGlyphsOfTheSetInUse) {
    editor.colour = 0x1E;
    press("Shift-F1 Right Shift-F10 Right Alt-4 Right Alt-0");
    for (const auto& [x, ch] : {std::pair{40, 0xB0}, {41, 0xFA}, {42, 0xDB}, {43, 0xFA}}) {
        EXPECT_EQ(page_cell(x, 12).ch, ch) << x;
        EXPECT_EQ(page_cell(x, 12).attr, 0x1E) << x;
    }
    EXPECT_EQ(editor.symbol, ' ') << "the current symbol stays";
    EXPECT_EQ(editor.cursor_x, 43) << "a plot does not move the cursor";
}

TEST_F(CharacterSetsTest, AltCommaAndPeriodStepThroughTheSetsRoundTheEnds) {
    press("Alt-. Shift-F1 Right Alt-, Alt-, Shift-F1");
    EXPECT_EQ(page_cell(40, 12).ch, 1) << "set 7 begins with the face";
    EXPECT_EQ(page_cell(41, 12).ch, 0xC5) << "set 5 has the crossings";
    const int last = static_cast<int>(character_sets().size()) - 1;
    character_set_choose(0);
    press("Alt-,");
    EXPECT_EQ(character_set_index(), last);
    press("Alt-.");
    EXPECT_EQ(character_set_index(), 0);
    EXPECT_EQ(character_set_glyphs()[0], 0xDA);
}

// The glyph takes the place of the symbol and nothing else: in every drawing mode a
// Shift-F key leaves the page as Space leaves it with that glyph as the symbol.
TEST_F(CharacterSetsTest, EveryDrawingModeAppliesAsToSpace) {
    struct Case {
        const char* name;
        void (*mode)();
        const char* before;  // keys that set the scene
    };
    const Case cases[] = {
        {"colours only", [] { editor.paint_flag = PaintFlag::colours; }, ""},
        {"symbols only", [] { editor.paint_flag = PaintFlag::symbols; }, ""},
        {"erase", [] {}, "F7"},
        {"half blocks",
         [] {
             set_half_block_geometry(1);
             editor.half_block_mode = 1;
         },
         "Down"},
        {"line drawing after a trail", [] { editor.line_draw_mode = 2; }, "F6 Right Right F6"},
        {"page copy", [] { editor.copy_page = 1; }, ""},
    };
    const auto fixture = [](int i) { return Cell{static_cast<uint8_t>('a' + i % 26), 0x4F}; };
    const auto draw = [&](const Case& c, const char* key) {
        reset_program_state();
        console = &install_scripted_console();
        for (int i = 0; i < 2000; ++i) fixture_cell(i) = fixture(i);
        rebuild_line_draw_map();
        display_memory.page(1)[12 * 80 + 40] = Cell{'#', 0x2A};
        history_start();
        editor.colour = 0x1E;
        if (std::string_view(key) == "Space") editor.symbol = 0xB1;
        c.mode();
        press(c.before);
        press(key);
        return std::vector<Cell>(&page_cell(0), &page_cell(0) + 2000);
    };
    const auto same = [](const Cell& a, const Cell& b) { return a.ch == b.ch && a.attr == b.attr; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto by_space = draw(c, "Space");
        EXPECT_FALSE(same(by_space[12 * 80 + 40], fixture(12 * 80 + 40))) << "the case draws";
        const auto by_f_key = draw(c, "Shift-F2");
        for (int i = 0; i < 2000; ++i) EXPECT_TRUE(same(by_f_key[i], by_space[i])) << "cell " << i;
    }
    press("Ctrl-Z");
    EXPECT_TRUE(same(page_cell(40, 12), fixture(12 * 80 + 40))) << "undo takes the plot back";
}

TEST_F(CharacterSetsTest, TheSettingsFileReplacesAndAddsSets) {
    settings_parse("character_set = 6 ABCDEFGHIJ\ncharacter_set = 99 0123456789\n", settings(), nullptr, "");
    ASSERT_EQ(character_sets().size(), 17u);
    press("Shift-F2 Alt-. Alt-. Alt-. Alt-. Alt-. Alt-. Alt-. Alt-. Alt-. Alt-. Alt-. Right Shift-F2");
    EXPECT_EQ(page_cell(40, 12).ch, 'B');
    EXPECT_EQ(page_cell(41, 12).ch, '1');
    EXPECT_EQ(character_set_index(), 16);
}

// Keys the editor gives no meaning with their modifiers do nothing; Shift with a
// cursor key moves as the key does; a paste floats, it is not typed.
TEST_F(CharacterSetsTest, OtherModifiedKeysAndPastesTypeNothing) {
    console->keys("Ctrl-Left Alt-x Ctrl-Up");
    console->paste("x*q");
    console->keys("Shift-Left Shift-Down");
    run_editor();
    EXPECT_EQ(editor.cursor_x, 39);
    EXPECT_EQ(editor.cursor_y, 13);
    EXPECT_EQ(page_cell(40, 12).ch, ' ') << "no '*' fill, no typing";
    EXPECT_TRUE(clipboard_floating());
    EXPECT_EQ(clipboard().columns, 3);
}

}  // namespace
