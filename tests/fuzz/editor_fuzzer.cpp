// Drives the whole editor with any bytes: start_up, then main_loop_pass after pass
// through the scripted console, in a private directory refilled with sample files
// before every input. The bytes decode into keys (see decode_input), typed sample
// names and queued file-layer faults. When the input's keys run out, a tail of
// Escape, Enter and the answers that close each question unwinds the command in
// progress. After every pass the editor must be whole: no window open, the cursor
// on the plot area, the page, the shown page, the width and the text mode in step,
// no descriptor left open, no unfinished new file of a save left behind, and no
// file created outside the directory. The first byte may also leave a journal of
// an ended session in the state directory (whole, with a record of a width the
// editor never writes, damaged before anything it drew, a FIFO or a link to a
// device), which the start-up offers as the program does. The session keeps a
// journal, whose file the input may cut short and whose reservations it may make
// fail; at the end it quits, and a journal the quit keeps must bring back the
// document as it was.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/kept_drawings.hpp"
#include "app/main_loop.hpp"
#include "app/recovery.hpp"
#include "app/reset.hpp"
#include "console/scripted_console.hpp"
#include "files/codec.hpp"
#include "model/document.hpp"
#include "model/history.hpp"
#include "model/journal.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"
#include "ui/window.hpp"

namespace {

namespace fs = std::filesystem;

// The private directory: root/work is the current directory, root/home holds HOME
// and the XDG directories. root itself must hold nothing else.
fs::path root, work;
int descriptors_at_start = 0;  // at the start of each input: libFuzzer opens its own between inputs
int fuzzer_directory = -1;     // libFuzzer's own current directory, for its corpus and reports

// The open descriptors but the session's journal, which stays open between passes.
int open_descriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        char target[512] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        if (readlink(link.c_str(), target, sizeof target - 1) > 0 && !journal_path().empty() &&
            journal_path() == target)
            continue;
        ++count;
    }
    closedir(dir);
    return count - 1;  // the listing's own descriptor
}

[[noreturn]] void broken(const char* what) {
    if (fuzzer_directory >= 0 && fchdir(fuzzer_directory) != 0) std::perror("fchdir");
    std::fprintf(stderr, "editor invariant broken: %s\n", what);
    std::fprintf(stderr,
                 "  cursor %d,%d of %dx%d, half-block mode %d (seen %d), width %d, text mode %d/%d, page %d "
                 "shown %d\n",
                 editor.cursor_x, editor.cursor_y, editor.plot_columns, editor.plot_rows,
                 editor.half_block_mode, editor.seen_half_block_mode, editor.screen_width, editor.text_mode,
                 console_state.text_mode, editor.current_page, console_state.shown_page);
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir)) {
            char target[512] = {};
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            if (readlink(link.c_str(), target, sizeof target - 1) > 0)
                std::fprintf(stderr, "  descriptor %s: %s\n", entry->d_name, target);
        }
        closedir(dir);
    }
    std::fflush(stderr);
    __builtin_trap();
}

