// The settings file: each key's good and bad values, the lines that are not settings,
// and where the file is looked for.
#include "model/settings.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "tests/private_home.hpp"

namespace {

// One input text with its outcome. The expected settings are complete, so a line that changes some
// other setting as well fails too.
struct SettingsCase {
    const char* text;
    const char* warning;  // a part of the one warning expected, or "" for none
    Settings expected;
};

// Returns the defaults with one change applied, so that a case names just what differs. A plain
// function pointer is enough because the lambdas passed in capture nothing.
Settings with(void (*change)(Settings&)) {
    Settings s;
    change(s);
    return s;
}

// Compares field by field, with the input text in the message, so that a failure names both the
// setting and the case.
void expect_settings_eq(const Settings& got, const Settings& want, const char* text) {
    EXPECT_EQ(got.author, want.author) << text;
    EXPECT_EQ(got.group, want.group) << text;
    EXPECT_EQ(got.undo_budget_mb, want.undo_budget_mb) << text;
    EXPECT_EQ(got.mouse, want.mouse) << text;
    EXPECT_EQ(got.export_format, want.export_format) << text;
    EXPECT_EQ(got.colour_file, want.colour_file) << text;
    EXPECT_EQ(got.terminal_clipboard, want.terminal_clipboard) << text;
    // The sizes must agree before the loop indexes both lists. ASSERT leaves this function only,
    // and the caller goes on with its next check.
    ASSERT_EQ(got.character_sets.size(), want.character_sets.size()) << text;
    for (size_t i = 0; i < got.character_sets.size(); ++i) {
        EXPECT_EQ(got.character_sets[i].position, want.character_sets[i].position) << text;
        EXPECT_EQ(got.character_sets[i].glyphs, want.character_sets[i].glyphs) << text;
    }
}

// The CP437 codes of ░▒▓█▀▄▌▐■· in that order. A case that gives the glyphs and one that gives the
// numbers must both arrive at these ten bytes.
constexpr std::array<uint8_t, 10> blocks{176, 177, 178, 219, 223, 220, 221, 222, 254, 250};

// Covers the parser alone, without a file. When a key comes twice the later good line wins: "mouse
// = No" then "mouse = ON" ends at the default. An empty author is accepted silently, while an
// empty number or switch is warned about.
TEST(Settings, EachLineTakesItsValueOrWarnsAndKeepsTheDefault) {
    const SettingsCase cases[] = {
        {"", "", {}},
        {"# only a comment\n\n   \t\n", "", {}},
        {"author = Jane Doe\n", "", with([](Settings& s) { s.author = "Jane Doe"; })},
        {"  group=Blocktronics  \r\n", "", with([](Settings& s) { s.group = "Blocktronics"; })},
        {"author = \"  spaced  \"", "", with([](Settings& s) { s.author = "  spaced  "; })},
        {"author =\n", "", {}},
        {"author = 123456789012345678901\n",
         "1: author = 123456789012345678901: longer than 20 characters (default kept)",
         {}},
        {"group = a\tb\n", "group = a?b: holds control characters", {}},
        {"undo_budget_mb = 256\n", "", with([](Settings& s) { s.undo_budget_mb = 256; })},
        {"undo_budget_mb = 0\n", "undo_budget_mb = 0: not between 1 and 4096", {}},
        {"undo_budget_mb = 99999999999999999999999\n", "not between 1 and 4096", {}},
        {"undo_budget_mb = 12MB\n", "undo_budget_mb = 12MB: not a number", {}},
        {"undo_budget_mb =\n", "undo_budget_mb = : not a number", {}},
        {"mouse = off\n", "", with([](Settings& s) { s.mouse = false; })},
        {"mouse = No\nmouse = ON\n", "", {}},
        {"mouse = maybe\n", "mouse = maybe: not on or off", {}},
        {"mouse =\n", "mouse = : not on or off", {}},
        {"export_format = PNG\n", "", with([](Settings& s) { s.export_format = "png"; })},
        {"export_format = gif\n", "export_format = gif: not one of", {}},
        {"colour_file = /nonexistent/dir/x.col\n",
         "colour_file = /nonexistent/dir/x.col: cannot be read",
         {}},
        {"colour = 7\n", "1: unknown key 'colour'", {}},
        // A key never reaches the terminal with its escape sequences.
        {"x\x1b[31mred\a = 1\n", "1: unknown key 'x?[31mred?'", {}},
        {"\n\nmouse off\n", "3: expected key = value", {}},
        {"\xEF\xBB\xBFmouse = off", "", with([](Settings& s) { s.mouse = false; })},
        {"character_set = 6 ░▒▓█▀▄▌▐■·\n", "", with([](Settings& s) {
             s.character_sets = {{6, blocks}};
         })},
        {"character_set = 17  176 177 178 219 223 220 221 222 254 250\ncharacter_set = 1 1234567890\n", "",
         with([](Settings& s) {
             // Ten digits without blanks are ten glyphs, stored as their character codes ('1' is
             // 49), whereas numbers set apart by blanks are the codes themselves.
             s.character_sets = {{17, blocks}, {1, {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0'}}};
         })},
        {"character_set = 6 ░▒▓█\n", "character_set = 6 ░▒▓█: not ten characters", {}},
        {"character_set = 6 ░▒▓█▀▄▌▐■·x\n", "not ten characters", {}},
        {"character_set = 6 1 2 3 4 5 6 7 8 9 256\n", "not ten codes from 0 to 255", {}},
        {"character_set = 6 1 2 3 4 5 6 7 8 9 1x\n", "not ten codes from 0 to 255", {}},
        {"character_set = 6 1 2 3 4 5 6 7 8 9 10 11\n", "not ten codes from 0 to 255", {}},
        {"character_set = 6 ░▒▓█▀▄▌▐■€\n", "holds a character CP437 does not have", {}},
        {"character_set = 6 ░▒▓█▀▄▌▐■\xff\n", "not UTF-8", {}},
        {"character_set = 0 1234567890\n", "not a set number from 1 and ten glyphs", {}},
        {"character_set = ░▒▓█▀▄▌▐■·\n", "not a set number from 1 and ten glyphs", {}},
        {"character_set = 6\n", "not a set number from 1 and ten glyphs", {}},
        {"terminal_clipboard = ON\n", "",
         with([](Settings& s) { s.terminal_clipboard = TerminalClipboard::on; })},
        {"terminal_clipboard = off\n", "",
         with([](Settings& s) { s.terminal_clipboard = TerminalClipboard::off; })},
        {"terminal_clipboard = on\nterminal_clipboard = auto\n", "", {}},
        {"terminal_clipboard = always\n", "terminal_clipboard = always: not auto, on or off", {}},
        // A bad line keeps what an earlier line set.
        {"mouse = off\nmouse = sideways\n", "2: mouse = sideways",
         with([](Settings& s) { s.mouse = false; })},
    };
    for (const auto& c : cases) {
        // Fresh settings and warnings for each case, so nothing carries over from the one before.
        Settings got;
        std::string warnings;
        // The last argument is the name that the warnings give for the source; no file of that
        // name is opened here.
        settings_parse(c.text, got, &warnings, "morvex.conf");
        expect_settings_eq(got, c.expected, c.text);
        // True when the expected text is not empty, as its first character is then not the closing
        // NUL.
        if (*c.warning) {
            // Searching backwards from position 0 can match at the start only, so this tests the
            // prefix.
            EXPECT_EQ(warnings.rfind("morvex: morvex.conf:", 0), 0u) << warnings;
            EXPECT_NE(warnings.find(c.warning), std::string::npos) << c.text << " gave: " << warnings;
            // One line break means one warning, even where the text has several lines, as in
            // "mouse = off" followed by "mouse = sideways".
            EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1) << warnings;
        } else {
            EXPECT_EQ(warnings, "") << c.text;
        }
    }
}

// Loading from the private home: the file under XDG_CONFIG_HOME, a missing file, and
// HOME when XDG_CONFIG_HOME is not set (or not absolute).
TEST(Settings, LoadFindsTheFileAndStartsFromTheDefaults) {
    const std::string config = test_home() + "/.config/morvex";
    std::filesystem::create_directories(config);
    std::string warnings;

    // Removing a file that is not there is no error, so this works whatever ran before.
    std::filesystem::remove(config + "/morvex.conf");
    // Set away from the default, so that the check after loading can tell a reset from a value
    // left alone.
    settings().mouse = false;
    settings_load(&warnings);
    EXPECT_TRUE(settings().mouse) << "loading starts from the defaults";
    EXPECT_EQ(warnings, "") << "a missing file is not an error";

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load reads it.
    std::ofstream(config + "/morvex.conf") << "author = Ansi Artist\nbogus = 1\ncolour_file = ~/my.col\n";
    // The file has to exist: a colour_file that cannot be read is refused with a warning, and the
    // default would stay.
    std::ofstream(test_home() + "/my.col") << "7\n";
    settings_load(&warnings);
    EXPECT_EQ(settings().author, "Ansi Artist");
    EXPECT_EQ(settings().colour_file, test_home() + "/my.col");
    // Comparing the whole text also shows that the two good lines around the bad one gave no
    // warning.
    EXPECT_EQ(warnings, "morvex: " + config + "/morvex.conf:2: unknown key 'bogus'\n");

    // A FIFO or a directory in the file's place is refused at once; so is a file too
    // long to be one a user wrote.
    const std::string conf = config + "/morvex.conf";
    // Each lambda has a type of its own, so the list names the function pointer type they convert
    // to. The long file is a single '#' comment, which leaves its length as the reason for
    // refusing it.
    for (const auto& make : std::initializer_list<void (*)(const std::string&)>{
             [](const std::string& at) { ASSERT_EQ(mkfifo(at.c_str(), 0644), 0); },
             [](const std::string& at) { std::filesystem::create_directory(at); },
             [](const std::string& at) { std::ofstream(at) << std::string(70000, '#'); }}) {
        // Clears what the previous round made, since mkfifo fails if the name is taken. The
        // directory is empty, so a plain remove is enough.
        std::filesystem::remove(conf);
        make(conf);
        warnings.clear();
        settings().mouse = false;
        settings_load(&warnings);
        EXPECT_TRUE(settings().mouse);
        // The path is followed by ": " and no line number, because the file as a whole is refused.
        EXPECT_EQ(warnings.rfind("morvex: " + conf + ": ", 0), 0u) << warnings;
        EXPECT_NE(warnings.find("; the defaults stay"), std::string::npos) << warnings;
    }
    std::filesystem::remove(conf);

    // Copied into a string because the pointer from getenv may not outlive the setenv below. The
    // variable must be set at this point, as a string cannot be built from null.
    const std::string xdg = std::getenv("XDG_CONFIG_HOME");
    setenv("XDG_CONFIG_HOME", "relative/place", 1);
    EXPECT_EQ(settings_path(), test_home() + "/.config/morvex/morvex.conf");
    unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(settings_path(), test_home() + "/.config/morvex/morvex.conf");
    setenv("XDG_CONFIG_HOME", "/elsewhere", 1);
    // Below XDG_CONFIG_HOME no ".config" is added; that part belongs to the path under HOME.
    EXPECT_EQ(settings_path(), "/elsewhere/morvex/morvex.conf");
    setenv("XDG_CONFIG_HOME", xdg.c_str(), 1);
    // The settings and the environment are shared by the whole process, so both are put back for
    // the tests that follow.
    settings() = Settings{};
}

}  // namespace
