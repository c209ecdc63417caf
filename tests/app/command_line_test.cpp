// The command line: options anywhere before "--", names after it, the first answer
// that ends the program, and the name-length check on the names that are loaded.
#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Runs the parser on literal argument lists and checks the action, names, flags and error text it
// returns. Each test goes through this helper, which puts a program name in front, so the listed
// arguments start at argv[1]. The strings are passed by pointer, not copied, so they must outlive
// the call.
CommandLine parse(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"morvex"};
    argv.insert(argv.end(), args);
    return command_line_parse(static_cast<int>(argv.size()), argv.data());
}

using Action = CommandLine::Action;
using Names = std::vector<std::string>;

// The first deciding argument wins: "pic.scn --help --bogus" gives help with the name already
// read, and the bad option after it goes unreported. After the first "--" everything is a name,
// even a second "--".
TEST(CommandLine, OptionsAndNames) {
    const struct {
        std::initializer_list<const char*> args;
        Action action;
        Names files;
        bool no_mouse;
    } cases[] = {
        {{}, Action::edit, {}, false},
        {{"a.scn", "--no-mouse", "b.ans"}, Action::edit, {"a.scn", "b.ans"}, true},
        {{"--", "-x", "--help", "--"}, Action::edit, {"-x", "--help", "--"}, false},
        {{"-"}, Action::edit, {"-"}, false},
        {{"a", "b", "c", "d", "e", "f"}, Action::edit, {"a", "b", "c", "d", "e", "f"}, false},
        {{"-h"}, Action::help, {}, false},
        {{"pic.scn", "--help", "--bogus"}, Action::help, {"pic.scn"}, false},
        {{"--version", "--help"}, Action::version, {}, false},
        {{"--bogus", "--help"}, Action::usage_error, {}, false},
        {{"-hx"}, Action::usage_error, {}, false},
        {{"--no-mouse=yes"}, Action::usage_error, {}, false},
    };
    for (const auto& c : cases) {
        const CommandLine line = parse(c.args);
        // Joins the row's arguments to label a failure, since the loop alone would not tell which
        // row failed.
        std::string shown;
        for (const char* arg : c.args) shown += std::string(arg) + " ";
        EXPECT_EQ(line.action, c.action) << shown;
        // For a usage error the names and the mouse flag are not compared, so those columns mean
        // nothing in such rows.
        if (c.action == Action::usage_error) {
            EXPECT_TRUE(line.point_to_help) << shown;
            continue;
        }
        EXPECT_EQ(line.files, c.files) << shown;
        EXPECT_EQ(line.no_mouse, c.no_mouse) << shown;
    }
}

TEST(CommandLine, RecoverGoesToTheEditorWithItsNames) {
    const CommandLine line = parse({"a.scn", "--recover"});
    EXPECT_EQ(line.action, Action::edit);
    EXPECT_TRUE(line.recover);
    EXPECT_EQ(line.files, Names{"a.scn"});
    EXPECT_FALSE(parse({"a.scn"}).recover);
}

// A page holds an 80-character name; only the four names that are loaded must fit.
TEST(CommandLine, NamesLongerThanAPageNameAreRefused) {
    const std::string fits(80, 'n'), too_long(81, 'n');
    EXPECT_EQ(parse({fits.c_str()}).action, Action::edit);
    const CommandLine refused = parse({"a", too_long.c_str()});
    EXPECT_EQ(refused.action, Action::usage_error);
    EXPECT_FALSE(refused.point_to_help);
    EXPECT_NE(refused.error.find("longer than 80 characters"), std::string::npos);
    // Four short names come first, so the 81-character fifth is not among those loaded and passes.
    EXPECT_EQ(parse({"a", "b", "c", "d", too_long.c_str()}).action, Action::edit);
}

// What the messages quote of an argument never carries its control characters.
TEST(CommandLine, MessagesShowControlCharactersAsQuestionMarks) {
    EXPECT_EQ(parse({"--\x1b[2J"}).error, "unknown option '--?[2J'");
    // Four characters of escape sequence plus 80 make 84, so this name is refused for its length
    // and tests a different message from the unknown option above.
    const std::string long_name = "\x1b]0;" + std::string(80, 'n');
    EXPECT_EQ(parse({long_name.c_str()}).error.find('\x1b'), std::string::npos);
}

}  // namespace
