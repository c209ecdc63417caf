// The terminal console on a real pseudo-terminal: the sequences terminals send under
// each terminal type, the colours and cells it draws, a terminal that is too small, a
// stop and continue, and the terminal given back on every way out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "console/display.hpp"
#include "console/terminal_console.hpp"
#include "model/state.hpp"
#include "view/view.hpp"

namespace {

// Page 0 of the document, which the terminal shows through the view.
Cell* fixture_page(int page) { return const_cast<Cell*>(document_page(page)); }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool address_sanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool address_sanitizer = true;
#else
constexpr bool address_sanitizer = false;
#endif
#else
constexpr bool address_sanitizer = false;
#endif

constexpr PcKey ready_marker{0xFF, 0xFF};
constexpr std::string_view enter_alternate = "\033[?1049h";
constexpr std::string_view leave_alternate = "\033[?1049l";
constexpr std::string_view mouse_on = "\033[?1000h\033[?1002h\033[?1006h";
constexpr std::string_view mouse_off = "\033[?1006l\033[?1002l\033[?1000l";
constexpr std::string_view paste_on = "\033[?2004h";
constexpr std::string_view paste_off = "\033[?2004l";

// An event as the child reports it down the pipe: a paste by its first bytes only.
struct ReportedEvent {
    InputEvent::Kind kind;
    PcKey key;
    MouseEvent mouse;
    uint8_t pasted_length;
    char pasted[32];

    static ReportedEvent of(const InputEvent& event) {
        ReportedEvent r{event.kind, event.key, event.mouse, 0, {}};
        r.pasted_length = static_cast<uint8_t>(std::min(event.pasted.size(), sizeof r.pasted));
        std::memcpy(r.pasted, event.pasted.data(), r.pasted_length);
        return r;
    }
    InputEvent event() const {
        InputEvent e(kind);
        e.key = key;
        e.mouse = mouse;
        e.pasted.assign(pasted, pasted_length);
        return e;
    }
};

// A child process whose standard streams are a new pseudo-terminal. The child runs
// `body` with a pipe on which it reports what it read; the parent plays the terminal.
class PtyChild {
public:
    // `cell_pixels`: the width and height of a cell in pixels that the pty tells, or 0.
    PtyChild(const char* term, int cols, int rows, const std::function<int(int)>& body,
             std::pair<int, int> cell_pixels = {0, 0}) {
        int keys[2];
        if (pipe(keys) != 0) throw std::runtime_error("pipe");
        winsize size{};
        size.ws_col = static_cast<unsigned short>(cols);
        size.ws_row = static_cast<unsigned short>(rows);
        size.ws_xpixel = static_cast<unsigned short>(cols * cell_pixels.first);
        size.ws_ypixel = static_cast<unsigned short>(rows * cell_pixels.second);
        pid = forkpty(&master, nullptr, nullptr, &size);
        if (pid < 0) throw std::runtime_error("forkpty");
        if (pid == 0) {
            close(keys[0]);
            rlimit no_core{0, 0};
            setrlimit(RLIMIT_CORE, &no_core);
            setenv("TERM", term, 1);
            unsetenv("LINES");
            unsetenv("COLUMNS");
            view_install();  // the terminal shows page 0 through the editor's view
            _exit(body(keys[1]));
        }
        close(keys[1]);
        key_pipe = keys[0];
    }

    ~PtyChild() {
        if (!reaped) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(master);
        close(key_pipe);
    }

    void send(std::string_view bytes) {
        ASSERT_EQ(write(master, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    }

    void resize(int cols, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(cols);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master, TIOCSWINSZ, &size);
    }

    // Plays the terminal until `done` holds or `ms` pass: collects the child's output
    // and the keys it reports. Returns whether `done` held.
    bool pump(const std::function<bool()>& done, int ms = 5000) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd fds[2] = {{master_open ? master : -1, POLLIN, 0}, {key_pipe, POLLIN, 0}};
            if (poll(fds, 2, static_cast<int>(left.count())) < 0) continue;
            char buffer[4096];
            if (fds[0].revents) {
                ssize_t n = read(master, buffer, sizeof buffer);
                if (n > 0)
                    output.append(buffer, static_cast<size_t>(n));
                else
                    master_open = false;  // the child closed the terminal
            }
            if (fds[1].revents) {
                ReportedEvent reported{};
                if (read(key_pipe, &reported, sizeof reported) == ssize_t(sizeof reported))
                    events.push_back(reported.event());
                else
                    key_pipe_open = false;
            }
            if (!master_open && !key_pipe_open && (fds[1].revents || !fds[0].revents)) {
                // Nothing more can arrive; one last check of `done` decides.
                return done();
            }
        }
        return true;
    }

    std::optional<InputEvent> next_event(int ms = 5000) {
        if (!pump([&] { return !events.empty(); }, ms)) return std::nullopt;
        InputEvent event = events.front();
        events.erase(events.begin());
        return event;
    }