void write_bytes(const char* name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

struct SampleFile {
    std::string name, bytes;
};
std::vector<SampleFile> samples;

std::string read_whole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The sample files, made once: a page in each layout (a compressed one also with an
// access code), an area, a palette and a short file.
void make_samples() {
    std::string normal;
    for (int i = 0; i < max_page_cells; ++i) {
        normal += static_cast<char>(i % 7 == 0 ? 0xC4 : 'A' + i % 26);
        normal += static_cast<char>(i / 80 * 16 + 7);
    }
    samples = {
        {"MORVEX.SCN", normal},
        {"PIC.TXT", std::string(1999, 'x')},
        {"PIC.ANS", "\x1b[0;1;31;40mRed\x1b[0;32;44m green\x1b[0;5;37;40m blink\r\nline two"},
        {"MORVEX.BIT", std::string("\0\2\1ABCDEF\x1e\x1f\x2f\x4e\x07\x70", 15)},
        {"PAL.PAL", std::string(70, '\xb1')},
        {"SHORT.SCN", "ab"},
        {"SUB/IN.SCN", normal.substr(0, 2000)},
    };
    CompressedContent content{};
    std::memcpy(content.cells, normal.data(), sizeof content.cells);
    content.header_length = 3;
    std::memcpy(content.header, "HDR", 3);
    const fs::path made = root / "made.cmp";
    for (const char* name : {"PIC.CMP", "LOCKED.CMP"}) {
        write_compressed_file(made.c_str(), content);
        samples.push_back({name, read_whole(made)});
        content.security = 1;
        std::memcpy(content.access_code, "1\r", 2);
    }
    fs::remove(made);
}

// The journals that the first byte may leave (the first is none), made once.
std::vector<std::string> journal_samples;
constexpr int journal_kinds = 6;  // none, the samples, a FIFO, a link to /dev/zero
// A process id that no process has: the journal's session is gone.
const char* const left_journal_name = "session-20240101-000000-999999999.journal";

// A journal record: its type, length, payload and check.
std::string journal_record(char type, const std::string& payload) {
    std::string record(1, type);
    for (int i = 0; i < 4; ++i) record += static_cast<char>(payload.size() >> (8 * i));
    record += payload;
    const uint32_t crc = journal_crc32(reinterpret_cast<const uint8_t*>(record.data()), record.size());
    for (int i = 0; i < 4; ++i) record += static_cast<char>(crc >> (8 * i));
    return record;
}

size_t journal_record_size(const std::string& bytes, size_t at) {
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i)
        length |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1 + i])) << (8 * i);
    return 9 + length;
}

// A session's journal of a few plots, then the same with a pass that sets a width
// of 255, and with its first pass damaged.
void make_journal_samples() {
    reset_program_state();
    ScriptedConsole& console = install_scripted_console();
    history_start();
    if (!journal_open()) broken("no journal for the samples");
    console.keys("F2 A Space Right Space t ~ Down Space");
    try {
        while (main_loop_pass()) {
        }
    } catch (const ScriptEnded&) {
    }
    std::string whole = read_whole(journal_path());
    journal_close_and_remove();
    size_t end = 0;  // past the last record
    while (whole.size() - end >= 9 && whole[end] != 0) end += journal_record_size(whole, end);
    whole.resize(end);
    // A new step from and to page 0 at 0,0 whose one run sets the width to 255.
    const int width_at = document_image::screen_width;
    std::string pass(1 + 2 * 5, '\0');
    pass[0] = 1;
    pass +=
        {static_cast<char>(width_at & 0xFF), static_cast<char>(width_at >> 8), 0, 0, 2, 0, 0, 0, '\xff', 0};
    std::string damaged = whole;
    damaged[journal_record_size(whole, 0) + 20] ^= 0x10;
    journal_samples = {whole, whole + journal_record('P', pass), damaged};
}

// Leaves the journal of the kind the first byte chose.
void leave_journal(int kind) {
    const fs::path folder = fs::path(std::getenv("XDG_STATE_HOME")) / "morvex";
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    if (kind == 0) return;
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const fs::path path = folder / left_journal_name;
    if (kind <= static_cast<int>(journal_samples.size()))
        write_bytes(path.c_str(), journal_samples[kind - 1]);
    else if (kind == 4)
        mkfifo(path.c_str(), 0600);
    else
        fs::create_symlink("/dev/zero", path, ignored);
}

void set_up_once() {
    // In memory where the system has it: the editor's saves sync every file.
    const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = std::string(base) + "/morvex-editor-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) broken("no temporary directory");
    root = pattern;
    work = root / "work";
    fs::create_directories(work);
    const fs::path home = root / "home";
    for (const char* sub : {"config", "state", "data", "cache"}) fs::create_directories(home / sub);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
    fuzzer_directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    make_samples();
    make_journal_samples();
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    });
}

