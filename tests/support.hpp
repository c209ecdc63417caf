// Shared test fixture: every test starts from MORVEX's initial state with a fresh
// scripted console.
#pragma once
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "app/main_loop.hpp"
#include "app/reset.hpp"
#include "console/scripted_console.hpp"
#include "model/document.hpp"
#include "model/state.hpp"

// A page of the document written as a fixture, bypassing the document calls (and so
// the line codes), the way a page looks when it was set up by hand.
inline Cell* fixture_page(int page) { return const_cast<Cell*>(document_page(page)); }
// A cell of the current page written the same way.
inline Cell& fixture_cell(int index) { return fixture_page(editor.current_page)[index]; }
inline Cell& fixture_cell(int x, int y) { return fixture_cell(editor.screen_width * y + x); }

// Test messages name a paint flag as the panels do.
inline std::ostream& operator<<(std::ostream& os, PaintFlag flag) { return os << paint_flag_name(flag); }

class MorvexTest : public ::testing::Test {
protected:
    void SetUp() override {
        reset_program_state();
        console = &install_scripted_console();
    }
    // Runs `body` until it returns or the scripted keys run out.
    template <typename F>
    void run(F&& body) {
        try {
            body();
        } catch (const ScriptEnded&) {
        }
    }
    // Runs passes of the editor's main loop until the keys run out; returns false
    // when a pass ended the program (quitting was confirmed).
    bool run_editor() {
        try {
            while (main_loop_pass()) {
            }
            return false;
        } catch (const ScriptEnded&) {
            return true;
        }
    }
    ScriptedConsole* console = nullptr;
};

// The current page as rows of text: each cell's character as it is for printable
// ASCII, '.' for a space when `dots` is set.
inline std::vector<std::string> page_rows_text(int first_row, int last_row, int first_col, int last_col,
                                               bool dots = false) {
    std::vector<std::string> rows;
    for (int y = first_row; y <= last_row; ++y) {
        std::string row;
        for (int x = first_col; x <= last_col; ++x) {
            uint8_t ch = page_cell(x, y).ch;
            row += (dots && ch == ' ') ? '.' : (ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?');
        }
        rows.push_back(row);
    }
    return rows;
}