    std::optional<PcKey> next_key(int ms = 5000) {
        auto event = next_event(ms);
        if (!event) return std::nullopt;
        EXPECT_EQ(event->kind, InputEvent::Kind::key);
        return event->key;
    }

    bool wait_ready() {
        auto key = next_key();
        return key && key->ch == ready_marker.ch && key->scan == ready_marker.scan;
    }

    bool output_has(std::string_view text, size_t from = 0) const {
        return output.find(text, from) != std::string::npos;
    }

    // Waits for the child to end; returns its wait status, or -1 if it did not end.
    int wait_exit(int ms = 5000) {
        int status = -1;
        pump([&] { return !master_open; }, ms);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!reaped && std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                reaped = true;
            else
                pump([] { return false; }, 10);
        }
        return reaped ? status : -1;
    }

    termios modes() const {
        termios t{};
        tcgetattr(master, &t);
        return t;
    }

    pid_t pid = -1;
    int master = -1;
    int key_pipe = -1;
    bool master_open = true;
    bool key_pipe_open = true;
    bool reaped = false;
    std::string output;
    std::vector<InputEvent> events;
};

// What a terminal would show of the output: every glyph printed, in the colours
// (terminal numbers, -1 for the terminal's default) and attributes the SGR sequences
// before it set. Cursor moves and other sequences are passed over.
struct Printed {
    char32_t glyph;
    int fg = -1, bg = -1;
    bool bold = false, reverse = false;
};

void apply_sgr(const std::vector<int>& params, Printed& pen) {
    for (size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        if (p == 0)
            pen = Printed{0};
        else if (p == 1)
            pen.bold = true;
        else if (p == 7)
            pen.reverse = true;
        else if (p == 22)
            pen.bold = false;
        else if (p == 27)
            pen.reverse = false;
        else if (p >= 30 && p <= 37)
            pen.fg = p - 30;
        else if (p == 39)
            pen.fg = -1;
        else if (p >= 40 && p <= 47)
            pen.bg = p - 40;
        else if (p == 49)
            pen.bg = -1;
        else if ((p == 38 || p == 48) && i + 2 < params.size() && params[i + 1] == 5) {
            (p == 38 ? pen.fg : pen.bg) = params[i + 2];
            i += 2;
        }
    }
}

std::vector<Printed> printed_glyphs(std::string_view out) {
    std::vector<Printed> printed;
    Printed pen{0};
    for (size_t i = 0; i < out.size();) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c == 0x1B && i + 1 < out.size() && out[i + 1] == '[') {
            size_t end = i + 2;
            while (end < out.size() && !(out[end] >= 0x40 && out[end] <= 0x7E)) ++end;
            if (end < out.size() && out[end] == 'm') {
                std::vector<int> params{0};
                for (size_t k = i + 2; k < end; ++k) {
                    if (out[k] == ';')
                        params.push_back(0);
                    else if (out[k] >= '0' && out[k] <= '9')
                        params.back() = params.back() * 10 + (out[k] - '0');
                }
                apply_sgr(params, pen);
            }
            i = end + 1;
        } else if (c == 0x1B) {
            i += (i + 1 < out.size() && (out[i + 1] == '(' || out[i + 1] == ')')) ? 3 : 2;
        } else if (c < 0x20 || c == 0x7F) {
            ++i;
        } else {
            const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            char32_t glyph = length == 1 ? c : c & (0x7F >> length);
            for (int k = 1; k < length && i + k < out.size(); ++k) glyph = glyph << 6 | (out[i + k] & 0x3F);
            pen.glyph = glyph;
            printed.push_back(pen);
            i += length;
        }
    }
    return printed;
}

std::u32string glyphs_of(const std::vector<Printed>& printed) {
    std::u32string text;
    for (const Printed& p : printed) text += p.glyph;
    return text;
}

void report(int fd, const InputEvent& event) {
    const ReportedEvent reported = ReportedEvent::of(event);
    ssize_t n = write(fd, &reported, sizeof reported);
    (void)n;
}

// The child of most tests: starts the console, says so, then reports every key until
// Ctrl-Q, when it gives the terminal back and ends.
int echo_keys(int fd) {
    console_install(make_terminal_console());
    console_backend().start();
    report(fd, ready_marker);
    for (;;) {
        PcKey key = console_backend().wait_key();
        if (key.ch == 17) break;
        report(fd, key);
    }
    console_backend().stop();
    return 0;
}

struct SequenceCase {
    const char* bytes;
    PcKey key;
};

