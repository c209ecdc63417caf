// The entry fields and the error box. The fields echo at the top window's text
// cursor and know only Enter and Backspace; the error box is how every failure
// reaches the user.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.hpp"
#include "console/keys.hpp"
#include "model/state.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

// One step left, onto the last column of the row above at column 0; a step off the
// top of the window stops at (0, 0).
void step_back() {
    if (window_stack.top < 0) return;
    const Window& w = window_stack.windows[window_stack.top];
    int col = w.cursor_col - 1, row = w.cursor_row;
    if (col == -1) {
        col = w.width - 1;
        if (--row == -1) col = row = 0;
    }
    window_gotoxy(col, row);
}

// The keys of a field from its `i`th character on; returns the key that ended it,
// Enter or (with `escape_ends`) Escape. The entry field takes every code but line
// feed, Escape included; a field that Escape ends takes only printable characters.
int read_field(int max_len, char* buffer, int i, bool escape_ends) {
    for (;;) {
        // An extended key is read whole and dropped, so neither half reaches a field.
        const int c = console_read_character();
        if (c == key::enter || (escape_ends && c == key::escape)) {
            buffer[i] = 0;
            return c;
        }
        if (c == key::backspace) {
            if (i == 0) continue;
            --i;
            step_back();
            window_putc(' ');
            step_back();
        } else if (i < max_len && (escape_ends ? c >= ' ' : c != key::line_feed)) {
            window_putc(c);
            buffer[i++] = static_cast<char>(c);
        }
    }
}

constexpr int error_box_width = 40;
constexpr int error_box_indent = 2;

// The message as the error box's rows take it: where a word would run past the edge,
// the blank before it becomes a line end and the indent, so that no word is cut in
// two. A word too long for any row is still cut at the edge, as the window cuts text.
std::string wrap_words(std::string_view message) {
    std::string text;
    int column = error_box_indent;
    for (size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == ' ') {
            const size_t end = std::min(message.find_first_of(" \n", i + 1), message.size());
            const int word = static_cast<int>(end - i - 1);
            if (column + 1 + word > error_box_width && error_box_indent + word <= error_box_width) {
                text += '\n' + std::string(error_box_indent, ' ');
                column = error_box_indent;
                continue;
            }
        }
        text += c;
        column = c == '\n' ? 0 : (column + 1) % error_box_width;
    }
    return text;
}

}  // namespace

void input_line(int max_len, char* buffer) { read_field(max_len, buffer, 0, false); }

bool input_edit_line(int max_len, char* buffer) {
    int i = 0;
    for (; buffer[i] != 0 && i < max_len; ++i) window_putc(static_cast<uint8_t>(buffer[i]));
    return read_field(max_len, buffer, i, true) == key::enter;
}

// Leading blanks, an optional sign and decimal digits; the value keeps its low 16 bits.
void input_number(int16_t* result) {
    char text[256];
    input_line(255, text);
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    uint32_t value = 0;  // unsigned, so a long number wraps instead of overflowing
    for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + static_cast<uint32_t>(*p - '0');
    if (negative) value = 0u - value;
    *result = static_cast<int16_t>(static_cast<uint16_t>(value));
}

void error_box(const char* message) {
    open_window(20, 10, error_box_width, 4, ui_colour(UiSlot::error_box), framed_window, nullptr);
    window_printf("\n  MORVEX error:\n  %s", wrap_words(message).c_str());
    console_sound(50);
    console_delay(500);
    console_nosound();
    console_wait_any_key();
    close_window();
}
