// Tests that touch files: each one runs in a fresh temporary directory, which is
// removed afterwards, with small helpers to write, read and list files there.
#pragma once
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support.hpp"
#include "ui/window.hpp"

class FileTest : public MorvexTest {
protected:
    void SetUp() override {
        MorvexTest::SetUp();
        old_dir = std::filesystem::current_path();
        char pattern[] = "/tmp/morvex-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(dir);
    }

    static void write_file(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every entry of the directory, hidden ones included, sorted.
    static std::vector<std::string> list_dir(const std::string& path = ".") {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir, old_dir;
};

// Puts a busy picture on the current page: every character code and attribute turns
// up, attributes change every few cells, and neighbouring cells differ.
inline void draw_test_page() {
    for (int i = 0; i < editor.screen_width * page_rows; ++i)
        fixture_cell(i) = Cell{static_cast<uint8_t>(i * 31 + 7), static_cast<uint8_t>(i / 5 * 37)};
}

// Switches the display and the editor's page geometry to 40 or 80 columns (this
// clears the shown page, so draw afterwards).
inline void use_width(int width) {
    console_set_text_mode(width == 40 ? 1 : 3);
    editor.screen_width = static_cast<uint8_t>(width);
    editor.plot_columns = static_cast<uint16_t>(width);
    editor.text_mode = width == 40 ? 1 : 3;
}

// The characters of interior row `row` of the top window.
inline std::string top_window_row(int row) {
    std::string text;
    for (int col = 0; col < window_stack.windows[window_stack.top].width; ++col)
        text += static_cast<char>(window_cell(col, row).ch);
    return text;
}

// True when some frame shown so far holds `text` on one of its rows.
inline bool some_frame_shows(const ScriptedConsole& console, const std::string& text) {
    for (const auto& frame : console.frames)
        for (int row = 0; row < page_rows; ++row)
            if (frame.row_text(row).find(text) != std::string::npos) return true;
    return false;
}

// 5 March 1993, 9:07:44 local time: a date whose fields all differ in width.
inline std::time_t march_5_1993_at_9_07_44() {
    std::tm when{};
    when.tm_year = 93;
    when.tm_mon = 2;
    when.tm_mday = 5;
    when.tm_hour = 9;
    when.tm_min = 7;
    when.tm_sec = 44;
    when.tm_isdst = -1;
    return std::mktime(&when);
}

inline void set_modification_time(const std::string& name, std::time_t t) {
    const timeval stamp[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimes(name.c_str(), stamp), 0);
}