// What xterm, tmux, screen, rxvt and the Linux console send, in normal and in
// application cursor mode.
const SequenceCase sequences[] = {
    {"\033[A", {0, 72}},
    {"\033OA", {0, 72}},
    {"\033[B", {0, 80}},
    {"\033OB", {0, 80}},
    {"\033[C", {0, 77}},
    {"\033OC", {0, 77}},
    {"\033[D", {0, 75}},
    {"\033OD", {0, 75}},
    {"\033[H", {0, 71}},
    {"\033OH", {0, 71}},
    {"\033[1~", {0, 71}},
    {"\033[7~", {0, 71}},
    {"\033[F", {0, 79}},
    {"\033OF", {0, 79}},
    {"\033[4~", {0, 79}},
    {"\033[8~", {0, 79}},
    {"\033[5~", {0, 73}},
    {"\033[6~", {0, 81}},
    {"\033[2~", {0, 82}},
    {"\033[3~", {0, 83}},
    {"\033OP", {0, 59}},
    {"\033OQ", {0, 60}},
    {"\033OR", {0, 61}},
    {"\033OS", {0, 62}},
    {"\033[11~", {0, 59}},
    {"\033[12~", {0, 60}},
    {"\033[13~", {0, 61}},
    {"\033[14~", {0, 62}},
    {"\033[[A", {0, 59}},
    {"\033[[E", {0, 63}},
    {"\033[15~", {0, 63}},
    {"\033[17~", {0, 64}},
    {"\033[18~", {0, 65}},
    {"\033[19~", {0, 66}},
    {"\033[20~", {0, 67}},
    {"\033[21~", {0, 68}},
    {"\033[23~", {0, 133}},
    {"\033[24~", {0, 134}},
    {"\r", {13, 0}},
    {"\n", {10, 0}},
    {"\033OM", {13, 0}},
    {"\177", {8, 0}},
    {"\b", {8, 0}},
    {"\t", {9, 0}},
    {"\033", {27, 0}},
    {"\003", {3, 0}},
    {"\023", {19, 0}},
    {"\032", {26, 0}},
    {"a", {97, 0}},
    {"\xc3\xa9", {130, 0}},  // é
    {"\xe2\x82\xac"
     "z",
     {'z', 0}},  // € has no CP437 code and is dropped
    // The keypad in application mode: digits, signs and Enter.
    {"\033Op", {'0', 0}},
    {"\033Oq", {'1', 0}},
    {"\033Ot", {'4', 0}},
    {"\033Ou", {'5', 0}},
    {"\033Ow", {'7', 0}},
    {"\033Ox", {'8', 0}},
    {"\033Oy", {'9', 0}},
    {"\033On", {'.', 0}},
    {"\033Ok", {'+', 0}},
    {"\033Om", {'-', 0}},
    {"\033Oj", {'*', 0}},
    {"\033Oo", {'/', 0}},
    {"\033[1;5A"
     "q",
     {'q', 0}},  // Ctrl-Up is no key of the editor's and is dropped whole
    // Keys with modifiers, as the PC's reads take them: Shift-Up is Up, Shift-F1 and
    // Ctrl-F12 have the PC's codes, Alt-x is passed over.
    {"\033[1;2A", {0, 72}},
    {"\033[1;2P", {0, 84}},
    {"\033[24;5~", {0, 138}},
    {"\033xq", {'q', 0}},
};

class TerminalPtyKeys : public ::testing::TestWithParam<const char*> {};

TEST_P(TerminalPtyKeys, EverySequenceBecomesItsPcKey) {
    PtyChild child(GetParam(), 80, 25, echo_keys);
    ASSERT_TRUE(child.wait_ready()) << child.output;
    const std::string term = GetParam();
    for (auto c : sequences) {
        // The Linux console sends 10 for keypad Enter.
        if (term == "linux" && c.bytes == std::string_view("\n")) c.key = {13, 0};
        child.send(c.bytes);
        auto key = child.next_key();
        ASSERT_TRUE(key) << "no key for " << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(key->ch, c.key.ch) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(key->scan, c.key.scan) << testing::PrintToString(std::string(c.bytes));
    }
    child.send("\021");
    const int status = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPtyKeys,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen-256color", "linux",
                                           "vt100"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(TerminalPty, TooSmallTerminalHoldsKeysUntilItIsLargeEnough) {
    constexpr std::string_view message = "MORVEX needs a terminal of at least 80 x 25";
    constexpr std::string_view page_text = "the page shows";
    PtyChild child("xterm-256color", 70, 20, [&](int fd) {
        for (size_t i = 0; i < page_text.size(); ++i)
            fixture_page(0)[i] = Cell{static_cast<uint8_t>(page_text[i]), 0x07};
        return echo_keys(fd);
    });
    ASSERT_TRUE(child.wait_ready());
    // The message shows at the first wait, in the terminal's own colours.
    ASSERT_TRUE(child.pump([&] { return child.output_has(message); })) << child.output;
    for (const Printed& p : printed_glyphs(child.output)) {
        EXPECT_EQ(p.fg, -1);
        EXPECT_EQ(p.bg, -1);
    }
    child.send("a");
    // A resize that leaves it too small repaints the message; once that is seen, the
    // 'a' typed before it has been read (and held back).
    size_t mark = child.output.size();
    child.resize(75, 22);
    ASSERT_TRUE(child.pump([&] { return child.output_has(message, mark); })) << child.output;
    // Large enough again: the whole terminal is repainted, and keys reach the program.
    mark = child.output.size();
    child.resize(80, 25);
    ASSERT_TRUE(child.pump([&] { return child.output_has(page_text, mark); })) << child.output;
    child.send("b");
    auto key = child.next_key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ch, 'b');
}

