// The settings file reader. Every key has one parser that either takes the value or
// says what is wrong with it; a line that fails keeps the value already in force.
#include "model/settings.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/cp437.hpp"

namespace {

// A settings file is a few lines; anything longer is not one (a device, a mistake).
constexpr size_t settings_most_bytes = size_t{64} * 1024;
// SAUCE keeps the author and group in 20-byte fields.
constexpr size_t sauce_name_bytes = 20;
constexpr size_t undo_budget_most_mb = 4096;

std::string_view trim(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool is_control_character(char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }

bool has_control_characters(std::string_view text) { return std::ranges::any_of(text, is_control_character); }

// Each parser returns an empty string when it took the value, else what is wrong.
using KeyParser = std::string (*)(std::string_view value, Settings& into);

std::string parse_sauce_name(std::string_view value, std::string& field) {
    if (value.size() > sauce_name_bytes) return "longer than 20 characters";
    if (has_control_characters(value)) return "holds control characters";
    field = value;
    return {};
}

std::string parse_author(std::string_view value, Settings& into) {
    return parse_sauce_name(value, into.author);
}
std::string parse_group(std::string_view value, Settings& into) {
    return parse_sauce_name(value, into.group);
}

std::string parse_undo_budget(std::string_view value, Settings& into) {
    size_t number = 0;
    if (value.empty()) return "not a number";
    for (char c : value) {
        if (c < '0' || c > '9') return "not a number";
        number = number * 10 + static_cast<size_t>(c - '0');
        if (number > undo_budget_most_mb) break;
    }
    if (number < 1 || number > undo_budget_most_mb) return "not between 1 and 4096";
    into.undo_budget_mb = number;
    return {};
}

std::string parse_mouse(std::string_view value, Settings& into) {
    const std::string word = lower(value);
    if (word == "on" || word == "yes" || word == "true" || word == "1") {
        into.mouse = true;
    } else if (word == "off" || word == "no" || word == "false" || word == "0") {
        into.mouse = false;
    } else {
        return "not on or off";
    }
    return {};
}

std::string parse_export_format(std::string_view value, Settings& into) {
    const std::string word = lower(value);
    for (const char* name : {"utf8", "ans", "xb", "bin", "png"})
        if (word == name) {
            into.export_format = word;
            return {};
        }
    return "not one of utf8, ans, xb, bin, png";
}

// A leading ~/ stands for the home directory. The file must be there and readable
// when MORVEX starts, or the dialogs would silently keep their built-in colours.
std::string parse_colour_file(std::string_view value, Settings& into) {
    if (value.empty()) {
        into.colour_file.clear();
        return {};
    }
    std::string path(value);
    if (path.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return "names ~ but HOME is not set";
        path = home + path.substr(1);
    }
    if (access(path.c_str(), R_OK) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    into.colour_file = path;
    return {};
}

// Ten glyphs, written as the characters themselves ("░▒▓█▀▄▌▐■·", UTF-8) or as ten
// CP437 codes in decimal separated by blanks ("176 177 178 219 223 220 221 222 254 250").
std::string parse_glyphs(std::string_view text, std::array<uint8_t, 10>& glyphs) {
    size_t count = 0;
    if (text.find_first_of(" \t") != std::string_view::npos) {
        while (!(text = trim(text)).empty()) {
            const size_t end = std::min(text.find_first_of(" \t"), text.size());
            int code = 0;
            for (char c : text.substr(0, end)) {
                if (c < '0' || c > '9' || code > 255) return "not ten codes from 0 to 255";
                code = code * 10 + (c - '0');
            }
            if (code > 255 || count == glyphs.size()) return "not ten codes from 0 to 255";
            glyphs[count++] = static_cast<uint8_t>(code);
            text.remove_prefix(end);
        }
    } else {
        for (size_t i = 0; i < text.size();) {
            const auto lead = static_cast<unsigned char>(text[i]);
            const size_t length = lead < 0x80    ? 1
                                  : lead >= 0xF0 ? 4
                                  : lead >= 0xE0 ? 3
                                  : lead >= 0xC0 ? 2
                                                 : 0;
            if (length == 0 || i + length > text.size()) return "not UTF-8";
            char32_t c = length == 1 ? lead : lead & (0x7F >> length);
            for (size_t k = 1; k < length; ++k) {
                const auto next = static_cast<unsigned char>(text[i + k]);
                if ((next & 0xC0) != 0x80) return "not UTF-8";
                c = (c << 6) | (next & 0x3F);
            }
            const int code = cp437_from_unicode(c);
            if (code < 0) return "holds a character CP437 does not have";
            if (count == glyphs.size()) return "not ten characters";
            glyphs[count++] = static_cast<uint8_t>(code);
            i += length;
        }
    }
    if (count != glyphs.size()) return "not ten characters";
    return {};
}

// "N glyphs": the set at position N from 1, which a number past the last set adds.
std::string parse_character_set(std::string_view value, Settings& into) {
    CharacterSetLine line;
    size_t digits = 0;
    while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9' && line.position < 1000)
        line.position = line.position * 10 + static_cast<size_t>(value[digits++] - '0');
    if (digits == 0 || line.position < 1 || line.position >= 1000 || digits == value.size() ||
        (value[digits] != ' ' && value[digits] != '\t'))
        return "not a set number from 1 and ten glyphs";
    std::string fault = parse_glyphs(trim(value.substr(digits)), line.glyphs);
    if (!fault.empty()) return fault;
    into.character_sets.push_back(line);
    return {};
}

// "auto" lets the terminal's description decide; "on" and "off" decide for it.
std::string parse_terminal_clipboard(std::string_view value, Settings& into) {
    const std::string word = lower(value);
    if (word == "auto") {
        into.terminal_clipboard = TerminalClipboard::automatic;
    } else if (word == "on" || word == "yes" || word == "true" || word == "1") {
        into.terminal_clipboard = TerminalClipboard::on;
    } else if (word == "off" || word == "no" || word == "false" || word == "0") {
        into.terminal_clipboard = TerminalClipboard::off;
    } else {
        return "not auto, on or off";
    }
    return {};
}

struct KeyEntry {
    std::string_view name;
    KeyParser parse;
};

constexpr KeyEntry settings_keys[] = {
    {"author", parse_author},
    {"group", parse_group},
    {"undo_budget_mb", parse_undo_budget},
    {"mouse", parse_mouse},
    {"export_format", parse_export_format},
    {"colour_file", parse_colour_file},
    {"character_set", parse_character_set},
    {"terminal_clipboard", parse_terminal_clipboard},
};

// A value may be put in double quotes, to keep blanks at its ends.
std::string_view unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return value.substr(1, value.size() - 2);
    return value;
}

// A key or value as a warning shows it: control characters as '?', cut at 40 characters.
std::string shown(std::string_view value) {
    std::string out(value.substr(0, 40));
    std::ranges::replace_if(out, is_control_character, '?');
    return value.size() > 40 ? out + "..." : out;
}

void warn(std::string* warnings, std::string_view origin, size_t line, const std::string& what) {
    if (!warnings) return;
    *warnings += "morvex: ";
    *warnings += origin;
    *warnings += ':' + std::to_string(line) + ": " + what + "\n";
}

void settings_parse_line(std::string_view line, size_t number, Settings& into, std::string* warnings,
                         std::string_view origin) {
    line = trim(line);
    if (line.empty() || line.front() == '#') return;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        warn(warnings, origin, number, "expected key = value");
        return;
    }
    const std::string key(trim(line.substr(0, equals)));
    const std::string_view value = unquote(trim(line.substr(equals + 1)));
    for (const KeyEntry& entry : settings_keys)
        if (entry.name == key) {
            const std::string fault = entry.parse(value, into);
            if (!fault.empty()) {
                std::string what = key;
                what.append(" = ").append(shown(value)).append(": ").append(fault).append(" (default kept)");
                warn(warnings, origin, number, what);
            }
            return;
        }
    warn(warnings, origin, number, "unknown key '" + shown(key) + "'");
}

}  // namespace

