// Finding the journals that sessions left behind, asking about each, and recovering
// the one the user takes.
#include "core/recovery.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/display.hpp"
#include "core/document.hpp"
#include "core/history.hpp"
#include "core/journal.hpp"
#include "core/sauce.hpp"
#include "core/state.hpp"
#include "files/screen_files.hpp"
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

// The journals of sessions that are gone, newest first (the names sort by time).
std::vector<std::string> orphaned_journals(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (!d) return names;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        const long pid = journal_pid(name);
        if (pid > 0 && pid != getpid() && !recovery_process_alive(pid)) names.push_back(name);
    }
    closedir(d);
    std::sort(names.rbegin(), names.rend());
    return names;
}

// What the document was before a journal was tried, to put back on N.
struct Saved {
    std::vector<uint8_t> image = std::vector<uint8_t>(document_image::size);
    FileName names[page_count];
    FileFormat formats[page_count];
    SauceInfo sauce[page_count];
    CutArtFile cut[page_count];
    uint8_t bright_backgrounds;
    uint8_t page;
    int16_t x, y;
    void keep() {
        document_capture(image.data());
        std::copy(std::begin(file_names), std::end(file_names), names);
        std::memcpy(formats, file_formats, sizeof formats);
        std::copy(std::begin(page_sauce), std::end(page_sauce), sauce);
        std::copy(std::begin(cut_art_files), std::end(cut_art_files), cut);
        bright_backgrounds = editor.bright_backgrounds;
        page = editor.current_page, x = editor.cursor_x, y = editor.cursor_y;
    }
    void put_back() const {
        show();
        history_reset();
    }
    // Everything but the history: the question shows the pages as they were while
    // the replayed history waits for the answer.
    void show() const {
        std::copy(std::begin(names), std::end(names), file_names);
        std::memcpy(file_formats, formats, sizeof formats);
        std::copy(std::begin(sauce), std::end(sauce), page_sauce);
        std::copy(std::begin(cut), std::end(cut), cut_art_files);
        editor.bright_backgrounds = bright_backgrounds;
        console_set_bright_backgrounds(bright_backgrounds != 0);
        editor.current_page = page;
        editor.page_cells = display_memory.page(page);
        window_stack.window_page = editor.page_cells;
        document_restore(image.data());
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

bool ask_to_recover(const std::string& when, const std::vector<int>& pages) {
    const std::string question =
        "Recover the unsaved drawing of " + when + " (" + pages_text(pages) + ")? (Y/N)";
    open_window(3, 11, 74, 3, ui_colour(UiSlot::quit_confirmation), framed_window, nullptr);
    window_printf("\n  %s", fitted(question, 70).c_str());
    int c;
    do c = console_read_character();
    while (c != 'Y' && c != 'y' && c != 'N' && c != 'n');
    close_window();
    return c == 'Y' || c == 'y';
}

// A journal's bytes in memory of their own. The journal ends in the room reserved
// ahead of its records, zeros up to a megabyte: those blocks are not copied, so their
// pages stay the kernel's zero page, and an orphaned journal with nothing in it costs
// its records' memory to look at, not its room's.
class JournalBytes {
public:
    explicit JournalBytes(const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st {};
        if (fd < 0) return;
        if (::fstat(fd, &st) == 0 && st.st_size > 0) read_from(fd, static_cast<size_t>(st.st_size));
        ::close(fd);
    }
    ~JournalBytes() {
        if (bytes) ::munmap(bytes, length);
    }
    JournalBytes(const JournalBytes&) = delete;
    JournalBytes& operator=(const JournalBytes&) = delete;
    const uint8_t* data() const { return bytes ? bytes : &none; }
    size_t size() const { return length; }

private:
    void read_from(int fd, size_t most) {
        void* map = ::mmap(nullptr, most, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (map == MAP_FAILED) return;
        bytes = static_cast<uint8_t*>(map);
        length = most;
        uint8_t block[16384];
        size_t at = 0;
        while (at < most) {
            const ssize_t n = ::pread(fd, block, std::min(sizeof block, most - at), static_cast<off_t>(at));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            const auto got = static_cast<size_t>(n);
            if (std::any_of(block, block + got, [](uint8_t b) { return b != 0; }))
                std::memcpy(bytes + at, block, got);
            at += got;
        }
        length = at;  // a file cut shorter meanwhile ends where its reads ended
    }
    uint8_t* bytes = nullptr;
    size_t length = 0;
    static constexpr uint8_t none = 0;
};

// N, or a journal that cannot be read: the file stays, under a name that is not
// offered again.
void keep_aside(const std::string& dir, const std::string& name, const char* why) {
    const std::string kept = dir + "/kept-" + name;
    if (std::rename((dir + "/" + name).c_str(), kept.c_str()) == 0)
        tell(why, fitted(kept, 70));
    else
        tell(why, std::string("It could not be renamed: ") + std::strerror(errno));
}

// One journal: true when it was recovered.
bool offer(const std::string& dir, const std::string& name, Saved& saved) {
    const std::string path = dir + "/" + name;
    const JournalBytes bytes(path);
    saved.keep();
    const JournalRecovery found = journal_replay(bytes.data(), bytes.size());
    if (!found.usable) {
        saved.put_back();
        keep_aside(dir, name, "A journal of an earlier session could not be read. It is kept as");
        return false;
    }
    if (found.pages_changed.empty()) {  // nothing was drawn in that session
        saved.put_back();
        ::unlink(path.c_str());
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
        if (found.records_dropped == 0 && found.records.size() < bytes.size())
            if (::truncate(path.c_str(), static_cast<off_t>(found.records.size())) != 0) {
                // it is kept as it is
            }
        keep_aside(dir, name, "The unsaved drawing is kept in");
        return false;
    }
    replayed.show();
    std::string error;
    if (journal_open_with(found.records, found.start_image, &error)) ::unlink(path.c_str());
    if (found.records_dropped > 0)
        tell("The journal was cut short: " + std::to_string(found.records_dropped) +
                 (found.records_dropped == 1 ? " record was" : " records were") + " dropped.",
             "Everything up to the last whole record is back.");
    return true;
}

}  // namespace

bool recovery_process_alive(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

bool recovery_offer_journals() {
    const std::string dir = journal_directory();
    if (dir.empty()) return false;
    Saved saved;
    for (const std::string& name : orphaned_journals(dir))
        if (offer(dir, name, saved)) return true;
    return false;
}