// The terminal is back in the shell's screen and modes, with mouse reporting off.
void expect_terminal_given_back(const PtyChild& child) {
    const size_t entered = child.output.find(enter_alternate);
    ASSERT_NE(entered, std::string::npos);
    EXPECT_NE(child.output.find(leave_alternate, entered), std::string::npos);
    const size_t mouse_reported = child.output.rfind(mouse_on);
    ASSERT_NE(mouse_reported, std::string::npos);
    EXPECT_NE(child.output.find(mouse_off, mouse_reported), std::string::npos);
    const size_t paste_asked = child.output.rfind(paste_on);
    ASSERT_NE(paste_asked, std::string::npos);
    EXPECT_NE(child.output.find(paste_off, paste_asked), std::string::npos);
    const termios modes = child.modes();
    EXPECT_TRUE(modes.c_lflag & ICANON);
    EXPECT_TRUE(modes.c_lflag & ECHO);
    EXPECT_TRUE(modes.c_lflag & ISIG);
}

TEST(TerminalPty, SignalsGiveTheTerminalBackAndEndTheProgram) {
    for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGABRT}) {
        SCOPED_TRACE(strsignal(sig));
        PtyChild child("xterm-256color", 80, 25, echo_keys);
        ASSERT_TRUE(child.wait_ready());
        ASSERT_FALSE(child.modes().c_lflag & ICANON);  // raw while it runs
        kill(child.pid, sig);
        const int status = child.wait_exit();
        ASSERT_NE(status, -1);
        if (address_sanitizer && (sig == SIGSEGV || sig == SIGBUS)) {
            // The sanitizer's own handler takes the crash over and reports it.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << status;
        } else {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        }
        expect_terminal_given_back(child);
    }
}

TEST(TerminalPty, EveryWayOutGivesTheTerminalBackOnce) {
    struct Case {
        const char* name;
        void (*leave)();
        int exit_status;
        const char* printed_after;  // written after the terminal is given back
    };
    const Case cases[] = {
        {"stop twice",
         [] {
             console_backend().stop();
             console_backend().stop();
         },
         0, ""},
        {"exit without stop", [] { std::exit(3); }, 3, ""},
        {"fatal exit", [] { console_fatal_exit("out of memory\n", 1); }, 1, "out of memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyChild child("xterm-256color", 80, 25, [&](int fd) {
            console_install(make_terminal_console());
            console_backend().start();
            console_backend().sleep_ms(0);  // show a frame
            report(fd, ready_marker);
            c.leave();
            return 0;
        });
        ASSERT_TRUE(child.wait_ready());
        const int status = child.wait_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.exit_status) << status;
        expect_terminal_given_back(child);
        const size_t left = child.output.find(leave_alternate);
        EXPECT_EQ(child.output.find(leave_alternate, left + 1), std::string::npos) << "given back twice";
        EXPECT_TRUE(child.output_has(c.printed_after, left));
    }
}

// Every attribute is drawn in colours of its own, never in the terminal's default
// ones, and with its glyph: light grey on light grey too, where an eight-colour
// terminal's entry has no colour pair for it.
struct ColourCase {
    const char* term;
    uint8_t attr;
    char32_t glyph;
    int fg, bg;  // -1: any foreground (a blank)
    bool bold, reverse;
};

class TerminalPtyColours : public ::testing::TestWithParam<ColourCase> {};

