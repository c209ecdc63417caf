// Any bytes as a bracketed paste: read as art onto the clipboard, flipped and turned
// both ways, stamped on the page and offered back as text. A clipboard stays within
// a page's width and the art's rows, every turn undoes itself, and a stamp writes
// only the page.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/reset.hpp"
#include "console/scripted_console.hpp"
#include "draw/clipboard.hpp"
#include "draw/clipboard_text.hpp"
#include "files/formats.hpp"
#include "model/state.hpp"

namespace {

bool same(const Clipboard& a, const Clipboard& b) {
    if (a.columns != b.columns || a.rows != b.rows || a.codes != b.codes) return false;
    for (size_t i = 0; i < a.cells.size(); ++i)
        if (a.cells[i].ch != b.cells[i].ch || a.cells[i].attr != b.cells[i].attr) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_program_state();
    install_scripted_console();
    const std::string_view pasted(reinterpret_cast<const char*>(data), size);
    auto clip = clipboard_text_read(pasted);
    if (!clip) return 0;
    if (clip->columns < 1 || clip->columns > art_max_columns || clip->rows < 1 || clip->rows > art_max_rows ||
        clip->cells.size() != static_cast<size_t>(clip->columns) * clip->rows ||
        clip->codes.size() != clip->cells.size())
        std::abort();
    clipboard_set(*clip);
    for (ClipboardTurn turn :
         {ClipboardTurn::flip_horizontal, ClipboardTurn::flip_vertical, ClipboardTurn::rotate_half}) {
        clipboard_turn(turn);
        clipboard_turn(turn);
        if (!same(clipboard(), *clip)) std::abort();
    }
    // The last byte places the stamp and chooses its transparency.
    const uint8_t where = data[size - 1];
    editor.cursor_x = static_cast<int16_t>(where % 80);
    editor.cursor_y = static_cast<int16_t>(where % 25);
    if (where & 1) clipboard_toggle_transparent();
    clipboard_float();
    clipboard_stamp();
    if (clipboard_floating()) std::abort();
    (void)clipboard_text(clipboard());
    return 0;
}
