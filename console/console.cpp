// Keyboard, speaker and delay on top of whichever backend is installed. Every read of
// the keyboard takes its input from the one event source here, which also runs the
// idle work and types pastes for the reads that do not take them whole.
#include "console/console.hpp"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <stdexcept>

#include "console/cp437.hpp"
#include "console/keys.hpp"

namespace {
std::unique_ptr<ConsoleBackend> installed;
int pending_scan = -1;         // the second half of an extended key read with console_getch
std::deque<PcKey> typed_keys;  // a paste being typed, ahead of the backend's events

// The F-key group a scan code is in (0 plain, 1 Shift, 2 Ctrl) and its index, or -1.
int function_key_index(uint8_t scan_code, int group) {
    for (int i = 0; i < 12; ++i)
        if (scan::function[group][i] == scan_code) return i;
    return -1;
}

// Whether `reader` takes `event`; what it does not take is dealt with by the caller.
bool takes(EventReader reader, const InputEvent& event) {
    switch (event.kind) {
        case InputEvent::Kind::key: return reader.modified_keys || reaches_pc_reads(event.key);
        case InputEvent::Kind::mouse: return reader.mouse;
        case InputEvent::Kind::paste: return reader.pastes;
        case InputEvent::Kind::resize:
        case InputEvent::Kind::tick: return false;
    }
    return false;
}

// The next event: a typed key of a paste first, then the backend's, which waits no
// longer than the idle work allows.
InputEvent next_event(ConsoleBackend& backend) {
    if (typed_keys.empty()) return backend.wait_event(console_idle_timeout_ms());
    const PcKey key = typed_keys.front();
    typed_keys.pop_front();
    return key;
}

// The event source over `backend`: the first event `reader` takes. A tick runs the
// idle work and a paste is typed; a resize needs nothing (the backend has repainted).
InputEvent next_event_for(ConsoleBackend& backend, EventReader reader) {
    for (;;) {
        InputEvent event = next_event(backend);
        if (takes(reader, event)) return event;
        if (event.kind == InputEvent::Kind::tick) console_run_idle();
        if (event.kind == InputEvent::Kind::paste) console_type_pasted(event.pasted);
    }
}

// The length of the UTF-8 character that `lead` begins, 0 for a byte that begins none.
size_t utf8_length(uint8_t lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xF8 || lead < 0xC0) return 0;
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
}
}  // namespace

PcKey modified_pc_key(PcKey plain, uint8_t modifiers) {
    PcKey key = plain;
    key.modifiers = modifiers;
    const int f = plain.ch == 0 ? function_key_index(plain.scan, 0) : -1;
    if (f < 0) return key;
    // Alt-F1-F10 are 104-113 and Alt-F11/F12 139/140 on the PC.
    constexpr uint8_t alt_function[12] = {104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 139, 140};
    if (modifiers == key_modifier::shift) key.scan = scan::function[1][f];
    if (modifiers == key_modifier::ctrl) key.scan = scan::function[2][f];
    if (modifiers == key_modifier::alt) key.scan = alt_function[f];
    return key;
}

bool reaches_pc_reads(PcKey key) {
    if ((key.modifiers & key_modifier::alt) != 0) return false;
    if ((key.modifiers & key_modifier::ctrl) == 0) return true;
    return key.modifiers == key_modifier::ctrl && key.ch == 0 && function_key_index(key.scan, 2) >= 0;
}

void console_type_pasted(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[i]);
        const size_t length = utf8_length(lead);
        if (length == 0 || i + length > bytes.size()) {
            ++i;
            continue;
        }
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool whole = true;
        for (size_t k = 1; k < length && whole; ++k) {
            const auto c = static_cast<uint8_t>(bytes[i + k]);
            whole = (c & 0xC0) == 0x80;
            code = (code << 6) | (c & 0x3F);
        }
        if (!whole) {
            ++i;
            continue;
        }
        i += length;
        // As typed: DEL is Backspace, and a character CP437 lacks is left out.
        if (code == 127) code = 8;
        const int cp437 =
            code < 128 ? static_cast<int>(code) : cp437_from_unicode(static_cast<char32_t>(code));
        if (code == 0)
            typed_keys.push_back(PcKey{0, scan::ctrl_at});
        else if (cp437 > 0)
            typed_keys.push_back(PcKey{static_cast<uint8_t>(cp437), 0});
    }
}

void console_install(std::unique_ptr<ConsoleBackend> backend) {
    installed = std::move(backend);
    pending_scan = -1;
    typed_keys.clear();
}

ConsoleBackend& console_backend() {
    if (!installed) throw std::logic_error("no console backend installed");
    return *installed;
}

PcKey ConsoleBackend::wait_key() { return next_event_for(*this, pc_key_reader).key; }

InputEvent console_next_event(EventReader reader) { return next_event_for(console_backend(), reader); }

InputEvent console_read_event() {
    // A scan code left over from a plain read is dropped, as the BIOS read drops it.
    pending_scan = -1;
    return console_next_event(dialog_reader);
}

InputEvent console_read_editor_event() {
    pending_scan = -1;
    // What a dialog left of a paste it was typing (its Enter closed the dialog, or a
    // "press any key" took one key of it) is not typed into the editor.
    typed_keys.clear();
    return console_next_event(editor_reader);
}

int console_getch() {
    if (pending_scan >= 0) {
        int scan = pending_scan;
        pending_scan = -1;
        return scan;
    }
    PcKey key = console_backend().wait_key();
    if (key.ch == 0) pending_scan = key.scan;
    return key.ch;
}

int console_read_character() {
    for (;;) {
        int c = console_getch();
        if (c != 0) return c;
        console_getch();  // the scan code of an extended key
    }
}

void console_wait_any_key() {
    if (console_getch() == 0) console_getch();
}

int console_bios_read() {
    // A scan code left over from a plain read that only wanted one character (an
    // arrow pressed at "press any key") is dropped: the BIOS read takes the next key.
    pending_scan = -1;
    PcKey key = console_backend().wait_key();
    return key.scan * 256 + key.ch;
}

void console_sound(int hz) {
    if (hz > 18) console_backend().bell(hz);
}

void console_nosound() {}

void console_delay(int ms) { console_backend().sleep_ms(ms); }

void console_keyboard_reset() {
    pending_scan = -1;
    typed_keys.clear();
}

void console_fatal_exit(const char* message, int status) {
    if (installed) installed->stop();
    std::fputs(message, stderr);
    std::exit(status);
}

namespace {
void (*idle_work)() = nullptr;
int idle_after_ms = -1;
}  // namespace

void console_set_idle_work(void (*work)(), int after_ms) {
    idle_work = work;
    idle_after_ms = work ? after_ms : -1;
}

int console_idle_timeout_ms() { return idle_work ? idle_after_ms : -1; }

void console_run_idle() {
    void (*work)() = idle_work;
    idle_work = nullptr;
    idle_after_ms = -1;
    if (work) work();
}

void console_set_clipboard(std::string_view utf8) { console_backend().set_clipboard(utf8); }
