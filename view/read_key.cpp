// read_key. In editor mode the half cell under the cursor is shown inverted and the
// recorded anchors of an area operation as 'X' markers. The view draws them over the
// page while the key is awaited (no polling: the console blocks); the page never
// holds them.
#include "view/read_key.hpp"

#include "console/console.hpp"
#include "model/state.hpp"
#include "view/view.hpp"

namespace {

// Runs `wait` with the editor's cursor and markers shown over the page (mode 1), and
// returns what it read. They are the view's to draw: the page never holds them.
template <typename Wait>
auto with_editor_overlays(int mode, Wait wait) {
    if (mode != 1) return wait();
    view_show_editor_marks(true);
    struct Hide {
        ~Hide() { view_show_editor_marks(false); }
    } hide;
    return wait();
}

}  // namespace

KeyCode key_code_of(PcKey key) {
    return static_cast<KeyCode>(key.ch != 0 ? key.ch : key::extended(key.scan));
}

ModifiedKey modified_key_of(PcKey key) {
    return key_code_of(key) | (static_cast<ModifiedKey>(key.modifiers) << modifier_shift_bits);
}

KeyCode read_key(int mode) {
    return with_editor_overlays(mode, [] {
        const int key = console_bios_read();
        return key_code_of(PcKey{static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8)});
    });
}

InputEvent read_editor_event() {
    return with_editor_overlays(1, [] { return console_read_editor_event(); });
}
