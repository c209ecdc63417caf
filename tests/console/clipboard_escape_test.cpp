// The terminal clipboard's escape sequence: base64 at every padding length, and the
// frame around it.
#include "console/clipboard_escape.hpp"

#include <gtest/gtest.h>

TEST(ClipboardEscape, Base64PadsEachGroupLength) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
        {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xff\xfe\x80", "//6A"},
    };
    for (const auto& c : cases) EXPECT_EQ(clipboard_escape_base64(c.in), c.out) << c.in;
}

TEST(ClipboardEscape, SequenceNamesTheClipboardAndEndsWithBel) {
    EXPECT_EQ(clipboard_escape_sequence("█\n"), "\033]52;c;4paICg==\a");
}