TEST_P(TerminalPtyColours, CellsTakeTheirOwnColours) {
    const ColourCase c = GetParam();
    PtyChild child(c.term, 80, 25, [&](int fd) {
        Cell* row = fixture_page(0);
        row[0] = Cell{'X', 0x07};
        row[1] = Cell{'A', c.attr};
        row[2] = Cell{'Z', 0x07};
        return echo_keys(fd);
    });
    ASSERT_TRUE(child.wait_ready());
    const auto shown = [&] {
        return glyphs_of(printed_glyphs(child.output)).find(U'Z') != std::u32string::npos;
    };
    ASSERT_TRUE(child.pump(shown)) << child.output;
    const std::vector<Printed> printed = printed_glyphs(child.output);
    const size_t x = glyphs_of(printed).find(U'X');
    ASSERT_LT(x + 2, printed.size());
    EXPECT_EQ(printed[x + 2].glyph, U'Z');
    const Printed& cell = printed[x + 1];
    EXPECT_EQ(cell.glyph, c.glyph);
    if (c.fg >= 0) {
        EXPECT_EQ(cell.fg, c.fg);
    }
    EXPECT_EQ(cell.bg, c.bg);
    EXPECT_EQ(cell.bold, c.bold);
    EXPECT_EQ(cell.reverse, c.reverse);
    child.send("\021");
    child.wait_exit();
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPtyColours,
                         ::testing::Values(ColourCase{"xterm-256color", 0x07, U'A', 248, 16, false, false},
                                           ColourCase{"xterm-256color", 0x4B, U'A', 87, 124, false, false},
                                           ColourCase{"xterm-256color", 0x7F, U'A', 231, 248, false, false},
                                           ColourCase{"xterm", 0x07, U'A', 7, 0, false, false},
                                           ColourCase{"xterm", 0x1E, U'A', 3, 4, true, false},
                                           ColourCase{"xterm", 0x77, U'A', 7, 7, false, false},
                                           ColourCase{"xterm", 0x7F, U'A', 7, 7, true, false},
                                           ColourCase{"linux", 0x7F, U'A', 7, 7, true, false},
                                           ColourCase{"linux", 0x70, U'A', 0, 7, false, false},
                                           ColourCase{"vt100", 0x70, U'A', -1, -1, false, true}),
                         [](const auto& info) {
                             std::string name = info.param.term;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name + "_" + std::to_string(info.param.attr);
                         });

// A frame sends only the cells that changed, in both widths; a 40-column cell is
// both of its terminal columns.
TEST(TerminalPty, FramesSendTheCellsThatChanged) {
    for (int mode : {3, 1}) {
        SCOPED_TRACE(mode);
        PtyChild child("xterm-256color", 80, 25, [&](int fd) {
            console_set_text_mode(mode);
            const int columns = console_columns();
            editor.screen_width = static_cast<uint8_t>(columns);  // the page is as wide as the mode
            console_uncover_page(0);                              // and nothing covers it, as in the editor
            for (int i = 0; i < columns * 25; ++i)
                fixture_page(0)[i] = Cell{static_cast<uint8_t>('a' + i % 26), 0x07};
            console_install(make_terminal_console());
            console_backend().start();
            report(fd, ready_marker);
            for (;;) {
                const PcKey key = console_backend().wait_key();
                if (key.ch == 17) break;
                Cell* row = fixture_page(0) + 3 * columns;
                row[5] = Cell{'Q', 0x07};
                row[columns - 1] = Cell{0xC4, 0x07};  // ─, which fills a wide cell's two columns
                report(fd, key);
            }
            console_backend().stop();
            return 0;
        });
        ASSERT_TRUE(child.wait_ready());
        // The first frame prints every terminal cell, but for a blank at the end of a row.
        ASSERT_TRUE(child.pump([&] { return printed_glyphs(child.output).size() >= 80 * 25 - 25; }))
            << child.output;
        const size_t mark = child.output.size();
        child.send("c");
        ASSERT_TRUE(child.next_key());
        // The frame comes once the program waits with no input left; then it quits.
        const std::u32string expected = mode == 3 ? U"Q─" : U"Q──";
        child.pump(
            [&] { return glyphs_of(printed_glyphs(child.output.substr(mark))).size() >= expected.size(); });
        child.send("\021");
        child.wait_exit();
        const std::u32string sent = glyphs_of(printed_glyphs(child.output.substr(mark)));
        EXPECT_EQ(sent, expected);
    }
}

// Keys that arrive together are taken together: the frame comes once none is left,
// not once per key, and it shows the last state.
TEST(TerminalPty, ABurstOfKeysShowsOneFrame) {
    PtyChild child("xterm-256color", 80, 25, [](int fd) {
        console_install(make_terminal_console());
        console_backend().start();
        report(fd, ready_marker);
        for (int n = 0;; ++n) {
            const PcKey key = console_backend().wait_key();
            if (key.ch == 17) break;
            fixture_page(0)[5] = Cell{static_cast<uint8_t>('A' + n % 26), 0x07};
            report(fd, key);
        }
        console_backend().stop();
        return 0;
    });
    ASSERT_TRUE(child.wait_ready());
    ASSERT_TRUE(child.pump([&] { return child.output_has(mouse_on); }));
    const size_t mark = child.output.size();
    child.send(std::string(51, 'x'));
    for (int i = 0; i < 51; ++i) ASSERT_TRUE(child.next_key());
    ASSERT_TRUE(child.pump([&] {
        return glyphs_of(printed_glyphs(child.output.substr(mark))).find(U'Y') != std::u32string::npos;
    })) << "the last key's cell is shown";
    std::u32string letters = glyphs_of(printed_glyphs(child.output.substr(mark)));
    std::erase(letters, U' ');  // the first frame may still be on its way
    EXPECT_EQ(letters, U"Y");
    child.send("\021");
    child.wait_exit();
}

// The idle work of a quiet terminal runs once its time has passed, and once only: a
// key that sets it again starts the time again.
int idle_report_fd = -1;
void report_idle() { report(idle_report_fd, PcKey{'!', 0}); }