Settings& settings() {
    static Settings current;
    return current;
}

void settings_parse(std::string_view text, Settings& into, std::string* warnings, std::string_view origin) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark some editors write
    size_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        settings_parse_line(text.substr(0, end), ++number, into, warnings, origin);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

std::string settings_path() {
    // A relative XDG_CONFIG_HOME is not valid and is ignored, as the XDG rules ask.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return std::string(config) + "/morvex/morvex.conf";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::string(home) + "/.config/morvex/morvex.conf";
    return {};
}

// Only a regular file is read: a FIFO in its place would hold the start for ever, so
// it is opened without waiting and refused.
void settings_load(std::string* warnings) {
    settings() = Settings{};
    const std::string path = settings_path();
    if (path.empty()) return;
    const auto refuse = [&](const std::string& why) {
        if (warnings) *warnings += "morvex: " + path + ": " + why + "; the defaults stay\n";
    };
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) refuse(std::strerror(errno));
        return;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        refuse("not a regular file");
        return;
    }
    std::string text(settings_most_bytes + 1, '\0');
    size_t length = 0;
    ssize_t got = 0;
    while (length < text.size() && (got = ::read(fd, text.data() + length, text.size() - length)) != 0) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        length += static_cast<size_t>(got);
    }
    ::close(fd);
    if (got < 0) return refuse(std::string("could not be read: ") + std::strerror(errno));
    if (length > settings_most_bytes) return refuse("longer than 64 KiB");
    text.resize(length);
    settings_parse(text, settings(), warnings, path);
}
