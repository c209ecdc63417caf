// Tests that touch files: each one runs in a fresh temporary directory, which is
// removed afterwards, with small helpers to write, read and list files there.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../support.hpp"

class FileTest : public MorvexTest {
protected:
    void SetUp() override {
        MorvexTest::SetUp();
        old_dir = std::filesystem::current_path();
        char pattern[] = "/tmp/morvex-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        std::filesystem::current_path(dir);
    }
    void TearDown() override {
        std::filesystem::current_path(old_dir);
        std::filesystem::remove_all(dir);
    }

    static void write_file(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string read_file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Every entry of the directory, hidden ones included, sorted.
    static std::vector<std::string> list_dir(const std::string& path = ".") {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path dir, old_dir;
};
