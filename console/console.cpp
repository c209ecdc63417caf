// Keyboard, speaker and delay on top of whichever backend is installed.
#include "console/console.hpp"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {
std::unique_ptr<ConsoleBackend> installed;
int pending_scan = -1;  // the second half of an extended key read with console_getch
}  // namespace

void console_install(std::unique_ptr<ConsoleBackend> backend) {
    installed = std::move(backend);
    pending_scan = -1;
}

ConsoleBackend& console_backend() {
    if (!installed) throw std::logic_error("no console backend installed");
    return *installed;
}

PcKey ConsoleBackend::wait_key() {
    for (;;) {
        const InputEvent event = wait_event();
        if (event.kind == InputEvent::Kind::key) return event.key;
    }
}

InputEvent console_read_event() {
    // A scan code left over from a plain read is dropped, as the BIOS read drops it.
    pending_scan = -1;
    for (;;) {
        InputEvent event = console_backend().wait_event();
        if (event.kind != InputEvent::Kind::resize) return event;
    }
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

void console_keyboard_reset() { pending_scan = -1; }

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