TEST(TerminalPty, IdleWorkRunsOnceAfterAQuietSpell) {
    PtyChild child("xterm-256color", 80, 25, [](int fd) {
        idle_report_fd = fd;
        console_install(make_terminal_console());
        console_backend().start();
        report(fd, ready_marker);
        for (PcKey key{'r', 0}; key.ch != 17; key = console_backend().wait_key()) {
            if (key.ch == 'r') console_set_idle_work(report_idle, 50);
            report(fd, key);
        }
        console_backend().stop();
        return 0;
    });
    ASSERT_TRUE(child.wait_ready());
    for (int round = 0; round < 2; ++round) {
        auto key = child.next_key();
        ASSERT_TRUE(key);
        EXPECT_EQ(key->ch, 'r');
        ASSERT_TRUE((key = child.next_key()));
        EXPECT_EQ(key->ch, '!');
        EXPECT_FALSE(child.next_event(200)) << "it runs once";
        child.send("r");
    }
    child.send("\021");
    child.wait_exit();
}

// After a stop and `fg`, the shell has left the terminal cooked and its text on the
// screen: the program takes its modes back and repaints everything. A stop that can
// be caught gives the terminal back to the shell first; SIGSTOP cannot.
TEST(TerminalPty, ContinuingAfterAStopRestoresModesAndRepaints) {
    constexpr std::string_view page_text = "the page shows";
    for (int stop : {SIGSTOP, SIGTSTP}) {
        SCOPED_TRACE(strsignal(stop));
        PtyChild child("xterm-256color", 80, 25, [&](int fd) {
            for (size_t i = 0; i < page_text.size(); ++i)
                fixture_page(0)[i] = Cell{static_cast<uint8_t>(page_text[i]), 0x07};
            return echo_keys(fd);
        });
        ASSERT_TRUE(child.wait_ready());
        ASSERT_TRUE(child.pump([&] { return child.output_has(page_text); }));
        const size_t before_stop = child.output.size();
        kill(child.pid, stop);
        int status = 0;
        ASSERT_EQ(waitpid(child.pid, &status, WUNTRACED), child.pid);
        ASSERT_TRUE(WIFSTOPPED(status));
        if (stop == SIGTSTP) {
            ASSERT_TRUE(child.pump([&] { return child.output_has(leave_alternate, before_stop); }, 1000));
            EXPECT_TRUE(child.modes().c_lflag & ICANON) << "the shell's modes while stopped";
        }
        termios cooked = child.modes();  // what the shell leaves
        cooked.c_lflag |= ICANON | ECHO | ISIG;
        tcsetattr(child.master, TCSANOW, &cooked);
        const size_t mark = child.output.size();
        kill(child.pid, SIGCONT);
        ASSERT_TRUE(child.pump([&] { return child.output_has(page_text, mark); }))
            << child.output.substr(mark);
        EXPECT_TRUE(child.output_has(enter_alternate, mark));
        EXPECT_TRUE(child.output_has("\033[H\033[2J", mark)) << "the screen is cleared first";
        EXPECT_TRUE(child.output_has(mouse_on, mark)) << "the shell may have turned mouse reporting off";
        EXPECT_FALSE(child.modes().c_lflag & (ICANON | ECHO | ISIG));
        child.send("a");  // no Enter: raw again
        auto key = child.next_key();
        ASSERT_TRUE(key);
        EXPECT_EQ(key->ch, 'a');
        child.send("\021");
        status = child.wait_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

// Without an alternate screen the shell would get the page and the last dialog:
// every way out clears the screen, which leaves the cursor at the top left.
TEST(TerminalPty, TerminalsWithoutAnAlternateScreenAreClearedOnTheWayOut) {
    for (const char* term : {"linux", "vt100"}) {
        for (bool by_signal : {false, true}) {
            SCOPED_TRACE(std::string(term) + (by_signal ? " SIGTERM" : " quit"));
            PtyChild child(term, 80, 25, echo_keys);
            ASSERT_TRUE(child.wait_ready());
            ASSERT_TRUE(child.pump([&] { return !child.output.empty(); }));
            if (by_signal)
                kill(child.pid, SIGTERM);
            else
                child.send("\021");
            ASSERT_NE(child.wait_exit(), -1);
            constexpr std::string_view clear = "\033[H\033[J";
            ASSERT_GE(child.output.size(), clear.size());
            EXPECT_EQ(child.output.substr(child.output.size() - clear.size()), clear)
                << testing::PrintToString(child.output.substr(child.output.size() - 40));
        }
    }
}

// The child of the mouse tests: reports every event, as the main loop reads them.
int echo_events(int fd) {
    console_install(make_terminal_console());
    console_backend().start();
    report(fd, ready_marker);
    for (;;) {
        const InputEvent event = console_read_event();
        if (event.kind == InputEvent::Kind::key && event.key.ch == 17) break;
        report(fd, event);
    }
    console_backend().stop();
    return 0;
}

class TerminalPtyMouse : public ::testing::TestWithParam<const char*> {};

// The editor's read through a real terminal: keys with modifiers keep them, and a
// bracketed paste comes whole, split across writes or not.
TEST(TerminalPty, ModifiedKeysAndBracketedPastesReachTheEditor) {
    PtyChild child("xterm-256color", 80, 25, [](int fd) {
        console_install(make_terminal_console());
        console_backend().start();
        report(fd, ready_marker);
        for (;;) {
            const InputEvent event = console_read_editor_event();
            if (event.kind == InputEvent::Kind::key && event.key.ch == 17) break;
            report(fd, event);
        }
        console_backend().stop();
        return 0;
    });
    ASSERT_TRUE(child.wait_ready());
    ASSERT_TRUE(child.pump([&] { return child.output_has(paste_on); }));
    child.send("\033[1;2P\033[200~a\033[B");
    child.send("b\033[201~\033.");
    auto event = child.next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->key.scan, 84);
    EXPECT_EQ(event->key.modifiers, key_modifier::shift);
    ASSERT_TRUE((event = child.next_event()));
    ASSERT_EQ(event->kind, InputEvent::Kind::paste);
    EXPECT_EQ(event->pasted, "a\033[Bb");
    ASSERT_TRUE((event = child.next_event()));
    EXPECT_EQ(event->key.ch, '.');
    EXPECT_EQ(event->key.modifiers, key_modifier::alt);
    child.send("\021");
    const int status = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(child.output.find(paste_off, child.output.rfind(paste_on)), std::string::npos);
}

TEST_P(TerminalPtyMouse, SgrReportsBecomeMouseEventsInScreenCells) {
    PtyChild child(GetParam(), 100, 30, echo_events);
    ASSERT_TRUE(child.wait_ready()) << child.output;
    // The ready report can overtake the terminal output written before it.
    ASSERT_TRUE(child.pump([&] { return child.output_has(mouse_on); }));
    struct Case {
        const char* bytes;
        MouseAction action;
        MouseButton button;
        int column, row;
    };
    const Case cases[] = {
        {"\033[<0;11;6M", MouseAction::press, MouseButton::left, 10, 5},
        {"\033[<32;12;6M", MouseAction::drag, MouseButton::left, 11, 5},
        {"\033[<32;17;11M", MouseAction::drag, MouseButton::left, 16, 10},
        {"\033[<0;17;11m", MouseAction::release, MouseButton::left, 16, 10},
        {"\033[<2;80;25M", MouseAction::press, MouseButton::right, 79, 24},
        {"\033[<64;1;1M", MouseAction::wheel_up, MouseButton::none, 0, 0},
        {"\033[<65;1;1M", MouseAction::wheel_down, MouseButton::none, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        child.send(c.bytes);
        auto event = child.next_event();
        ASSERT_TRUE(event);
        ASSERT_EQ(event->kind, InputEvent::Kind::mouse);
        EXPECT_EQ(event->mouse.action, c.action);
        EXPECT_EQ(event->mouse.button, c.button);
        EXPECT_EQ(event->mouse.column, c.column);
        EXPECT_EQ(event->mouse.row, c.row);
    }
    // The margin beyond the 80 x 25 screen takes no clicks; a report between two keys
    // leaves them as they are.
    child.send("\033[<0;81;6M\033[<0;5;26Ma\033[<0;2;2M\033[<0;2;2mb");
    auto key = child.next_key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ch, 'a');
    auto event = child.next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->kind, InputEvent::Kind::mouse);
    event = child.next_event();
    ASSERT_TRUE(event);
    EXPECT_EQ(event->mouse.action, MouseAction::release);
    key = child.next_key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ch, 'b');
    child.send("\021");
    const int status = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(child.output.find(mouse_off, child.output.rfind(mouse_on)), std::string::npos);
    EXPECT_EQ(child.output.find("\033[?1016h"), std::string::npos) << "a pty of unknown pixels";
}

