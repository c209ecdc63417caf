// The command line: options and file names, read before the terminal is taken, and
// the answers that need no terminal (help, version, usage errors).
#include "app/command_line.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "app/main_loop.hpp"
#include "model/settings.hpp"
#include "platform/save_signals.hpp"
#include "ui/help.hpp"

#ifndef MORVEX_VERSION
// Turns the arguments into a CommandLine and then carries out the action it names.
// command_line_parse collects names and option values in one pass, and finish_convert checks the
// converter's values after it, so --bits may stand before --export. Errors travel as a CommandLine
// too, with their message and exit status. command_line_answer prints help, version and errors,
// and returns nothing for both edit and convert, so the caller still has to tell those two apart.
#define MORVEX_VERSION "unknown"
#endif

namespace {

// A page keeps its file name in 81 bytes.
constexpr size_t longest_file_name = 80;

// An argument as a message shows it: control characters as '?', so a name holding
// escape sequences never reaches the terminal as them.
std::string printable(std::string_view text) {
    std::string out(text);
    // The cast matters where char is signed: bytes from 128 up would be negative there, count as
    // below 32 and turn a UTF-8 name into question marks. Escape (27) and delete (127) become '?',
    // while byte 0xC3 stays.
    std::ranges::replace_if(
        out, [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }, '?');
    return out;
}

CommandLine usage_error(std::string message, bool point_to_help) {
    CommandLine line;
    line.action = CommandLine::Action::usage_error;
    line.error = std::move(message);
    line.point_to_help = point_to_help;
    return line;
}

// --export's own errors exit with 1, as a failed conversion does.
CommandLine convert_error(std::string message) {
    CommandLine line = usage_error(std::move(message), false);
    line.error_status = 1;
    return line;
}

// The value of an option that takes one: "--from=x" or "--from x". False when missing.
bool option_value(std::string_view arg, std::string_view name, int argc, const char* const* argv, int& i,
                  std::string& value) {
    // For "--from=ans" the name has 6 characters, so arg[6] is '=' and the value starts at 7.
    // "--from=" counts as given, with an empty value.
    if (arg.size() > name.size() && arg.starts_with(name) && arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
    }
    // The value is the next argument whatever it looks like: "-o --from" sets the output to
    // "--from". Moving the caller's i past it keeps the parse loop from reading the value again as
    // a file name.
    if (arg != name || i + 1 >= argc) return false;
    value = argv[++i];
    return true;
}

bool is_convert_option(std::string_view arg) {
    static constexpr std::string_view names[] = {"--export", "-o", "--from", "--bits", "--ansi-colours"};
    // A name must match whole or be followed by '=', so "--bitsy" is not taken for --bits and ends
    // as an unknown option.
    return std::ranges::any_of(names, [&](std::string_view name) {
        return arg == name || (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=');
    });
}

// Checks the converter's options once the whole line is read.
CommandLine finish_convert(CommandLine line, const std::string& format, const std::string& bits,
                           const std::string& ansi_colours) {
    const ExportFormatInfo* info = export_format_named(format);
    if (!info) return convert_error("unknown export format '" + format + "': utf8, ans, xb, bin or png");
    line.convert.format = info->format;
    if (!bits.empty() && bits != "8" && bits != "9")
        return convert_error("--bits takes 8 or 9, not '" + bits + "'");
    // The check above leaves "8", "9" or empty here, so a missing --bits means 8.
    line.convert.png.bits = bits == "9" ? 9 : 8;
    // The lookup is skipped for an empty value, which leaves the request's default colours in
    // place.
    if (!ansi_colours.empty() && !export_ansi_colours_named(ansi_colours, line.convert.ansi_colours))
        return convert_error("--ansi-colours takes t or 38;2, not '" + printable(ansi_colours) + "'");
    // Copied, not moved, because the checks below still read line.files.
    line.convert.files = line.files;
    if (line.files.empty()) return convert_error("--export needs at least one FILE");
    // The first read uses the stream up, so "- a -" is refused and "- a" passes.
    if (std::ranges::count(line.files, convert_standard_input) > 1)
        return convert_error("- (standard input) can be read only once");
    // Several files cannot share one named output. Without -o, or with "-o -", more than one FILE
    // is accepted.
    if (line.files.size() > 1 && !line.convert.output.empty() && line.convert.output != "-")
        return convert_error("-o names one file: give one FILE, or -o - for standard output");
    // Set last: a check that fails returns a fresh CommandLine from convert_error, without the
    // names and options read so far.
    line.action = CommandLine::Action::convert;
    return line;
}

}  // namespace

// Options may come before or after the names; "--" makes every later argument a
// name, and a lone "-" is a name too. The first of --help, --version or an unknown
// option decides what the program does.
CommandLine command_line_parse(int argc, const char* const* argv) {
    CommandLine line;
    bool options = true, convert = false;
    std::string format, bits, ansi_colours;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The length is tested before arg[0], so an empty argument is not indexed; it becomes a
        // file name, as a lone "-" does.
        if (!options || arg.size() < 2 || arg[0] != '-') {
            line.files.emplace_back(arg);
        } else if (is_convert_option(arg)) {
            std::string value;
            // Without '=' find gives npos and substr keeps the whole argument; "--bits=9" gives
            // "--bits".
            const std::string_view name = arg.substr(0, arg.find('='));
            if (!option_value(arg, name, argc, argv, i, value))
                return convert_error(std::string(name) + " needs a value");
            // A repeated option overwrites its earlier value: "--bits 8 --bits 9" gives 9. The
            // separate convert flag records that --export was seen, even when its value is empty.
            if (name == "--export") convert = true, format = value;
            if (name == "-o") line.convert.output = value;
            if (name == "--from") line.convert.from = value;
            if (name == "--bits") bits = value;
            if (name == "--ansi-colours") ansi_colours = value;
        } else if (arg == "--") {
            // A second "--" comes after this and is therefore a file name.
            options = false;
        } else if (arg == "-h" || arg == "--help") {
            line.action = CommandLine::Action::help;
            return line;
        } else if (arg == "--version") {
            line.action = CommandLine::Action::version;
            return line;
        } else if (arg == "--no-mouse") {
            line.no_mouse = true;
        } else if (arg == "--recover") {
            line.recover = true;
        } else {
            return usage_error("unknown option '" + printable(arg) + "'", true);
        }
    }
    // Leaves before the length check below, which concerns the editor's pages, so a converted file
    // may have a longer name.
    if (convert) return finish_convert(std::move(line), format, bits, ansi_colours);
    // Reached without --export: "--bits 9 a.bin" is a plain usage error with status 2, unlike the
    // status 1 of finish_convert.
    if (!line.convert.output.empty() || !line.convert.from.empty() || !bits.empty())
        return usage_error("-o, --from and --bits go with --export FORMAT", true);
    if (!ansi_colours.empty()) return usage_error("--ansi-colours goes with --export ans", true);
    // Names past the fourth are not measured, since command_line_edit does not load them. A name
    // of 80 bytes passes, one of 81 is refused.
    for (size_t i = 0; i < line.files.size() && i < command_line_pages; ++i)
        if (line.files[i].size() > longest_file_name)
            return usage_error(
                "file name longer than 80 characters: " + printable(line.files[i].substr(0, 40)) + "...",
                false);
    return line;
}

