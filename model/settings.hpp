// The settings file: what a user sets once (SAUCE author and group, the undo budget,
// the mouse, the default export format, the dialog colour file, the F-key character
// sets). One `key = value` a line; a bad line is reported and skipped, never fatal.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

// One character_set line: the ten CP437 codes of the set at `position` (from 1); a
// position past the sets there are adds one at the end.
struct CharacterSetLine {
    size_t position = 0;
    std::array<uint8_t, 10> glyphs{};
};

struct Settings {
    std::string author, group;          // for SAUCE records
    size_t undo_budget_mb = 64;         // history memory budget
    bool mouse = true;                  // mouse reporting
    std::string export_format = "ans";  // utf8, ans, xb, bin or png
    std::string colour_file;            // dialog colour file; empty = MORVEX.COL in the current directory
    std::vector<CharacterSetLine> character_sets;                         // in the order of the file
    TerminalClipboard terminal_clipboard = TerminalClipboard::automatic;  // copies through OSC 52
};

// The settings in force: the defaults until settings_load runs.
Settings& settings();

// Reads $XDG_CONFIG_HOME/morvex/morvex.conf (or ~/.config/morvex/morvex.conf) into
// settings(), starting from the defaults. A missing file is not an error. Each bad
// line adds one warning line ("morvex: FILE:LINE: ...") to *warnings.
void settings_load(std::string* warnings);

// Where settings_load looks; empty when neither XDG_CONFIG_HOME nor HOME is set.
std::string settings_path();

// The reader behind settings_load (and the fuzzer): applies `text` to `into`.
// `origin` names the file in the warnings.
void settings_parse(std::string_view text, Settings& into, std::string* warnings, std::string_view origin);