// Where the pty knows the cell's pixels, the console asks for pixel reports and
// whether they are on; reports are cells until the terminal answers "set", then
// pixels, which arrive as cells with the half hit.
TEST(TerminalPty, PixelReportsOnceTheTerminalSaysSo) {
    PtyChild child("xterm-256color", 80, 25, echo_events, {10, 20});
    ASSERT_TRUE(child.wait_ready()) << child.output;
    ASSERT_TRUE(child.pump([&] { return child.output_has("\033[?1016h\033[?1016$p"); }));
    struct Case {
        const char* bytes;
        int column, row, across, down;
    };
    const Case cases[] = {
        {"\033[<0;11;6M", 10, 5, -1, -1},
        {"\033[?1016;1$y\033[<32;106;111M", 10, 5, 1, 1},
        {"\033[<32;101;101M", 10, 5, 0, 0},
        {"\033[<32;800;500M", 79, 24, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        child.send(c.bytes);
        auto event = child.next_event();
        ASSERT_TRUE(event);
        ASSERT_EQ(event->kind, InputEvent::Kind::mouse);
        EXPECT_EQ(event->mouse.column, c.column);
        EXPECT_EQ(event->mouse.row, c.row);
        EXPECT_EQ(event->mouse.half_across, c.across);
        EXPECT_EQ(event->mouse.half_down, c.down);
    }
    child.send("\021");
    const int status = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_NE(child.output.find("\033[?1016l", child.output.rfind("\033[?1016h")), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalPtyMouse,
                         ::testing::Values("xterm-256color", "tmux-256color", "screen-256color"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (c == '-') c = '_';
                             return name;
                         });

TEST(TerminalPty, FortyColumnClicksTellTheHalfAndKeyReadsSkipTheMouse) {
    PtyChild child("xterm-256color", 80, 25, [](int fd) {
        console_state.text_mode = 1;
        console_install(make_terminal_console());
        console_backend().start();
        report(fd, ready_marker);
        report(fd, console_read_event());
        report(fd, console_read_event());
        report(fd, console_backend().wait_key());  // a key read passes over the click
        return 0;
    });
    ASSERT_TRUE(child.wait_ready());
    child.send("\033[<0;22;4M\033[<0;21;4M\033[<0;1;1Mz");
    for (int half : {1, 0}) {
        auto event = child.next_event();
        ASSERT_TRUE(event);
        ASSERT_EQ(event->kind, InputEvent::Kind::mouse);
        EXPECT_EQ(event->mouse.column, 10);
        EXPECT_EQ(event->mouse.row, 3);
        EXPECT_EQ(event->mouse.half, half);
    }
    auto key = child.next_key();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->ch, 'z');
}

TEST(TerminalPty, WithoutTheMouseNothingAsksForReports) {
    PtyChild child("xterm-256color", 80, 25, [](int fd) {
        console_install(make_terminal_console(false));
        console_backend().start();
        report(fd, ready_marker);
        console_backend().wait_key();
        console_backend().stop();
        return 0;
    });
    ASSERT_TRUE(child.wait_ready());
    child.send("q");
    ASSERT_NE(child.wait_exit(), -1);
    EXPECT_FALSE(child.output_has("\033[?100"));
}

// A copy reaches the terminal's clipboard when its description has Ms or the settings
// say on, and never when they say off.
TEST(TerminalPty, CopiesReachTheClipboardWhereTheTerminalOrTheSettingsAllow) {
    const struct {
        const char* term;
        TerminalClipboard setting;
        bool sent;
    } cases[] = {
        {"xterm-256color", TerminalClipboard::automatic, true},
        {"vt100", TerminalClipboard::automatic, false},
        {"vt100", TerminalClipboard::on, true},
        {"xterm-256color", TerminalClipboard::off, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.term) + " " + std::to_string(static_cast<int>(c.setting)));
        const TerminalClipboard setting = c.setting;
        PtyChild child(c.term, 80, 25, [setting](int fd) {
            console_install(make_terminal_console(false, setting));
            console_backend().start();
            console_set_clipboard("hi");
            report(fd, ready_marker);
            console_backend().wait_key();
            console_backend().stop();
            return 0;
        });
        ASSERT_TRUE(child.wait_ready());
        child.send("q");
        ASSERT_NE(child.wait_exit(), -1);
        EXPECT_EQ(child.output_has("\033]52;c;aGk=\a"), c.sent);
    }
}