// Puts the samples back, with a directory, a FIFO and a file with two names.
void refill_directory() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(work, ignored)) fs::remove_all(entry.path(), ignored);
    fs::create_directory("SUB");
    for (const SampleFile& sample : samples) write_bytes(sample.name.c_str(), sample.bytes);
    mkfifo("FIFO.SCN", 0644);
    link("MORVEX.SCN", "LINK.SCN");
}

// A save's new file is ".NAME.XXXXXX" beside NAME until it is renamed. A typed name
// may have that shape too, so only one beside an existing NAME counts.
bool is_new_file_of_a_save(const std::string& name) {
    const size_t n = name.size();
    if (n < 9 || name[0] != '.' || name[n - 7] != '.') return false;
    for (size_t i = n - 6; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    std::error_code ignored;
    return fs::exists(work / name.substr(1, n - 8), ignored);
}

void check_directories() {
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        if (name != "work" && name != "home") broken("a file was created outside the directory");
    }
    if (file_saves_in_progress() != 0) broken("a save is still in progress");
    for (const auto& entry : fs::directory_iterator(work))
        if (is_new_file_of_a_save(entry.path().filename().string()))
            broken("a save left its new file behind");
}

void check_editor() {
    if (window_stack.top != -1) broken("a window is still open");
    const int half = editor.half_block_mode;
    const PageSize size = document_page_size(editor.current_page);
    if (editor.screen_width != size.width || editor.page_height != size.height)
        broken("the editor's page size is not the page's");
    const bool plot_fits = editor.plot_columns == editor.screen_width * (half == 2 ? 2 : 1) &&
                           editor.plot_rows == editor.page_height * (half == 1 ? 2 : 1);
    const bool cursor_on_plot = editor.cursor_x >= 0 && editor.cursor_x < editor.plot_columns &&
                                editor.cursor_y >= 0 && editor.cursor_y < editor.plot_rows;
    if (!cursor_on_plot) broken("the cursor is off the plot area");
    if (!plot_fits) broken("the plot area does not fit the page and the half-block mode");
    if (editor.current_page >= page_count || editor.page_cells != document_page(editor.current_page))
        broken("the page cells are not the current page's");
    if (console_state.shown_page != editor.current_page) broken("the shown page is not the current page");
    if ((!size.canvas && editor.screen_width != columns_of_mode(editor.text_mode)) ||
        console_state.text_mode != editor.text_mode)
        broken("the width and the text mode disagree");
    // The journal's file is the one descriptor that stays open between passes, and
    // open_descriptors leaves it out.
    if (open_descriptors() != descriptors_at_start) broken("a descriptor was left open");
    check_directories();
}

// Keys by byte: 0x00-0x7F the ASCII key itself (control codes are Ctrl keys, 8 is
// Backspace, 9 Tab, 13 Enter, 27 Escape), except that '/' and '\' type '-' so that
// no typed name leaves the directory; 0x80-0x95 the extended keys below; 0x96-0x9F
// the keys with modifiers below; 0xA0-0xAF a sample file's name, typed; 0xB0-0xBF a
// file-layer fault from the next two bytes; 0xC0-0xC7 a mouse event at the cell the
// next two bytes give; 0xC8 a bracketed paste of the next byte's count of bytes
// ('/' and '\' as '-' again); 0xC9 cuts the journal's file short to the next byte's
// count of 256-byte blocks, 0xCA makes the journal's next reservations fail as the
// next byte gives, both when the keys before them have been read; 0xCB-0xD6 the
// selection's and the floating paste's keys with modifiers below; 0xD7-0xD9 a
// selecting mouse event at the cell the next two bytes give; 0xDA and 0xDB Ctrl-PgUp
// and Ctrl-PgDn, which page the view; 0xDC a canvas of the size the next two bytes
// give (Alt-S, its two fields, and y to a question about a smaller size); 0xDD an
// idle tick (the journal's sync runs, in a dialog or not); 0xDE a resize of the
// terminal to the size the next two bytes give, never below 80 x 25 (a smaller
// terminal's console holds its events); 0xDF Alt-C, the palette picker; anything
// else the character of that code.
constexpr uint8_t extended_scan_codes[] = {59,  60, 61, 62, 63, 64, 65, 66, 67, 68, 133,  // F1-F11
                                           134, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83};  // F12, Home..Del