// The three literals are joined when compiling, so MORVEX_VERSION has to be defined as a quoted
// string.
std::string command_line_version() { return "MORVEX " MORVEX_VERSION "\n"; }

// Written by hand: the options repeat those command_line_parse accepts and the four pages repeat
// command_line_pages, so a change there needs one here.
std::string command_line_usage() {
    return "Usage: morvex [OPTION]... [FILE]...\n"
           "Draw code page 437 text-mode screens; up to four FILEs are loaded into pages 0 to 3.\n"
           "\n"
           "  -h, --help      show this help and exit\n"
           "      --version   show the version and exit\n"
           "      --no-mouse  leave the mouse to the terminal\n"
           "      --recover   choose one of the unsaved drawings kept by a quit or after a\n"
           "                  crash, newest first, and open it\n"
           "      --export FORMAT [-o OUT] [--from LAYOUT] [--bits 8|9] FILE...\n"
           "                  convert each FILE without the editor: FORMAT is utf8, ans, xb,\n"
           "                  bin or png; OUT defaults to FILE with the format's extension,\n"
           "                  and - writes to standard output; --bits 9 gives PNG 9-pixel cells;\n"
           "                  a FILE of - is read from standard input and goes to standard\n"
           "                  output unless -o names a file\n"
           "      --ansi-colours t|38;2\n"
           "                  with --export ans: colours past the 16 as ESC[1;R;G;Bt and\n"
           "                  ESC[0;R;G;Bt (t, the default) or as 38;2 and 48;2\n"
           "      --          end of the options: every argument after it is a file name\n";
}