// Input that ends: a read of nothing ends the program with its message, in whatever
// state it waits, the too-small notice included; a hang-up that is ignored (nohup)
// ends it the same way.
TEST(TerminalPty, TheEndOfInputEndsTheProgram) {
    for (int cols : {80, 70}) {
        SCOPED_TRACE(cols);
        PtyChild child("xterm-256color", cols, 25, [](int fd) {
            console_install(make_terminal_console());
            console_backend().start();
            report(fd, ready_marker);
            const int null = open("/dev/null", O_RDONLY);
            dup2(null, STDIN_FILENO);
            console_getch();
            return 0;
        });
        ASSERT_TRUE(child.wait_ready());
        const int status = child.wait_exit();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
        EXPECT_TRUE(child.output_has("MORVEX: the terminal has gone away")) << child.output;
        EXPECT_NE(child.output.find(mouse_off), std::string::npos);
    }
    PtyChild child("xterm-256color", 80, 25, [](int fd) {
        signal(SIGHUP, SIG_IGN);
        console_install(make_terminal_console());
        console_backend().start();
        report(fd, ready_marker);
        console_getch();
        return 0;
    });
    ASSERT_TRUE(child.wait_ready());
    close(child.master);
    child.master_open = false;
    child.master = open("/dev/null", O_RDONLY);  // for the destructor to close
    const int status = child.wait_exit();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
}

}  // namespace
