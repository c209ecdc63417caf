// What the user is told about the journal while the editor runs and at a quit.
#include "app/journal_notices.hpp"

#include "app/recovery.hpp"
#include "console/console.hpp"
#include "model/state.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

// The error box holds 36 characters a line: a longer reason goes on a second line,
// broken between words.
std::string broken_for_the_error_box(const std::string& text) {
    constexpr size_t room = 36;
    if (text.size() <= room) return text;
    size_t at = text.rfind(' ', room);
    if (at == std::string::npos || at == 0) at = room;
    return text.substr(0, at) + "\n  " + text.substr(text[at] == ' ' ? at + 1 : at);
}

std::string fitted(const std::string& path, size_t room) {
    return path.size() <= room ? path : "..." + path.substr(path.size() - (room - 3));
}

void tell_rebuilt(const std::string& path) {
    open_window(3, 10, 74, 4, ui_colour(UiSlot::information), framed_window, nullptr);
    window_printf("\n  Another program cut the journal short. A new one keeps the drawing:\n  %s",
                  fitted(path, 70).c_str());
    console_wait_any_key();
    close_window();
}

}  // namespace

void journal_notices_show() {
    const JournalNotice notice = journal_take_notice();
    if (notice.kind == JournalNotice::Kind::stopped)
        error_box(broken_for_the_error_box("No journal: " + notice.text).c_str());
    else if (notice.kind == JournalNotice::Kind::rebuilt)
        tell_rebuilt(notice.text);
}

std::string journal_notices_kept_text(const JournalKept& kept) {
    if (kept.path.empty()) return "";
    const char* verb = kept.pages.size() == 1 ? " is" : " are";
    return "morvex: the unsaved " + recovery_pages_text(kept.pages) + verb + " kept in " + kept.path +
           (kept.whole ? "" : " (as far as the journal got before it stopped)") +
           "\nmorvex: 'morvex --recover' brings " + (kept.pages.size() == 1 ? "it" : "them") + " back\n";
}
