// The converter's guards around its files: an output that is its own input under
// another name, and input longer than any art MORVEX reads.
#include "files/export_convert.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "file_test_support.hpp"
#include "files/formats.hpp"

namespace {

class ConvertTest : public FileTest {
protected:
    // Runs the converter on `files`; what it wrote on standard error goes to `errors`.
    int convert(ExportFormat format, const std::string& output, std::vector<std::string> files,
                FILE* in = stdin) {
        ConvertRequest request;
        request.format = format;
        request.output = output;
        request.files = std::move(files);
        FILE* err = std::tmpfile();
        const int status = export_convert(request, in, stdout, err);
        std::rewind(err);
        errors.clear();
        for (int c; (c = std::fgetc(err)) != EOF;) errors += static_cast<char>(c);
        std::fclose(err);
        return status;
    }
    std::string errors;
};

constexpr const char* art = "\x1b[1;31mHELLO\x1b[0m\r\n";

// Whatever the spelling, an output that is the input's own file is refused, and the
// input stays as it was; a file beside it is written.
TEST_F(ConvertTest, AnOutputThatIsItsInputIsRefusedUnderEverySpelling) {
    write_file("same.ans", art);
    std::filesystem::create_directory("d1");
    ASSERT_EQ(symlink("same.ans", "link.ans"), 0);
    ASSERT_EQ(link("same.ans", "hard.ans"), 0);
    const std::string spellings[] = {"",         "same.ans", "./same.ans", (dir / "same.ans").string(),
                                     "SAME.ANS", "link.ans", "hard.ans",   "d1/../same.ans"};
    for (const std::string& output : spellings) {
        SCOPED_TRACE(output);
        EXPECT_EQ(convert(ExportFormat::ansi_art, output, {"same.ans"}), 1);
        EXPECT_NE(errors.find("would replace the file itself"), std::string::npos) << errors;
        EXPECT_EQ(read_file("same.ans"), art);
    }
    // The input under another name, the output under its own.
    EXPECT_EQ(convert(ExportFormat::ansi_art, "same.ans", {"link.ans"}), 1);
    EXPECT_EQ(read_file("same.ans"), art);

    EXPECT_EQ(convert(ExportFormat::ansi_art, "other.ans", {"same.ans"}), 0) << errors;
    EXPECT_NE(read_file("other.ans"), "");
}

// Input past the most MORVEX reads is converted as far as that, with a warning that
// names the input and the limit; input of exactly that size converts without one.
TEST_F(ConvertTest, InputPastTheSizeLimitIsWarnedOf) {
    for (const size_t size : {art_file_max_size, art_file_max_size + 1})
        for (const bool standard_input : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << (standard_input ? " from standard input" : ""));
            write_file("big.txt", std::string(size, 'A'));
            FILE* in = std::fopen("big.txt", "rb");
            ASSERT_NE(in, nullptr);
            const int status =
                convert(ExportFormat::binary, "big.bin", {standard_input ? "-" : "big.txt"}, in);
            std::fclose(in);
            EXPECT_EQ(status, 0) << errors;
            const std::string warning = std::string("morvex: ") +
                                        (standard_input ? "standard input" : "big.txt") +
                                        ": only the first 16 MiB were read\n";
            EXPECT_EQ(errors, size > art_file_max_size ? warning : "");
            EXPECT_NE(read_file("big.bin"), "");
        }
}

}  // namespace