std::string command_line_help() {
    std::string text = command_line_usage();
    text +=
        "\n"
        "Keys to start with:\n"
        "  Esc           the menus\n"
        "  F1            settings, then H for the help text\n"
        "  Arrows        move the cursor; Space plots the symbol in the colour\n"
        "  F2, F3        choose the symbol, choose the colour (two hex digits)\n"
        "  c, s          colour picker, symbol picker\n"
        "  w, l          save the page, load the page\n"
        "  q             quit\n"
        "\n"
        "help.txt is looked for in this order:\n";
    // A place that does not start with '/' depends on where the program was started, hence the
    // note after it.
    for (const std::string& place : help_file_places())
        text += "  " + place + (place.starts_with('/') ? "\n" : "  (in the current directory)\n");
    const std::string settings_file = settings_path();
    if (!settings_file.empty()) text += "\nSettings are read from " + settings_file + "\n";
    text += "See morvex(1) for the keys, the files and the settings.\n";
    return text;
}

// Help or version on stdout; a write that fails (a full disk, a closed pipe) is
// not reported as success.
static int print_answer(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    // stdout is buffered, so fputs can succeed while the text is still unwritten; the flush brings
    // a full disk to light. ferror also catches a failure from an earlier write.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "morvex: could not write: %s\n", std::strerror(errno));
    return 1;
}

std::optional<int> command_line_answer(const CommandLine& line) {
    switch (line.action) {
        case CommandLine::Action::help: return print_answer(command_line_help());
        case CommandLine::Action::version: return print_answer(command_line_version());
        // A mistyped option gets one line about it, not the whole usage.
        case CommandLine::Action::usage_error:
            std::fprintf(stderr, "morvex: %s\n", line.error.c_str());
            if (line.point_to_help) std::fputs("Try 'morvex --help' for more.\n", stderr);
            // "--nosuch" gives 2, while "--export png --bits 7" gives 1, set by convert_error.
            return line.error_status;
        default: return std::nullopt;
    }
}

void command_line_settings(const CommandLine& line) {
    std::string warnings;
    settings_load(&warnings);
    std::fputs(warnings.c_str(), stderr);
    // Must follow settings_load, or the mouse setting from the file could undo the option. Without
    // --no-mouse the loaded setting stands.
    if (line.no_mouse) settings().mouse = false;
}

int command_line_convert(const CommandLine& line) {
    save_signals_install();
    return export_convert(line.convert, stdin, stdout, stderr);
}

bool command_line_has_terminal() {
    const char* term = std::getenv("TERM");
    // Both ends must be terminals, so a pipe on either side gives false. An unset or empty TERM
    // does too, and is ruled out before strcmp reads it.
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
}

int command_line_edit(const CommandLine& line) {
    // The pointers borrow the strings in line.files, so line must outlive run_program. The casts
    // only fit the char* type: argv[0] is a string literal and must not be written to.
    std::vector<char*> argv{const_cast<char*>("morvex")};
    for (size_t i = 0; i < line.files.size() && i < command_line_pages; ++i)
        argv.push_back(const_cast<char*>(line.files[i].c_str()));
    argv.push_back(nullptr);
    // The closing null is not counted: two files make four entries and an argc of 3.
    const int status = run_program(static_cast<int>(argv.size() - 1), argv.data(), line.recover);
    if (line.files.size() > command_line_pages) {
        std::string ignored;
        // With six names this lists the fifth and sixth, joined by ", ". It runs once the editor
        // has returned, and leaves the editor's exit status unchanged.
        for (size_t i = command_line_pages; i < line.files.size(); ++i)
            ignored += (ignored.empty() ? "" : ", ") + printable(line.files[i]);
        std::fprintf(stderr, "morvex: one file for each of the four pages; ignored %s\n", ignored.c_str());
    }
    return status;
}
