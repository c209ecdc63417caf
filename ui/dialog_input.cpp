// Dialog input: keys and the clicks that choose entries or leave a dialog.
#include "ui/dialog_input.hpp"

#include "console/console.hpp"
#include "ui/window.hpp"
#include "view/read_key.hpp"

// Loops on console_read_event until an event yields a result: a key returns at once through
// key_code_of, while a left press is sorted by where window_spot places it.
DialogInput read_dialog_input() {
    for (;;) {
        const InputEvent event = console_read_event();
        if (event.kind == InputEvent::Kind::key) return {DialogInput::Kind::key, key_code_of(event.key)};
        const MouseEvent& mouse = event.mouse;
        if (event.kind != InputEvent::Kind::mouse || mouse.action != MouseAction::press ||
            mouse.button != MouseButton::left)
            continue;
        // A press on the frame matches neither return below, so the loop reads on and the dialog
        // stays open.
        const WindowSpot spot = window_spot(mouse.column, mouse.row);
        if (spot.part == WindowPart::interior) return {DialogInput::Kind::click, 0, spot.col, spot.row};
        if (spot.part == WindowPart::outside) return {DialogInput::Kind::outside};
    }
}
