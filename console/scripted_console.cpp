// The scripted console: a key queue in, frames, tones and delays out.
#include "console/scripted_console.hpp"

#include <cctype>
#include <cstdlib>

namespace {
struct NamedKey {
    std::string_view name;
    PcKey key;
};
constexpr NamedKey named_keys[] = {
    {"F1", {0, 59}},   {"F2", {0, 60}},    {"F3", {0, 61}},    {"F4", {0, 62}},   {"F5", {0, 63}},
    {"F6", {0, 64}},   {"F7", {0, 65}},    {"F8", {0, 66}},    {"F9", {0, 67}},   {"F10", {0, 68}},
    {"F11", {0, 133}}, {"F12", {0, 134}},  {"Home", {0, 71}},  {"Up", {0, 72}},   {"PgUp", {0, 73}},
    {"Left", {0, 75}}, {"Right", {0, 77}}, {"End", {0, 79}},   {"Down", {0, 80}}, {"PgDn", {0, 81}},
    {"Ins", {0, 82}},  {"Del", {0, 83}},   {"Enter", {13, 0}}, {"Esc", {27, 0}},  {"Space", {32, 0}},
    {"Tab", {9, 0}},   {"Bksp", {8, 0}},
};
}  // namespace

PcKey key_by_name(std::string_view name) {
    for (const auto& k : named_keys)
        if (k.name == name) return k.key;
    if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" && std::isalpha(static_cast<unsigned char>(name[5])))
        return PcKey{static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[5])) - 'A' + 1), 0};
    throw std::invalid_argument("unknown key name: " + std::string(name));
}

static bool is_key_name(std::string_view name) {
    try {
        key_by_name(name);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

void ScriptedConsole::type(std::string_view text) {
    for (char c : text) queue.push_back(PcKey{static_cast<uint8_t>(c), 0});
}

void ScriptedConsole::keys(std::string_view spec) {
    size_t pos = 0;
    while (pos < spec.size()) {
        while (pos < spec.size() && spec[pos] == ' ') ++pos;
        size_t end = spec.find(' ', pos);
        if (end == std::string_view::npos) end = spec.size();
        std::string_view token = spec.substr(pos, end - pos);
        pos = end;
        if (token.empty()) continue;
        size_t star = token.rfind('*');
        if (star != std::string_view::npos && star > 0 && star + 1 < token.size() &&
            is_key_name(token.substr(0, star))) {
            int count = std::atoi(std::string(token.substr(star + 1)).c_str());
            PcKey k = key_by_name(token.substr(0, star));
            for (int i = 0; i < count; ++i) queue.push_back(k);
        } else if (is_key_name(token)) {
            queue.push_back(key_by_name(token));
        } else {
            type(token);
        }
    }
}

std::string Frame::row_text(int row) const {
    std::string text;
    for (int c = 0; c < columns; ++c) {
        uint8_t ch = at(c, row).ch;
        text += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : (ch == 0 ? ' ' : '?');
    }
    return text;
}

void ScriptedConsole::record_frame() {
    Frame f;
    f.columns = console_columns();
    f.page = console_state.shown_page;
    const Cell* page = display_memory.page(f.page);
    for (int i = 0; i < max_page_cells; ++i) f.cells[i] = page[i];
    f.cursor_col = console_state.cursor_col[f.page];
    f.cursor_row = console_state.cursor_row[f.page];
    f.bright_backgrounds = console_state.bright_backgrounds;
    f.border_colour = console_state.border_colour;
    frames.push_back(f);
}

PcKey ScriptedConsole::wait_key() {
    record_frame();
    if (queue.empty()) throw ScriptEnded();
    PcKey k = queue.front();
    queue.pop_front();
    return k;
}

void ScriptedConsole::bell(int hz) {
    record_frame();
    tones.push_back(hz);
}

void ScriptedConsole::sleep_ms(int ms) {
    record_frame();
    delays.push_back(ms);
}

ScriptedConsole& install_scripted_console() {
    auto console = std::make_unique<ScriptedConsole>();
    ScriptedConsole& ref = *console;
    console_install(std::move(console));
    return ref;
}
