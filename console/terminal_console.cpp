// The terminal console: shows the shown page of display memory at every wait, through
// the frame writer and the strings of the terminal's entry (curses sets up the tty and
// reads the entry; the frames are written here), turns terminal input into PC keys and
// mouse events, and gives the terminal back on every way out, signals and crashes included.
#include "console/terminal_console.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <optional>
#include <string>
#include <utility>

#include "console/clipboard_escape.hpp"
#include "console/cp437.hpp"
#include "console/display.hpp"
#include "console/frame_writer.hpp"
#include "console/terminal_keys.hpp"
#include "console/vga_palette.hpp"
#include "platform/signal_chain.hpp"

namespace {

constexpr int screen_columns = 80;  // terminal columns of the screen, in both widths
constexpr int screen_rows = 25;
constexpr const char* too_small_text = "MORVEX needs a terminal of at least 80 x 25";

// What a signal handler needs to give the terminal back without calling into curses:
// the bytes that leave the program's screen modes, and the shell's tty modes.
struct SignalRestore {
    volatile sig_atomic_t taken = 0;
    char bytes[512] = {};
    size_t length = 0;
    termios shell_modes{};
    bool have_shell_modes = false;
    volatile sig_atomic_t mouse_reporting = 0;  // the mouse-off bytes go out too
};
SignalRestore signal_restore;

constexpr int handled_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGABRT};
struct sigaction previous_actions[NSIG];
void (*signal_cleanup)() = nullptr;  // set before the handlers go in

// Mouse reporting: presses, releases and moves with a button held (1002), in the SGR
// form (1006) that has no limit on the column; 1000 for terminals without 1002.
constexpr char mouse_on[] = "\033[?1000h\033[?1002h\033[?1006h";
constexpr char mouse_off[] = "\033[?1016l\033[?1006l\033[?1002l\033[?1000l";
// SGR-Pixels (1016), asked for only where the tty knows the cell's size in pixels,
// and at once the question whether it is set (DECRQM). The terminal answers in order
// with what it sends, so the reports after a "set" answer are pixels, and a terminal
// that knows no 1016 (tmux, the Linux console) says so or stays silent and keeps
// reporting cells. The same reports from a terminal that sets 1016 but never answers
// would be misread, so the answer is the only thing trusted.
constexpr char pixels_on[] = "\033[?1016h\033[?1016$p";

// Bracketed paste (2004): the terminal marks pasted text, so that a paste is not taken
// for typed keys. A terminal without it ignores the request.
constexpr char paste_on[] = "\033[?2004h";
constexpr char paste_off[] = "\033[?2004l";

// A resize is taken note of here and handled in the wait for input.
volatile sig_atomic_t resized = 0;
extern "C" void terminal_resize_handler(int /*sig*/) { resized = 1; }

// Writes the bytes that give the terminal back and sets the shell's tty modes again.
void write_terminal_restore() {
    // Mouse reporting goes off first (after a CAN that ends a sequence cut off mid-way),
    // so that the screen cleanup stays the last thing written.
    ssize_t written = 0;
    if (signal_restore.mouse_reporting) {
        written = write(STDOUT_FILENO, "\030", 1);
        written = write(STDOUT_FILENO, mouse_off, sizeof mouse_off - 1);
    }
    written = write(STDOUT_FILENO, signal_restore.bytes, signal_restore.length);
    (void)written;
    if (signal_restore.have_shell_modes) tcsetattr(STDIN_FILENO, TCSADRAIN, &signal_restore.shell_modes);
}

void give_back_terminal_from_signal() {
    if (!signal_restore.taken) return;
    signal_restore.taken = 0;
    write_terminal_restore();
}

// Runs the program's cleanup and restores the terminal, then hands the signal to
// whatever handled it before (the default action, or a sanitizer's report). A fault
// raised by the processor is left to happen again on return; a signal sent by
// someone is raised again here.
extern "C" void terminal_signal_handler(int sig, siginfo_t* info, void* /*context*/) {
    const int saved_errno = errno;
    if (signal_cleanup) signal_cleanup();
    give_back_terminal_from_signal();
    sigaction(sig, &previous_actions[sig], nullptr);
    if (info == nullptr || info->si_code <= 0) {
        raise(sig);
        _exit(128 + sig);
    }
    errno = saved_errno;
}

// After a stop and `fg` the shell has had the terminal: its modes are the shell's
// and its text is on the screen. The handler only takes note, and raises a resize:
// that wakes the wait for input, which repaints the whole screen, and the frame
// takes the terminal back first.
volatile sig_atomic_t continued = 0;

