// The converter's guards around its files: an output that is its own input under
// another name, input longer than any art MORVEX reads, and a signal mid-save.
#include "files/export_convert.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "app/command_line.hpp"
#include "file_test_support.hpp"
#include "files/formats.hpp"
#include "platform/file_layer.hpp"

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
// Colours past the 16 go through a conversion: 38;2 in, PabloDraw's t form out, and
// as the nearest 16 into a BIN, which says so.
TEST_F(ConvertTest, ColoursPastThe16GoThroughAConversion) {
    write_file("rgb.ans", "\x1b[38;2;0;128;128mA\x1b[48;5;52mB");
    ASSERT_EQ(convert(ExportFormat::ansi_art, "out.ans", {"rgb.ans"}), 0) << errors;
    const std::string out = read_file("out.ans");
    EXPECT_NE(out.find("\x1b[1;0;128;128t"), std::string::npos);
    EXPECT_NE(out.find("\x1b[0;95;0;0t"), std::string::npos);
    EXPECT_EQ(convert(ExportFormat::binary, "out.bin", {"rgb.ans"}), 0);
    EXPECT_NE(errors.find("nearest 16"), std::string::npos) << errors;
}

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

// `morvex --export ans -o out.ans in.ans` in a child, with `prepare` run first; the
// child's wait status.
int convert_in_child(void (*prepare)()) {
    const pid_t child = fork();
    if (child == 0) {
        if (!std::freopen("/dev/null", "w", stderr)) _exit(3);
        prepare();
        const char* argv[] = {"morvex", "--export", "ans", "-o", "out.ans", "in.ans"};
        _exit(command_line_convert(command_line_parse(6, argv)));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// A signal that ends an export while its new file is on the disk removes that file
// (the device question stands for the moment: the new file is there, unrenamed). A
// write past the file size limit fails as a full disk does, with the same cleanup.
TEST_F(ConvertTest, ASignalDuringAnExportLeavesNoNewFile) {
    write_file("in.ans", art);
    write_file("out.ans", "old");
    const int signalled = convert_in_child([] {
        file_inject_fault(FileOp::write, ENOSPC);
        file_set_device_error_handler([](int, bool, const char*) {
            raise(SIGTERM);
            return DeviceAnswer::abort;
        });
    });
    EXPECT_TRUE(WIFSIGNALED(signalled) && WTERMSIG(signalled) == SIGTERM) << signalled;
    EXPECT_EQ(list_dir(), (std::vector<std::string>{"in.ans", "out.ans"}));
    EXPECT_EQ(read_file("out.ans"), "old");

    const int too_large = convert_in_child([] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 16;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(4);
    });
    EXPECT_TRUE(WIFEXITED(too_large) && WEXITSTATUS(too_large) == 1) << too_large;
    EXPECT_EQ(list_dir(), (std::vector<std::string>{"in.ans", "out.ans"}));
    EXPECT_EQ(read_file("out.ans"), "old");
}

}  // namespace
