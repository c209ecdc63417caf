// Finding the journals that sessions left behind, asking about each, and recovering
// the one the user takes.
#include "app/recovery.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/display.hpp"
#include "model/document.hpp"
#include "model/history.hpp"
#include "model/journal.hpp"
#include "model/page.hpp"
#include "model/sauce.hpp"
#include "model/state.hpp"
#include "ui/window.hpp"

namespace {

constexpr const char* journal_prefix = "session-";
constexpr const char* journal_suffix = ".journal";

// The process id in a journal's name ("session-<date>-<time>-<pid>.journal"), or -1.
long journal_pid(const std::string& name) {
    const size_t prefix = std::strlen(journal_prefix), suffix = std::strlen(journal_suffix);
    if (name.size() <= prefix + suffix || name.compare(0, prefix, journal_prefix) != 0 ||
        name.compare(name.size() - suffix, suffix, journal_suffix) != 0)
        return -1;
    const size_t end = name.size() - suffix, dash = name.rfind('-', end);
    if (dash == std::string::npos || dash + 1 >= end || end - dash > 10) return -1;
    long pid = 0;
    for (size_t i = dash + 1; i < end; ++i) {
        if (name[i] < '0' || name[i] > '9') return -1;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// The names of journals in the directory, newest first (the names sort by time).
std::vector<std::string> journal_names(int dir_fd) {
    std::vector<std::string> names;
    const int listing = ::dup(dir_fd);
    DIR* d = listing >= 0 ? fdopendir(listing) : nullptr;
    if (!d) {
        if (listing >= 0) ::close(listing);
        return names;
    }
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        const long pid = journal_pid(name);
        if (pid > 0 && pid != getpid()) names.push_back(name);
    }
    closedir(d);
    std::sort(names.rbegin(), names.rend());
    return names;
}

// The longest journal read: far past any session's, and short of what a file that
// never ends (a link to /dev/zero) would take.
constexpr off_t longest_journal = off_t{256} << 20;
// The clock ticks of a process's start are whole seconds after a boot time that
// is itself rounded: a start this much after the journal's is still the same one.
constexpr int64_t start_slack = 2;

// A journal as the scan found it: read and locked, passed over, or too long to read.
enum class Found { read, passed_over, too_long };

// A journal's bytes in memory of their own. A journal ends in the room reserved ahead
// of its records, zeros up to a megabyte: those blocks are not copied, so their pages
// stay the kernel's zero page, and an orphaned journal with nothing in it costs its
// records' memory to look at, not its room's.
class JournalBytes {
public:
    JournalBytes() = default;
    ~JournalBytes() { release(); }
    JournalBytes(const JournalBytes&) = delete;
    JournalBytes& operator=(const JournalBytes&) = delete;
    const uint8_t* data() const { return bytes_ ? bytes_ : &none_; }
    size_t size() const { return length_; }

    // Fills the buffer from the file, at most `most` bytes; a file that is shorter by
    // now gives what it has.
    void read_from(int fd, size_t most) {
        release();
        if (most == 0) return;
        void* map = ::mmap(nullptr, most, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) return;
        bytes_ = static_cast<uint8_t*>(map);
        mapped_ = most;
        uint8_t block[16384];
        size_t at = 0;
        while (at < most) {
            const ssize_t n = ::read(fd, block, std::min(sizeof block, most - at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            const auto got = static_cast<size_t>(n);
            if (std::any_of(block, block + got, [](uint8_t b) { return b != 0; }))
                std::memcpy(bytes_ + at, block, got);
            at += got;
        }
        length_ = at;
    }

private:
    void release() {
        if (bytes_) ::munmap(bytes_, mapped_);
        bytes_ = nullptr;
        mapped_ = length_ = 0;
    }
    uint8_t* bytes_ = nullptr;
    size_t mapped_ = 0, length_ = 0;
    static constexpr uint8_t none_ = 0;
};

// Opens a journal the way the file layer opens a file: never through a link, never
// waiting on a FIFO or a device, and only when it is a regular file of the user's.
// The lock is held until `fd` is closed, so that two editors starting at once do
// not both take it; a running session holds the lock on its own journal.
Found open_journal(int dir_fd, const std::string& name, int& fd, JournalBytes& bytes) {
    fd = ::openat(dir_fd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Found::passed_over;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        ::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return Found::passed_over;
    if (st.st_size > longest_journal) return Found::too_long;
    bytes.read_from(fd, static_cast<size_t>(st.st_size));
    return Found::read;
}

// Whether the session that wrote a journal still runs: a process of the id in its
// name that started no later than the journal. After a reboot the id may belong to
// a process that started since, and the journal is then an orphan.
bool session_running(long pid, const JournalBytes& bytes) {
    if (!recovery_process_alive(pid)) return false;
    int64_t journal_started = 0;
    const int64_t process_started = recovery_process_start(pid);
    if (!journal_start_time(bytes.data(), bytes.size(), journal_started) || process_started < 0) return true;
    return process_started <= journal_started + start_slack;
}

// What the document was before a journal was tried, to put back on N.
struct Saved {
    std::vector<uint8_t> image;
    std::array<Page, page_count> pages;  // their names, layouts and art facts
    uint8_t bright_backgrounds;
    uint8_t page, half_block_mode;
    PlotUnit x, y;
    void keep() {
        document_capture(image);
        std::ranges::copy(document_pages(), pages.begin());
        bright_backgrounds = editor.bright_backgrounds;
        page = editor.current_page, x = editor.cursor_x, y = editor.cursor_y;
        half_block_mode = editor.half_block_mode;
    }
    void put_back() const {
        show();
        history_reset();
    }
    // Everything but the history: the question shows the pages as they were while
    // the replayed history waits for the answer.
    void show() const {
        for (int p = 0; p < page_count; ++p) {
            Page& page = page_record(p);
            page.file_name = pages[p].file_name;
            page.file_format = pages[p].file_format;
            page.sauce = pages[p].sauce;
            page.cut = pages[p].cut;
        }
        editor.bright_backgrounds = bright_backgrounds;
        console_set_bright_backgrounds(bright_backgrounds != 0);
        document_select_page(page);
        editor.half_block_mode = editor.seen_half_block_mode = half_block_mode;
        document_restore(image.data(), image.size());
        set_half_block_geometry(half_block_mode);
        editor.cursor_x = x, editor.cursor_y = y;
    }
};

std::string pages_text(const std::vector<int>& pages) {
    std::string text = pages.size() == 1 ? "page " : "pages ";
    for (size_t i = 0; i < pages.size(); ++i) text += (i ? ", " : "") + std::to_string(pages[i]);
    return text;
}

std::string when_text(const std::string& path) {
    struct stat st {};
    const std::time_t when = ::stat(path.c_str(), &st) == 0 ? st.st_mtime : std::time(nullptr);
    std::tm local{};
    localtime_r(&when, &local);
    char text[40];
    std::strftime(text, sizeof text, "%d %b %Y, %H:%M", &local);
    return text;
}

// A path for a window line of `room` characters: its end, which names the file.
std::string fitted(const std::string& path, size_t room) {
    return path.size() <= room ? path : "..." + path.substr(path.size() - (room - 3));
}

void tell(const std::string& first, const std::string& second) {
    open_window(3, 10, 74, 4, ui_colour(UiSlot::information), framed_window, nullptr);
    window_printf("\n  %s\n  %s", first.c_str(), second.c_str());
    console_wait_any_key();
    close_window();
}

// The question on one line where it fits, else with the pages on a second: the
// date and three or four pages make it longer than a line.
bool ask_to_recover(const std::string& when, const std::vector<int>& pages) {
    constexpr size_t room = 70;
    std::string first = "Recover the unsaved drawing of " + when,
                second = "(" + pages_text(pages) + ")? (Y/N)";
    if (first.size() + 1 + second.size() <= room) {
        first += " " + second;
        second.clear();
    }
    open_window(3, 11, 74, second.empty() ? 3 : 4, ui_colour(UiSlot::quit_confirmation), framed_window,
                nullptr);
    window_printf("\n  %s", first.c_str());
    if (!second.empty()) window_printf("\n  %s", second.c_str());
    int c;
    do c = console_read_character();
    while (c != 'Y' && c != 'y' && c != 'N' && c != 'n');
    close_window();
    return c == 'Y' || c == 'y';
}

std::string records_text(int count) {
    return std::to_string(count) + (count == 1 ? " record was" : " records were") + " dropped.";
}

// A journal the editor is done with: kept under a name that is not offered again,
// and the user told where, after `why`. With `why_then` the place goes on the
// second line after it.
void keep_aside(int dir_fd, const std::string& dir, const std::string& name, const std::string& why,
                const char* why_then = nullptr) {
    const std::string kept = "kept-" + name;
    if (::renameat(dir_fd, name.c_str(), dir_fd, kept.c_str()) == 0) {
        const std::string where = dir + "/" + kept;
        if (why_then)
            tell(why, why_then + fitted(where, 70 - std::strlen(why_then)));
        else
            tell(why, fitted(where, 70));
    } else {
        tell(why, std::string("It could not be renamed: ") + std::strerror(errno));
    }
}

// One journal that the scan opened and locked: true when it was recovered.
bool offer(int dir_fd, const std::string& dir, const std::string& name, const JournalBytes& bytes,
           Saved& saved) {
    const std::string path = dir + "/" + name;
    saved.keep();
    const JournalRecovery found = journal_replay(bytes.data(), bytes.size());
    if (!found.usable) {
        saved.put_back();
        keep_aside(dir_fd, dir, name,
                   found.other_version ? "A journal of another version of MORVEX is not read. It is kept as"
                                       : "A journal of an earlier session could not be read. It is kept as");
        return false;
    }
    if (found.pages_changed.empty()) {
        saved.put_back();
        // Nothing was drawn in that session, as far as it could be read: only a
        // journal read whole is known to hold nothing.
        if (found.records_dropped == 0)
            ::unlinkat(dir_fd, name.c_str(), 0);
        else
            keep_aside(dir_fd, dir, name,
                       "An earlier journal was cut short: " + records_text(found.records_dropped),
                       "It is kept as ");
        return false;
    }
    // The question is asked over the pages as they were; Y takes the replay's result.
    Saved replayed;
    replayed.keep();
    saved.show();
    if (!ask_to_recover(when_text(path), found.pages_changed)) {
        history_reset();
        // A journal whose records all came whole is kept without the space it had
        // reserved after them.
        if (found.records_dropped == 0 && found.records.size() < bytes.size()) {
            const int fd = ::openat(dir_fd, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                if (::ftruncate(fd, static_cast<off_t>(found.records.size())) != 0) {
                    // it is kept as it is
                }
                ::close(fd);
            }
        }
        keep_aside(dir_fd, dir, name, "The unsaved drawing is kept in");
        return false;
    }
    replayed.show();
    const bool carried_on = journal_open_with(found.records, found.start_image);
    // What could not be read stays on the disk: the journal is no longer whole. Without
    // a journal of its own (the editor then says why), the drawing stays kept for
    // morvex --recover rather than being offered again as a crash.
    if (found.records_dropped > 0)
        keep_aside(dir_fd, dir, name, "The journal was cut short: " + records_text(found.records_dropped),
                   "It is kept as ");
    else if (carried_on)
        ::unlinkat(dir_fd, name.c_str(), 0);
    else
        ::renameat(dir_fd, name.c_str(), dir_fd, ("kept-" + name).c_str());
    return true;
}

// One name from the scan: passed over, offered, or kept aside unread.
bool consider(int dir_fd, const std::string& dir, const std::string& name, Saved& saved) {
    int fd = -1;
    JournalBytes bytes;
    const Found found = open_journal(dir_fd, name, fd, bytes);
    bool recovered = false;
    if (found == Found::too_long)
        keep_aside(dir_fd, dir, name, "A journal of an earlier session is too large to read. It is kept as");
    else if (found == Found::read && !session_running(journal_pid(name), bytes))
        recovered = offer(dir_fd, dir, name, bytes, saved);
    if (fd >= 0) ::close(fd);
    return recovered;
}

}  // namespace

std::vector<uint8_t> recovery_read_journal(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

bool recovery_process_alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

int64_t recovery_process_start(long pid) {
    // The start is the 22nd field of the process's stat line, in clock ticks since
    // the boot; the fields after the name (which may hold spaces) count from its ')'.
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat_file, line);
    const size_t name_end = line.rfind(')');
    if (name_end == std::string::npos) return -1;
    std::istringstream fields(line.substr(name_end + 1));
    std::string field;
    for (int i = 3; i < 22 && fields >> field;) ++i;
    unsigned long long ticks = 0;
    if (!(fields >> ticks)) return -1;
    std::ifstream boot_file("/proc/stat");
    long long boot = -1;
    for (std::string word; boot_file >> word;)
        if (word == "btime") {
            boot_file >> boot;
            break;
        }
    const long per_second = ::sysconf(_SC_CLK_TCK);
    if (boot < 0 || per_second <= 0) return -1;
    return boot + static_cast<int64_t>(ticks / static_cast<unsigned long long>(per_second));
}

bool recovery_offer_journals() {
    const std::string dir = journal_directory();
    if (dir.empty()) return false;
    // A folder that is not the user's alone is not read: the journal this session
    // cannot open says so.
    const int dir_fd = journal_open_directory();
    if (dir_fd < 0) return false;
    Saved saved;
    bool recovered = false;
    for (const std::string& name : journal_names(dir_fd))
        if ((recovered = consider(dir_fd, dir, name, saved))) break;
    ::close(dir_fd);
    return recovered;
}

std::vector<int> recovery_pages_of(const std::vector<uint8_t>& bytes, std::vector<std::string>* names) {
    Saved saved;
    saved.keep();
    const JournalRecovery found = journal_replay(bytes.data(), bytes.size());
    if (names && found.usable)
        for (int page : found.pages_changed) names->emplace_back(page_record(page).file_name.c_str());
    saved.put_back();
    return found.usable ? found.pages_changed : std::vector<int>{};
}

bool recovery_take(const std::string& path) {
    const std::vector<uint8_t> bytes = recovery_read_journal(path);
    Saved saved;
    saved.keep();
    const JournalRecovery found = journal_replay(bytes.data(), bytes.size());
    if (!found.usable || found.pages_changed.empty()) {
        saved.put_back();
        return false;
    }
    // Kept where it is while this session has no journal to carry it on.
    if (journal_open_with(found.records, found.start_image)) ::unlink(path.c_str());
    return true;
}

std::string recovery_pages_text(const std::vector<int>& pages) { return pages_text(pages); }
