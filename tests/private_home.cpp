// Every test process gets its own empty home before any test runs: HOME and the XDG
// directories point into a fresh temporary directory, removed when the process ends,
// so no test reads the user's settings or leaves journals in the real home.
#include "tests/private_home.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

class PrivateHome {
public:
    PrivateHome() : owner_(getpid()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/morvex-test-home.XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        root_ = pattern;
        setenv("HOME", root_.c_str(), 1);
        for (const auto& [variable, folder] : xdg_folders) {
            const std::string path = root_ + "/" + folder;
            std::filesystem::create_directories(path);
            setenv(variable, path.c_str(), 1);
        }
    }
    // Children forked by the tests end without removing their parent's home.
    ~PrivateHome() {
        if (getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }

private:
    static constexpr std::pair<const char*, const char*> xdg_folders[] = {
        {"XDG_CONFIG_HOME", ".config"},
        {"XDG_STATE_HOME", ".local/state"},
        {"XDG_DATA_HOME", ".local/share"},
        {"XDG_CACHE_HOME", ".cache"},
    };
    pid_t owner_;
    std::string root_;
};

PrivateHome& private_home() {
    static PrivateHome home;
    return home;
}

// Made before main, so before the first test and before gtest forks or filters.
const bool home_made = (private_home(), true);

}  // namespace

const std::string& test_home() { return private_home().root(); }