extern "C" void terminal_continue_handler(int /*sig*/) {
    const int saved_errno = errno;
    continued = 1;
    raise(SIGWINCH);
    errno = saved_errno;
}

// A stop that can be caught (kill -TSTP; Ctrl-Z is a key) gives the terminal back to
// the shell first. With a handler of ours in place, curses also leaves SIGTSTP alone
// instead of blocking it around every update, two system calls a frame.
extern "C" void terminal_stop_handler(int /*sig*/) {
    const int saved_errno = errno;
    if (signal_restore.taken) write_terminal_restore();
    raise(SIGSTOP);
    errno = saved_errno;
}

void install_stop_handlers() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = terminal_continue_handler;
    sigaction(SIGCONT, &action, nullptr);
    struct sigaction current {};
    sigaction(SIGTSTP, nullptr, &current);
    if (current.sa_handler == SIG_IGN) return;  // a shell without job control
    action.sa_handler = terminal_stop_handler;
    sigaction(SIGTSTP, &action, nullptr);
}

void install_signal_handlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Installed before curses starts, so that curses leaves SIGWINCH to us.
    struct sigaction winch {};
    winch.sa_handler = terminal_resize_handler;
    sigemptyset(&winch.sa_mask);
    sigaction(SIGWINCH, &winch, nullptr);
    install_stop_handlers();
    signal_chain_install(handled_signals, terminal_signal_handler, previous_actions);
}

// A string capability of the terminal's entry, or nullptr when it has none: terminfo
// marks a cancelled capability with (char*)-1.
char* string_capability(const char* name) {
    char* value = tigetstr(name);
    // NOLINTNEXTLINE(performance-no-int-to-ptr): the value terminfo documents
    return value == reinterpret_cast<char*>(-1) ? nullptr : value;
}

// The same, read-only, for the key decoder's table.
const char* capability_string(const char* name) { return string_capability(name); }

// A capability's bytes as a terminal takes them: the padding delays ("$<50>") that
// tputs would turn into waits are left out. Empty when the terminal has none.
std::string capability_bytes(const char* name) {
    const char* value = string_capability(name);
    if (value == nullptr) return {};
    std::string bytes;
    for (const char* p = value; *p != 0; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        bytes += *p;
    }
    return bytes;
}

void append_capability(const std::string& bytes) {
    if (signal_restore.length + bytes.size() >= sizeof signal_restore.bytes) return;
    std::memcpy(signal_restore.bytes + signal_restore.length, bytes.data(), bytes.size());
    signal_restore.length += bytes.size();
}

// A terminal without an alternate screen (the Linux console, a VT100) would keep the
// page and the last dialog on the shell's screen: the way out clears it instead, which
// leaves the cursor at the top left.
std::string screen_cleanup_bytes() {
    if (!capability_bytes("smcup").empty()) return capability_bytes("rmcup");
    return capability_bytes("clear");
}

// The bytes a signal handler writes: CAN ends an escape sequence cut off mid-way,
// then attributes off, cursor normal, keypad off and the shell's screen back.
void prepare_signal_restore() {
    signal_restore.length = 0;
    signal_restore.bytes[signal_restore.length++] = '\030';
    append_capability(paste_off);
    for (const char* cap : {"sgr0", "cnorm", "rmkx"}) append_capability(capability_bytes(cap));
    append_capability(screen_cleanup_bytes());
}

// xterm's sgr0 also selects the ASCII character set (ESC ( B). ncurses sends sgr0 at
// the end of every update, and MORVEX never selects another character set (its
// glyphs are UTF-8), so those three bytes go from the terminal's entry.
void trim_attribute_reset() {
    char* sgr0 = string_capability("sgr0");
    if (sgr0 == nullptr) return;
    if (char* charset = std::strstr(sgr0, "\033(B"))
        std::memmove(charset, charset + 3, std::strlen(charset + 3) + 1);
}

// What goes to the terminal goes out whole; a terminal that is gone is found by the
// next read.
void write_bytes(const char* bytes, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(STDOUT_FILENO, bytes + done, length - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            pollfd out{STDOUT_FILENO, POLLOUT, 0};
            poll(&out, 1, -1);
        } else {
            return;
        }
    }
}

void write_all(const std::string& bytes) { write_bytes(bytes.data(), bytes.size()); }

// The terminal's cursor address, for entries whose form is not the ANSI one.
const char* cursor_address = nullptr;
void terminfo_cursor_to(std::string& out, int row, int column) { out += tiparm(cursor_address, row, column); }

