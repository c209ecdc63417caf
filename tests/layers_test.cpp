// The layers of the source tree, checked on every build's test run. From the bottom:
//
//   0 console      the display memory, the consoles, the key codes and the platform
//                  file calls: console/*, core/keys.hpp, files/file_layer.*
//   1 core state   the editor's records and the calls that change the page:
//                  the core files named in core_state_files below
//   2 ui           windows and dialog primitives: ui/*
//   3 draw, files  drawing commands and file commands: draw/*, files/*; each may use
//                  the other
//   4 commands     every other core file: the page commands, the menus, the main loop,
//                  start-up; and main.cpp
//
// A file includes only files of its own layer or a layer below. Only console/terminal_*
// includes curses, and only they and main.cpp include a console/terminal_* header, so
// the model library never needs curses. No two modules include each other, directly or
// through others.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The core files that hold state or change the page for the layers above; a core
// file not named here is a command of the top layer.
const std::set<std::string> core_state_files = {
    "core/state", "core/file_name", "core/document", "core/plot", "core/read_key", "core/settings",
    "core/file_format", "core/sauce", "core/view", "core/art_file",
};

// A path without its extension: a module is its .hpp and .cpp together.
std::string module_of(const std::string& path) { return path.substr(0, path.rfind('.')); }

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// The layer of a source file, or -1 for a file outside every layer.
int layer_of(const std::string& path) {
    const std::string module = module_of(path);
    if (starts_with(path, "console/") || module == "core/keys" || module == "files/file_layer") return 0;
    if (core_state_files.count(module)) return 1;
    if (starts_with(path, "ui/")) return 2;
    if (starts_with(path, "draw/") || starts_with(path, "files/")) return 3;
    if (starts_with(path, "core/") || path == "main.cpp") return 4;
    return -1;
}

const char* const layer_names[] = {"console", "core state", "ui", "draw / files", "commands"};

struct Include {
    std::string target;
    bool angled;
    int line;
};

std::vector<Include> includes_of(const fs::path& file) {
    static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::vector<Include> found;
    std::ifstream in(file);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::smatch m;
        if (std::regex_search(text, m, directive)) found.push_back({m[2], m[1] == "<", line});
    }
    return found;
}

// Every source file of the program, as a path from the source directory.
std::vector<std::string> program_sources() {
    const fs::path root = MORVEX_SOURCE_DIR;
    std::vector<std::string> files = {"main.cpp"};
    for (const char* folder : {"console", "core", "ui", "draw", "files"})
        for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
            const std::string ext = entry.path().extension().string();
            if (entry.is_regular_file() && (ext == ".cpp" || ext == ".hpp"))
                files.push_back(fs::relative(entry.path(), root).generic_string());
        }
    std::sort(files.begin(), files.end());
    return files;
}

bool is_curses_header(const std::string& name) {
    static const std::set<std::string> headers = {"curses.h", "ncurses.h", "term.h",
                                                  "panel.h",  "menu.h",    "form.h"};
    return headers.count(name) || starts_with(name, "ncurses") || starts_with(name, "ncursesw/");
}

bool is_terminal_file(const std::string& path) { return starts_with(path, "console/terminal_"); }

}  // namespace

TEST(LayersTest, EveryFileHasALayerAndIncludesNothingAbove) {
    const std::vector<std::string> sources = program_sources();
    ASSERT_GT(sources.size(), 20u);
    for (const std::string& file : sources) {
        const int layer = layer_of(file);
        EXPECT_NE(layer, -1) << file << " lies outside the layers";
        for (const Include& inc : includes_of(fs::path(MORVEX_SOURCE_DIR) / file)) {
            if (inc.angled) continue;
            const int target = layer_of(inc.target);
            EXPECT_NE(target, -1) << file << ":" << inc.line << " includes " << inc.target
                                  << ", which lies outside the layers";
            if (layer < 0 || target < 0) continue;
            EXPECT_LE(target, layer) << file << ":" << inc.line << " (" << layer_names[layer] << ") includes "
                                     << inc.target << " (" << layer_names[target] << ")";
        }
    }
}

TEST(LayersTest, OnlyTheTerminalConsoleUsesCurses) {
    for (const std::string& file : program_sources())
        for (const Include& inc : includes_of(fs::path(MORVEX_SOURCE_DIR) / file)) {
            if (inc.angled && is_curses_header(inc.target)) {
                EXPECT_TRUE(is_terminal_file(file))
                    << file << ":" << inc.line << " includes <" << inc.target << ">";
            }
            if (!inc.angled && is_terminal_file(inc.target)) {
                EXPECT_TRUE(is_terminal_file(file) || file == "main.cpp")
                    << file << ":" << inc.line << " includes " << inc.target;
            }
        }
}

TEST(LayersTest, NoModulesIncludeEachOther) {
    std::map<std::string, std::set<std::string>> uses;
    for (const std::string& file : program_sources())
        for (const Include& inc : includes_of(fs::path(MORVEX_SOURCE_DIR) / file))
            if (!inc.angled && module_of(inc.target) != module_of(file))
                uses[module_of(file)].insert(module_of(inc.target));

    // Depth-first search; a module met again while it is on the path closes a cycle.
    std::map<std::string, int> state;  // 0 unseen, 1 on the path, 2 done
    std::vector<std::string> path;
    std::function<void(const std::string&)> visit = [&](const std::string& module) {
        state[module] = 1;
        path.push_back(module);
        for (const std::string& next : uses[module]) {
            if (state[next] == 1) {
                std::string cycle;
                for (auto it = std::find(path.begin(), path.end(), next); it != path.end(); ++it)
                    cycle += *it + " -> ";
                ADD_FAILURE() << "include cycle: " << cycle << next;
            } else if (state[next] == 0) {
                visit(next);
            }
        }
        path.pop_back();
        state[module] = 2;
    };
    for (const auto& [module, used] : uses)
        if (state[module] == 0) visit(module);
}