constexpr PcKey modified_keys[] = {
    {0, 59, key_modifier::shift}, {0, 63, key_modifier::shift}, {0, 68, key_modifier::shift},
    {'1', 0, key_modifier::alt},  {'0', 0, key_modifier::alt},  {',', 0, key_modifier::alt},
    {'.', 0, key_modifier::alt},  {0, 75, key_modifier::shift}, {0, 75, key_modifier::ctrl},
    {'x', 0, key_modifier::alt},
};
static_assert(std::size(modified_keys) == 0xA0 - 0x96);
constexpr PcKey selection_keys[] = {
    {0, 72, key_modifier::shift}, {0, 77, key_modifier::shift}, {0, 80, key_modifier::shift},
    {0, 71, key_modifier::shift}, {0, 81, key_modifier::shift}, {0, 79, key_modifier::shift},
    {'h', 0, key_modifier::alt},  {'v', 0, key_modifier::alt},  {'r', 0, key_modifier::alt},
    {'t', 0, key_modifier::alt},  {'m', 0, key_modifier::alt},  {0, 73, key_modifier::shift},
};
constexpr uint8_t selection_key_byte = 0xCB;
static_assert(std::size(selection_keys) == 0xD7 - selection_key_byte);
constexpr MouseEvent selecting_mouse_events[] = {
    {MouseAction::press, MouseButton::middle},
    {MouseAction::drag, MouseButton::middle},
    {MouseAction::drag, MouseButton::left, 0, 0, 0, mouse_modifier::alt},
};
constexpr uint8_t selecting_mouse_byte = 0xD7;
constexpr uint8_t paste_byte = 0xC8;
constexpr uint8_t view_up_byte = 0xDA, view_down_byte = 0xDB, canvas_size_byte = 0xDC;
constexpr uint8_t tick_byte = 0xDD, resize_byte = 0xDE, pen_colours_byte = 0xDF;
const char* const sample_names[] = {"MORVEX.SCN",       "PIC.TXT",    "PIC.ANS",  "PIC.CMP",
                                    "LOCKED.CMP",       "MORVEX.BIT", "PAL.PAL",  "SHORT.SCN",
                                    "SUB\\IN.SCN",      "FIFO.SCN",   "LINK.SCN", "NEW.SCN",
                                    "sub\\..\\pic.txt", "SUB",        "..",       "*.SCN"};
constexpr MouseEvent mouse_events[] = {
    {MouseAction::press, MouseButton::left},
    {MouseAction::drag, MouseButton::left},
    {MouseAction::release, MouseButton::left},
    {MouseAction::press, MouseButton::right},
    {MouseAction::wheel_up},
    {MouseAction::wheel_down},
    {MouseAction::wheel_up, MouseButton::none, 0, 0, 0, mouse_modifier::shift},
    {MouseAction::drag, MouseButton::right},
};
constexpr int fault_errors[] = {EIO, ENOSPC, EACCES, EROFS, ENXIO, EDQUOT, ENOENT, EISDIR};
constexpr FileOp fault_ops[] = {FileOp::open,        FileOp::read, FileOp::write,
                                FileOp::short_write, FileOp::sync, FileOp::close};

// Something done to the journal once `keys_before` keys have been read.
struct JournalHarm {
    size_t keys_before;
    bool cut;  // cut the file short, else make reservations fail
    uint8_t how;
};
std::vector<JournalHarm> harms;
constexpr int reserve_errors[] = {ENOSPC, EOPNOTSUPP, EIO, EDQUOT};

