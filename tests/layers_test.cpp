// The layers of the source tree, as layers.txt lists them for the build: a file lies
// in its layer's folder and includes only files of its own layer or of the layers
// that its layer links, only the terminal console includes curses, and no two
// modules include each other. The linker checks the calls; this checks the includes,
// headers and inline code too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Layer {
    std::string name;
    std::string folder;
    std::vector<std::string> links;
    std::vector<std::string> patterns;
};

std::vector<std::string> words_of(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

// The lines of layers.txt: NAME FOLDER : LINKS : PATTERNS, comments and blank lines aside.
std::vector<Layer> read_layers(std::istream& in) {
    static const std::regex line_form(R"(^([a-z_]+)\s+([^\s:]+)\s*:([^:]*):(.*)$)");
    std::vector<Layer> layers;
    for (std::string text; std::getline(in, text);) {
        if (text.empty() || text[0] == '#') continue;
        std::smatch m;
        if (!std::regex_match(text, m, line_form)) {
            ADD_FAILURE() << "layers.txt: cannot read \"" << text << "\"";
            continue;
        }
        layers.push_back({m[1], m[2], words_of(m[3]), words_of(m[4])});
    }
    return layers;
}

const std::vector<Layer>& layers() {
    static const std::vector<Layer> all = [] {
        std::ifstream in(fs::path(MORVEX_SOURCE_DIR) / "layers.txt");
        return read_layers(in);
    }();
    return all;
}

bool starts_with(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// A path without its extension: a module is its .hpp and .cpp together.
std::string module_of(const std::string& path) { return path.substr(0, path.rfind('.')); }

// "dir/*" matches a folder's modules, "dir/name*" those whose name begins so (in that
// folder only), a plain path only itself.
bool pattern_matches(const std::string& pattern, const std::string& module) {
    if (pattern.empty() || pattern.back() != '*') return pattern == module;
    const std::string prefix = pattern.substr(0, pattern.size() - 1);
    return starts_with(module, prefix) && module.find('/', prefix.size()) == std::string::npos;
}

// The layer of the longest matching pattern, or "" for a module outside every layer.
std::string layer_of(const std::vector<Layer>& all, const std::string& module) {
    std::string best;
    size_t best_length = 0;
    for (const Layer& layer : all)
        for (const std::string& pattern : layer.patterns)
            if (pattern_matches(pattern, module) && pattern.size() > best_length) {
                best = layer.name;
                best_length = pattern.size();
            }
    return best;
}

// A layer and every layer it links, directly or through others.
std::set<std::string> reach_of(const std::vector<Layer>& all, const std::string& name) {
    std::set<std::string> reach;
    std::function<void(const std::string&)> add = [&](const std::string& layer) {
        if (!reach.insert(layer).second) return;
        for (const Layer& l : all)
            if (l.name == layer)
                for (const std::string& link : l.links) add(link);
    };
    add(name);
    return reach;
}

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

// Every source file of the program, as a path from the source directory: the files
// of each folder that a pattern names, and the top-level files named by a pattern.
std::vector<std::string> program_sources() {
    const fs::path root = MORVEX_SOURCE_DIR;
    std::set<std::string> files;
    for (const Layer& layer : layers())
        for (const std::string& pattern : layer.patterns) {
            const size_t slash = pattern.find('/');
            if (slash == std::string::npos) {
                for (const char* ext : {".cpp", ".hpp"})
                    if (fs::exists(root / (pattern + ext))) files.insert(pattern + ext);
                continue;
            }
            for (const auto& entry : fs::recursive_directory_iterator(root / pattern.substr(0, slash))) {
                const std::string ext = entry.path().extension().string();
                if (entry.is_regular_file() && (ext == ".cpp" || ext == ".hpp"))
                    files.insert(fs::relative(entry.path(), root).generic_string());
            }
        }
    return {files.begin(), files.end()};
}

bool is_curses_header(const std::string& name) {
    static const std::set<std::string> headers = {"curses.h", "ncurses.h", "term.h",
                                                  "panel.h",  "menu.h",    "form.h"};
    return headers.count(name) || starts_with(name, "ncurses") || starts_with(name, "ncursesw/");
}

}  // namespace

TEST(LayersTest, ReadsLayersAndMatchesModules) {
    std::istringstream in(
        "# a comment\n"
        "low   low  :      : low/* top/keys\n"
        "side  low  : low  : low/side_*\n"
        "high  high : side : top/*\n");
    const std::vector<Layer> all = read_layers(in);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].folder, "high");
    EXPECT_EQ(all[1].links, std::vector<std::string>{"low"});

    const struct {
        const char* module;
        const char* layer;
    } cases[] = {
        {"low/display", "low"},    {"low/side_keys", "side"},
        {"top/keys", "low"},       {"top/keys_more", "high"},
        {"top/main_loop", "high"}, {"low/sub/display", ""},
        {"lower/display", ""},     {"main", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(layer_of(all, c.module), c.layer) << c.module;
    EXPECT_EQ(reach_of(all, "high"), (std::set<std::string>{"high", "side", "low"}));
    EXPECT_EQ(reach_of(all, "low"), std::set<std::string>{"low"});
}

// Each layer links only layers listed before it, so the list reads from the bottom
// and has no cycle.
TEST(LayersTest, EveryLayerLinksOnlyLayersBelowIt) {
    const std::vector<Layer>& all = layers();
    ASSERT_GT(all.size(), 3u);
    std::set<std::string> below;
    for (const Layer& layer : all) {
        for (const std::string& link : layer.links)
            EXPECT_TRUE(below.count(link)) << layer.name << " links " << link << ", which is not below it";
        EXPECT_TRUE(below.insert(layer.name).second) << layer.name << " is listed twice";
    }
}

TEST(LayersTest, EveryFileHasALayerAndIncludesOnlyWhatItLinks) {
    const std::vector<std::string> sources = program_sources();
    ASSERT_GT(sources.size(), 20u);
    for (const std::string& file : sources) {
        const std::string layer = layer_of(layers(), module_of(file));
        EXPECT_NE(layer, "") << file << " lies outside the layers";
        if (layer.empty()) continue;
        const std::set<std::string> reach = reach_of(layers(), layer);
        for (const Include& inc : includes_of(fs::path(MORVEX_SOURCE_DIR) / file)) {
            if (inc.angled) continue;
            const std::string target = layer_of(layers(), module_of(inc.target));
            EXPECT_NE(target, "") << file << ":" << inc.line << " includes " << inc.target
                                  << ", which lies outside the layers";
            if (target.empty()) continue;
            EXPECT_TRUE(reach.count(target)) << file << ":" << inc.line << " (" << layer << ") includes "
                                             << inc.target << " (" << target << ")";
        }
    }
}

// The folders show the layers: each file lies in the folder of its layer.
TEST(LayersTest, EveryFileLiesInItsLayersFolder) {
    for (const std::string& file : program_sources()) {
        const std::string layer = layer_of(layers(), module_of(file));
        const size_t slash = file.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
        for (const Layer& l : layers()) {
            if (l.name == layer) {
                EXPECT_EQ(folder, l.folder) << file << " (" << layer << ")";
            }
        }
    }
}

TEST(LayersTest, OnlyTheTerminalConsoleUsesCurses) {
    for (const std::string& file : program_sources()) {
        for (const Include& inc : includes_of(fs::path(MORVEX_SOURCE_DIR) / file)) {
            if (inc.angled && is_curses_header(inc.target)) {
                EXPECT_EQ(layer_of(layers(), module_of(file)), "terminal")
                    << file << ":" << inc.line << " includes <" << inc.target << ">";
            }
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
