// The drawings kept in the journal directory: listing them for morvex --recover,
// opening the one chosen, and removing those older than 30 days.
#include "app/kept_drawings.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

#include "app/recovery.hpp"
#include "console/console.hpp"
#include "console/keys.hpp"
#include "model/journal.hpp"
#include "model/state.hpp"
#include "ui/window.hpp"

namespace {

constexpr const char* kept_prefix = "kept-";
constexpr std::time_t kept_for = 30 * 24 * 60 * 60;
// The most the list shows, one letter each; older ones are left out of it.
constexpr size_t most_shown = 18;

// Each kept file of the directory that is a regular file of this user, with its status.
template <typename Visit>
void each_kept_file(const std::string& dir, Visit visit) {
    DIR* d = opendir(dir.c_str());
    if (!d) return;
    while (const dirent* entry = readdir(d)) {
        const std::string name = entry->d_name;
        if (!name.starts_with(kept_prefix)) continue;
        std::string path = dir;
        path += '/';
        path += name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
            visit(path, st);
    }
    closedir(d);
}

std::string when_text(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char text[40];
    std::strftime(text, sizeof text, "%d %b %Y, %H:%M", &local);
    return text;
}

void tell(const std::string& line) {
    open_window(3, 10, 74, 3, ui_colour(UiSlot::information), framed_window, nullptr);
    window_printf("\n  %s", line.c_str());
    console_wait_any_key();
    close_window();
}

// The list, one letter a line; the index of the one chosen, or -1 for Escape.
int ask_which(const std::vector<KeptDrawing>& kept) {
    const size_t shown = std::min(kept.size(), most_shown);
    open_window(3, 1, 74, static_cast<int>(shown) + 4, ui_colour(UiSlot::information), framed_window,
                nullptr);
    window_printf("\n  Kept drawings, newest first. A letter opens one, Esc opens none.\n");
    for (size_t i = 0; i < shown; ++i) {
        std::string line = when_text(kept[i].when) + "   " + recovery_pages_text(kept[i].pages) + "   ";
        for (size_t n = 0; n < kept[i].names.size(); ++n) line += (n ? ", " : "") + kept[i].names[n];
        window_printf("\n  %c  %s", static_cast<char>('a' + i), line.substr(0, 67).c_str());
    }
    int chosen = -2;
    while (chosen == -2) {
        const int c = console_read_character();
        const int letter = c >= 'A' && c <= 'Z' ? c - 'A' : c - 'a';
        if (c == key::escape)
            chosen = -1;
        else if (letter >= 0 && static_cast<size_t>(letter) < shown)
            chosen = letter;
    }
    close_window();
    return chosen;
}

}  // namespace

std::vector<KeptDrawing> kept_drawings_list() {
    std::vector<KeptDrawing> kept;
    const std::string dir = journal_directory();
    if (dir.empty()) return kept;
    each_kept_file(dir, [&](const std::string& path, const struct stat& st) {
        std::vector<std::string> names;
        std::vector<int> pages = recovery_pages_of(recovery_read_journal(path), &names);
        if (!pages.empty()) kept.push_back({path, st.st_mtime, std::move(pages), std::move(names)});
    });
    // Newest first; the names break a tie the same way every time.
    std::sort(kept.begin(), kept.end(), [](const KeptDrawing& a, const KeptDrawing& b) {
        return a.when != b.when ? a.when > b.when : a.path > b.path;
    });
    return kept;
}

void kept_drawings_expire(std::time_t now) {
    const std::string dir = journal_directory();
    if (dir.empty()) return;
    each_kept_file(dir, [&](const std::string& path, const struct stat& st) {
        if (st.st_mtime < now - kept_for) ::unlink(path.c_str());
    });
}

bool kept_drawings_choose() {
    const std::vector<KeptDrawing> kept = kept_drawings_list();
    if (kept.empty()) {
        tell("There are no kept drawings.");
        return false;
    }
    const int chosen = ask_which(kept);
    if (chosen < 0) return false;
    if (recovery_take(kept[static_cast<size_t>(chosen)].path)) return true;
    tell("That drawing could not be read.");
    return false;
}