void do_harm(const JournalHarm& harm) {
    if (harm.cut) {
        if (!journal_path().empty() && truncate(journal_path().c_str(), off_t{harm.how} * 256) != 0)
            broken("the journal could not be cut short");
    } else {
        journal_inject_reserve_fault(reserve_errors[harm.how % std::size(reserve_errors)], harm.how / 4 % 8);
    }
}

void decode_input(const uint8_t* data, size_t size, ScriptedConsole& console) {
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        if (b == '/' || b == '\\') {
            console.key({'-', 0});
        } else if (b == 0) {
            console.key({' ', 0});
        } else if (b < 0x80) {
            console.key({b, 0});
        } else if (b < 0x80 + sizeof extended_scan_codes) {
            console.key({0, extended_scan_codes[b - 0x80]});
        } else if (b >= 0x96 && b < 0xA0) {
            console.key(modified_pc_key(modified_keys[b - 0x96], modified_keys[b - 0x96].modifiers));
        } else if (b == paste_byte) {
            if (i + 1 >= size) break;
            ++i;
            const size_t length = std::min<size_t>(data[i], size - i - 1);
            std::string pasted(reinterpret_cast<const char*>(data + i + 1), length);
            for (char& c : pasted)
                if (c == '/' || c == '\\') c = '-';
            console.paste(std::move(pasted));
            i += length;
        } else if (b >= 0xA0 && b <= 0xAF) {
            console.type(sample_names[b - 0xA0]);
        } else if (b >= 0xB0 && b <= 0xBF) {
            if (i + 2 >= size) break;
            const uint8_t what = data[++i], skip = data[++i];
            file_inject_fault(fault_ops[what % std::size(fault_ops)],
                              fault_errors[what / 8 % std::size(fault_errors)], skip % 32);
        } else if (b >= 0xC0 && b < 0xC0 + std::size(mouse_events)) {
            if (i + 2 >= size) break;
            MouseEvent event = mouse_events[b - 0xC0];
            event.column = static_cast<int16_t>(data[++i] % 80);
            event.half = static_cast<uint8_t>(data[i] >> 7);
            event.row = static_cast<int16_t>(data[++i] % 25);
            console.mouse(event);
        } else if (b >= selection_key_byte && b < selection_key_byte + std::size(selection_keys)) {
            const PcKey& k = selection_keys[b - selection_key_byte];
            console.key(modified_pc_key(k, k.modifiers));
        } else if (b >= selecting_mouse_byte &&
                   b < selecting_mouse_byte + std::size(selecting_mouse_events)) {
            if (i + 2 >= size) break;
            MouseEvent event = selecting_mouse_events[b - selecting_mouse_byte];
            event.column = static_cast<int16_t>(data[++i] % 80);
            event.row = static_cast<int16_t>(data[++i] % 25);
            console.mouse(event);
        } else if (b == view_up_byte || b == view_down_byte) {
            console.key(modified_pc_key(PcKey{0, static_cast<uint8_t>(b == view_up_byte ? 73 : 81)},
                                        key_modifier::ctrl));
        } else if (b == canvas_size_byte) {
            if (i + 2 >= size) break;
            // Small canvases, wide and tall ones, so that a run stays quick.
            const int columns = 1 + data[++i] * 3, rows = 1 + data[++i] * 7;
            console.key(modified_pc_key(PcKey{'s', 0}, key_modifier::alt));
            console.keys("Bksp*5 " + std::to_string(columns) + " Enter Bksp*5 " + std::to_string(rows) +
                         " Enter y");
        } else if (b == tick_byte) {
            console.queue.emplace_back(InputEvent::Kind::tick);
        } else if (b == resize_byte) {
            if (i + 2 >= size) break;
            const int columns = 80 + data[++i] % 48, rows = 25 + data[++i] % 32;
            console.queue.push_back(InputEvent::resize(columns, rows));
        } else if (b == pen_colours_byte) {
            console.key(modified_pc_key(PcKey{'c', 0}, key_modifier::alt));
        } else if (b == 0xC9 || b == 0xCA) {
            if (i + 1 >= size) break;
            harms.push_back({console.queue.size(), b == 0xC9, data[++i]});
        } else {
            console.key({b, 0});
        }
    }
}

