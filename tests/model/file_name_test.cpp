#include "model/file_name.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// A name keeps at most 80 characters, whatever it is given, and a text taken from
// its own characters (a name cut down to a part of itself) survives the copy.
TEST(FileNameTest, KeepsAtMostEightyCharacters) {
    const std::string long_text(100, 'a');
    struct Case {
        std::string text;
        size_t kept;
    } cases[] = {{"", 0}, {"PIC.SCN", 7}, {long_text.substr(0, 80), 80}, {long_text, 80}};
    for (const Case& c : cases) {
        const FileName name(c.text);
        EXPECT_EQ(std::string(name.c_str()), c.text.substr(0, c.kept)) << c.text.size();
        EXPECT_EQ(name.empty(), c.kept == 0);
    }
    FileName path("DIR/SUB/PIC.SCN");
    path = std::string_view(path.c_str() + 8);
    EXPECT_STREQ(path.c_str(), "PIC.SCN");
    EXPECT_TRUE(path == FileName("PIC.SCN"));
}

}  // namespace