// The terminal's scrolling region, where its entry has one.
const char* scroll_region_string = nullptr;
void terminfo_scroll_region(std::string& out, int top, int bottom) {
    out += tiparm(scroll_region_string, top, bottom);
}

// What the frame writer needs of the terminal's entry, and the colour depth it has.
TerminalStrings terminal_strings(ColourDepth depth) {
    TerminalStrings s;
    s.clear = capability_bytes("clear");
    s.attributes_off = capability_bytes("sgr0");
    // What cannot be turned off again is never turned on (terminal_depth gives such
    // an entry no colours).
    if (!s.attributes_off.empty()) {
        s.bold = capability_bytes("bold");
        s.blink = capability_bytes("blink");
        s.reverse = capability_bytes("rev");
    }
    if (depth != ColourDepth::mono) {
        const std::string setaf = capability_bytes("setaf"), setab = capability_bytes("setab");
        for (int vga = 0; vga < 16; ++vga) {
            const int colour = terminal_colour(vga, depth);
            s.foreground[vga] = tiparm(setaf.c_str(), colour);
            s.background[vga] = tiparm(setab.c_str(), colour);
        }
    }
    s.cursor_left = capability_bytes("cub1");
    s.cursor_right = capability_bytes("cuf1");
    static std::string cup;
    cup = capability_bytes("cup");
    cursor_address = cup.c_str();
    s.cursor_to = cup == "\033[%i%p1%d;%p2%dH" ? frame_ansi_cursor_to : terminfo_cursor_to;
    static std::string csr;
    csr = capability_bytes("csr");
    scroll_region_string = csr.c_str();
    if (!csr.empty()) s.scroll_region = terminfo_scroll_region;
    s.scroll_forward = capability_bytes("ind");
    s.scroll_reverse = capability_bytes("ri");
    s.auto_margins = tigetflag("am") > 0;
    s.eat_newline_glitch = tigetflag("xenl") > 0;
    s.back_colour_erase = tigetflag("bce") > 0;
    return s;
}

// The colours a terminal's entry offers: ANSI colour strings, and how many.
ColourDepth terminal_depth() {
    if (string_capability("setaf") == nullptr || string_capability("setab") == nullptr ||
        string_capability("sgr0") == nullptr)
        return ColourDepth::mono;
    const int colours = tigetnum("colors");
    if (colours >= 256) return ColourDepth::full;
    if (colours >= 16) return ColourDepth::sixteen;
    if (colours >= 8) return ColourDepth::eight;
    return ColourDepth::mono;
}

// How the terminal shows colours past the 16: the RGB flag may be a number in some
// entries, and Tc is tmux's own flag for the same.
ExtendedDepth terminal_extended_depth(ColourDepth depth) {
    const bool rgb = tigetflag("RGB") > 0 || tigetnum("RGB") > 0 || tigetflag("Tc") > 0;
    return frame_extended_depth(depth, std::getenv("COLORTERM"), rgb, tigetnum("colors"));
}

class TerminalConsole : public ConsoleBackend {
public:
    TerminalConsole(bool mouse, TerminalClipboard clipboard) : mouse_wanted(mouse), clipboard(clipboard) {}
    InputEvent wait_event(int timeout_ms) override;
    void set_clipboard(std::string_view utf8) override;
    void bell(int hz) override;
    void sleep_ms(int ms) override;
    void start() override;
    void stop() override;

private:
    static bool too_small() { return LINES < screen_rows || COLS < screen_columns; }
    void show_frame();
    void take_terminal_back();
    enum class Read { bytes, nothing, interrupted };
    Read read_input(int timeout_ms);
    void take_decoded();
    void take_resize();
    bool learn_cell_pixels();

    bool started = false;
    bool stopped = false;
    std::optional<FrameWriter> writer;
    std::string frame_bytes;  // kept between frames for its capacity
    ScreenImage screen;       // the composed screen, kept for its capacity
    bool message_shown = false;
    std::string clear_on_exit;  // the terminal has no alternate screen: clear it on the way out
    sigset_t wait_mask{};       // the signal mask while blocked for input: SIGWINCH let through
    sigset_t start_mask{};

    bool mouse_wanted = true;
    TerminalClipboard clipboard = TerminalClipboard::automatic;
    bool mouse_reporting = false;
    std::optional<TerminalDecoder> decoder;
    std::deque<InputEvent> pending;  // decoded, in screen cells, for the program
};

TerminalConsole* active_console = nullptr;

void stop_active_console() {
    if (active_console) active_console->stop();
}