// What closes every question: Escape leaves menus and pickers, Enter ends typed
// input, 'n' declines to quit, 'a' aborts a device error, '0' is a hex digit and a
// page, 's' a paint flag. Repeated, so that nested dialogs unwind too.
void queue_unwinding_tail(ScriptedConsole& console, size_t& tail_size) {
    const size_t before = console.queue.size();
    for (int round = 0; round < 40; ++round) console.keys("Esc*8 Enter n a 0 q n 1 s Space");
    tail_size = console.queue.size() - before;
}

}  // namespace

// Quits as a confirmed quit does: a journal kept for unsaved pages must replay to the
// document the history holds, count every page that differs from its file, and open
// again through morvex --recover's list.
void quit_and_check_the_kept_journal(ScriptedConsole& console) {
    const std::vector<uint8_t> want(history_image(), history_image() + history_image_size());
    const JournalKept kept = journal_close_at_quit();
    journal_inject_reserve_fault(0);
    if (kept.path.empty()) return;
    const std::string text = read_whole(kept.path);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    const JournalRecovery found = journal_replay(bytes.data(), bytes.size());
    if (!found.usable || found.records_dropped != 0) broken("the kept journal does not read whole");
    if (!std::equal(want.begin(), want.end(), history_image())) broken("the kept journal lost the drawing");
    for (int page : kept.pages)
        if (std::find(found.pages_changed.begin(), found.pages_changed.end(), page) ==
            found.pages_changed.end())
            broken("the kept journal leaves out an unsaved page");
    reset_program_state();
    console.queue.clear();
    console.keys("a");
    try {
        if (!kept_drawings_choose()) broken("the kept drawing is not offered");
    } catch (const ScriptEnded&) {
        broken("the list of kept drawings wants more keys");
    }
    if (!std::equal(want.begin(), want.end(), history_image())) broken("the kept drawing opens otherwise");
    journal_close_and_remove();
}

// The state directory is emptied before every input.
void empty_state_directory() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(root / "home" / "state", ignored))
        fs::remove_all(entry.path(), ignored);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (root.empty()) set_up_once();
    fs::current_path(work);
    refill_directory();
    empty_state_directory();
    reset_program_state();
    harms.clear();
    descriptors_at_start = open_descriptors();
    ScriptedConsole& console = install_scripted_console();
    if (size == 0) {
        if (fchdir(fuzzer_directory) != 0) broken("cannot return to the fuzzer's directory");
        return 0;
    }
    // The first byte chooses a start with or without the title window, and the
    // journal left by an earlier session.
    const bool title = data[0] & 1;
    const int journal_kind = (data[0] >> 1) % journal_kinds;
    leave_journal(journal_kind);
    decode_input(data + 1, size - 1, console);
    size_t tail = 0;
    queue_unwinding_tail(console, tail);
    const size_t queued = console.queue.size();
    size_t next_harm = 0;
    try {
        start_up(title ? 0 : 1);
        if (journal_kind == 0 || !recovery_offer_journals()) {
            history_start();
            journal_set_reserve_piece(4096);  // grown often, so that a cut meets a growth too
            journal_open();
        }
        check_editor();
        while (console.queue.size() > tail) {
            for (; next_harm < harms.size() && harms[next_harm].keys_before <= queued - console.queue.size();
                 ++next_harm)
                do_harm(harms[next_harm]);
            const bool going_on = main_loop_pass();
            console.frames.clear();
            check_editor();
            if (!going_on) break;
        }
    } catch (const ScriptEnded&) {
        // A question the tail cannot answer: not a fault of the editor's state.
    }
    file_clear_faults();
    quit_and_check_the_kept_journal(console);
    if (fchdir(fuzzer_directory) != 0) broken("cannot return to the fuzzer's directory");
    return 0;
}
