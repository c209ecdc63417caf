// Clicks in the dialogs, through the main loop: a click on a menu entry runs it as its
// letter would, clicks in the colour picker set what its keys set, and a click outside
// the top window is Escape.
#include <string>

#include "../support.hpp"
#include "ui/window.hpp"

namespace {

class DialogClicksTest : public MorvexTest {
protected:
    static bool shows(const Frame& f, const std::string& text) {
        for (int r = 0; r < 25; ++r)
            if (f.row_text(r).find(text) != std::string::npos) return true;
        return false;
    }
};

// The main menu's entries start at screen row 9 ("D."), one a row, from column 24.
// A click outside the submenu goes back to the main menu, and one outside that
// leaves the menus.
TEST_F(DialogClicksTest, AClickOnAMenuEntryOpensItAndOutsideGoesBack) {
    console->keys("Esc Click:30,11 Click:0,0 Click:0,0");  // F. Filing tools
    run_editor();
    const auto& frames = console->frames;
    ASSERT_GE(frames.size(), 4u);
    const Frame& submenu = frames.end()[-3];
    EXPECT_TRUE(shows(submenu, "L. Load file"));
    const Frame& main_menu = frames.end()[-2];
    EXPECT_FALSE(shows(main_menu, "L. Load file"));
    EXPECT_TRUE(shows(main_menu, "User friendly menu system"));
    EXPECT_FALSE(shows(frames.back(), "User friendly menu system"));
    EXPECT_EQ(window_stack.top, -1);
}

// The picker's window starts at (10, 5); foreground k is on row 8 + k from column 10,
// background k on the same row from column 40.
TEST_F(DialogClicksTest, ClicksInTheColourPickerSetWhatItsKeysSet) {
    editor.colour = 0x07;
    console->keys("c 3 C Esc");
    run_editor();
    const uint8_t by_keys = editor.colour;
    ASSERT_EQ(by_keys, 0x23);

    editor.colour = 0x07;
    console->keys("c Click:20,11 Click:50,10 Click:9,12 Click:0,0");  // the third is on the frame
    run_editor();
    EXPECT_EQ(editor.colour, by_keys);
    EXPECT_EQ(window_stack.top, -1);
}

}  // namespace