void TerminalConsole::start() {
    if (started) return;
    std::setlocale(LC_ALL, "");
    // The glyphs need UTF-8; without a UTF-8 locale (LANG unset) take the C one.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
    signal_restore.have_shell_modes = tcgetattr(STDIN_FILENO, &signal_restore.shell_modes) == 0;
    install_signal_handlers();

    // Frames need the cursor addressed and the screen cleared.
    if (newterm(nullptr, stdout, stdin) == nullptr || string_capability("cup") == nullptr ||
        string_capability("clear") == nullptr) {
        if (!isendwin()) endwin();
        const char* term = std::getenv("TERM");
        std::fprintf(stderr, "MORVEX cannot use this terminal (TERM=%s)\n", term ? term : "");
        std::exit(1);
    }
    started = true;
    active_console = this;
    std::atexit(stop_active_console);

    raw();  // Ctrl-C, Ctrl-S and Ctrl-Z are keys, not signals
    noecho();
    nonl();                // Enter stays 13
    keypad(stdscr, TRUE);  // the keypad's application mode; the keys are decoded here
    typeahead(-1);         // input is read here alone; an update is never cut short by it
    curs_set(1);
    trim_attribute_reset();
    const ColourDepth depth = terminal_depth();
    writer.emplace(terminal_strings(depth), depth, terminal_extended_depth(depth));
    writer->set_size(LINES, COLS);
    const char* name = termname();
    decoder.emplace(terminal_key_sequences(capability_string),
                    TerminalDecoder::Options{.line_feed_is_enter = std::strncmp(name, "linux", 5) == 0});
    prepare_signal_restore();
    if (capability_bytes("smcup").empty()) clear_on_exit = capability_bytes("clear");
    signal_restore.taken = 1;
    write_bytes(paste_on, sizeof paste_on - 1);
    // Only a terminal whose description has a mouse is asked to report it.
    if (mouse_wanted && string_capability("kmous") != nullptr) {
        write_bytes(mouse_on, sizeof mouse_on - 1);
        if (learn_cell_pixels()) write_bytes(pixels_on, sizeof pixels_on - 1);
        mouse_reporting = true;
        signal_restore.mouse_reporting = 1;
    }

    sigset_t winch;
    sigemptyset(&winch);
    sigaddset(&winch, SIGWINCH);
    sigprocmask(SIG_BLOCK, &winch, &start_mask);
    wait_mask = start_mask;
    sigdelset(&wait_mask, SIGWINCH);
}

void TerminalConsole::stop() {
    if (!started || stopped) return;
    stopped = true;
    signal_restore.taken = 0;
    frame_bytes.clear();
    writer->attributes_off(frame_bytes);
    write_all(frame_bytes);
    if (mouse_reporting) write_bytes(mouse_off, sizeof mouse_off - 1);
    signal_restore.mouse_reporting = 0;
    write_bytes(paste_off, sizeof paste_off - 1);
    endwin();
    if (!clear_on_exit.empty()) write_bytes(clear_on_exit.data(), clear_on_exit.size());
    sigprocmask(SIG_SETMASK, &start_mask, nullptr);
}

// The program's tty modes, keypad mode, mouse reporting and screen back after the
// shell has had the terminal, and everything on it repainted.
void TerminalConsole::take_terminal_back() {
    continued = 0;
    reset_prog_mode();
    for (const char* cap : {"smcup", "smkx"}) {
        const std::string bytes = capability_bytes(cap);
        write_bytes(bytes.data(), bytes.size());
    }
    if (mouse_reporting) write_bytes(mouse_on, sizeof mouse_on - 1);
    if (mouse_reporting && decoder->pixel_reports()) write_bytes(pixels_on, sizeof pixels_on - 1);
    write_bytes(paste_on, sizeof paste_on - 1);
    writer->forget();
    message_shown = false;
}

// A terminal's description says with Ms that it takes OSC 52; the settings may say
// so for one whose description does not, or forbid it.
void TerminalConsole::set_clipboard(std::string_view utf8) {
    if (!started || stopped || clipboard == TerminalClipboard::off) return;
    if (clipboard == TerminalClipboard::automatic && string_capability("Ms") == nullptr) return;
    const std::string sequence = clipboard_escape_sequence(utf8);
    write_bytes(sequence.data(), sequence.size());
}

void TerminalConsole::show_frame() {
    if (continued) take_terminal_back();
    frame_bytes.clear();
    if (too_small()) {
        if (message_shown) return;
        writer->notice(frame_bytes,
                       std::string_view(too_small_text).substr(0, static_cast<size_t>(std::max(COLS, 0))));
        message_shown = true;
    } else {
        message_shown = false;
        const int cell_width = console_columns() == 40 ? 2 : 1;
        console_compose(screen, COLS / cell_width, LINES);
        writer->frame(frame_bytes, screen, console_state.bright_backgrounds,
                      console_state.border_colour & 15);
    }
    write_all(frame_bytes);
}

// Reads what the terminal has sent in one go, waiting at most `timeout_ms` for it (-1:
// as long as it takes). SIGWINCH is blocked except inside this wait, so a resize can
// never slip in between the last look at the input and the wait. A read of nothing,
// or a hang-up, is the end of the input, in whatever state the program is.
TerminalConsole::Read TerminalConsole::read_input(int timeout_ms) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    const timespec limit{timeout_ms / 1000, (timeout_ms % 1000) * 1000000L};
    const int ready = ppoll(&in, 1, timeout_ms < 0 ? nullptr : &limit, &wait_mask);
    if (ready < 0) return Read::interrupted;
    if (ready == 0) return Read::nothing;
    char bytes[4096];
    const ssize_t n = (in.revents & POLLIN) ? read(STDIN_FILENO, bytes, sizeof bytes) : 0;
    if (n > 0) {
        decoder->feed(std::string_view(bytes, static_cast<size_t>(n)));
        take_decoded();
        return Read::bytes;
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return Read::interrupted;
    console_fatal_exit("MORVEX: the terminal has gone away\n", 1);
}

// Moves what the decoder has into `pending`. While the terminal is too small, and
// for clicks beyond the screen, events are dropped.
void TerminalConsole::take_decoded() {
    while (auto event = decoder->next()) {
        if (too_small()) continue;
        if (event->kind == InputEvent::Kind::mouse) {
            const int shown_columns =
                screen.cells.empty() ? screen_columns : screen.columns * screen.cell_width;
            const int shown_rows = screen.cells.empty() ? screen_rows : screen.page_rows_shown;
            const auto cell =
                terminal_screen_cell(event->mouse, console_columns(), shown_columns, shown_rows);
            if (!cell) continue;
            event->mouse = *cell;
        }
        pending.push_back(std::move(*event));
    }
}

// The terminal changed size: curses learns the new size, and the whole terminal is
// repainted, since it may have reflowed or cleared what it showed.
void TerminalConsole::take_resize() {
    resized = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
        resizeterm(size.ws_row, size.ws_col);
    writer->set_size(LINES, COLS);
    message_shown = false;
    learn_cell_pixels();  // a new font size changes the cell, not always the columns
}

// Gives the decoder the size of a terminal cell in pixels, from the tty's window size;
// false where the tty does not know it (its pixel sides are 0).
bool TerminalConsole::learn_cell_pixels() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0 ||
        size.ws_xpixel < size.ws_col || size.ws_ypixel < size.ws_row)
        return false;
    decoder->set_cell_pixels(size.ws_xpixel / size.ws_col, size.ws_ypixel / size.ws_row);
    return true;
}

// A frame is shown only when no input is waiting: a paste or a key repeat is taken
// whole before the screen catches up, and the last frame before every wait is complete.
// A lone ESC, or the start of a sequence, is the decoder's to settle: it waits no
// longer than the escape delay, and the wait for `timeout_ms` starts again after it.
InputEvent TerminalConsole::wait_event(int timeout_ms) {
    for (;;) {
        if (resized) {
            take_resize();
            if (!too_small()) return InputEvent::resize(COLS, LINES);
        }
        if (!pending.empty()) {
            InputEvent event = std::move(pending.front());
            pending.pop_front();
            return event;
        }
        const Read now = read_input(0);
        if (now != Read::nothing) continue;
        show_frame();
        const bool holding = decoder->holding();
        const int delay = TerminalDecoder::escape_delay_ms;
        const Read waited = read_input(holding ? delay : timeout_ms);
        if (waited != Read::nothing) continue;
        if (!holding) return InputEvent(InputEvent::Kind::tick);
        decoder->idle(delay);
        take_decoded();
    }
}

void TerminalConsole::bell(int /*hz*/) {
    show_frame();
    beep();
}

void TerminalConsole::sleep_ms(int ms) {
    show_frame();
    if (ms <= 0) return;
    timespec left{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

}  // namespace

void terminal_console_on_signal(void (*cleanup)()) { signal_cleanup = cleanup; }

std::unique_ptr<ConsoleBackend> make_terminal_console(bool mouse, TerminalClipboard clipboard) {
    return std::make_unique<TerminalConsole>(mouse, clipboard);
}
