/*
 * Drives the file layer with real files in the test's directory, from finding a name through
 * reading, writing and closing to what an abandoned save leaves behind. A save is judged by the
 * old file's content and the directory listing, since the new bytes take the old name at a
 * successful close. Injected faults stand in for failing hardware, and a recording handler answers
 * the resulting device errors. That handler works on two globals, the list of calls and the number
 * of retries left, so a test sets them before the operations whose calls it counts.
 */
#include "files/file_layer.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "file_test_support.hpp"

namespace {

class FileLayerTest : public FileTest {};

struct HandlerCall {
    int code;
    bool writing;
    std::string name;
};
std::vector<HandlerCall> handler_calls;
int retries_left = 0;

// Spends one retry per call, whichever operation failed, and answers abort once retries_left is 0.
// With 2 left, two failures in a row or in two different operations are survived and a third is
// not.
DeviceAnswer recording_handler(int code, bool writing, const char* name) {
    handler_calls.push_back({code, writing, name});
    if (retries_left > 0) {
        --retries_left;
        return DeviceAnswer::retry;
    }
    return DeviceAnswer::abort;
}

// A failed open comes back as its message in angle brackets, so a comparison shows the cause. A
// read error part-way looks like the end of the file here, because file_getc gives -1 for both.
std::string read_all(const char* name) {
    FileStream* file = file_open(name, "rb");
    if (!file) return "<" + std::string(file_error_message(errno)) + ">";
    std::string text;
    for (int c; (c = file_getc(file)) != -1;) text += static_cast<char>(c);
    file_close(file);
    return text;
}

// The result of file_write can be ignored because file_close reports an earlier write error too,
// so the close alone decides whether the save succeeded.
bool save(const char* name, const std::string& bytes) {
    FileStream* file = file_open(name, "wb");
    if (!file) return false;
    file_write(file, bytes.data(), bytes.size());
    return file_close(file) == 0;
}

TEST_F(FileLayerTest, ResolvesEachComponentCaseInsensitively) {
    std::filesystem::create_directories("Art/Old");
    write_file("pic.scn", "p");
    write_file("Art/Img.BIN", "i");
    write_file("Art/Old/x", "x");
    // These three names need a case-sensitive file system. Sorted by byte, ABC.TXT comes before
    // aBc.txt and abc.txt because 'A' is 41h and 'a' 61h, which is why Abc.TXT finds it.
    write_file("ABC.TXT", "upper");
    write_file("abc.txt", "lower");
    write_file("aBc.txt", "mixed");
    const std::string absolute = dir.string() + "/ART/IMG.BIN";
    const struct {
        std::string given, resolved;
    } cases[] = {
        {"PIC.SCN", "pic.scn"},
        {"pic.scn", "pic.scn"},
        {"ART\\img.bin", "Art/Img.BIN"},  // backslash separates too
        {"art/old\\X", "Art/Old/x"},
        {"abc.txt", "abc.txt"},          // an exact match wins
        {"Abc.TXT", "ABC.TXT"},          // else the first in sorted order
        {"ART/new.scn", "Art/new.scn"},  // a new file keeps the name as given
        {"nodir/File", "nodir/File"},
        {"./Art/../PIC.SCN", "./Art/../pic.scn"},
        {"art/", "Art/"},
        {absolute, dir.string() + "/Art/Img.BIN"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(resolve_path(c.given), c.resolved) << c.given;
    EXPECT_EQ(read_all("ART\\IMG.BIN"), "i");
}

TEST_F(FileLayerTest, MissingFileGivesThePlatformMessage) {
    EXPECT_EQ(file_open("NOFILE.SCN", "rb"), nullptr);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_STREQ(file_error_message(ENOENT), "No such file or directory");
    // Append mode is refused as an invalid argument, and the listing at the end shows that no X
    // was created.
    EXPECT_EQ(file_open("X", "ab"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    std::filesystem::create_directory("sub");
    // SUB first resolves to the directory sub, so the open fails with EISDIR instead of making a
    // file called SUB.
    EXPECT_EQ(file_open("SUB", "wb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(list_dir(), std::vector<std::string>{"sub"});
}

TEST_F(FileLayerTest, SaveReplacesTheOldFileOnlyAtClose) {
    write_file("pic.scn", "old");
    // The content arrives in a new file, which would otherwise get default permissions; the check
    // after the close shows that the old file's mode was carried over.
    chmod("pic.scn", 0640);
    FileStream* file = file_open("PIC.SCN", "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file_puts(file, "new content"));
    EXPECT_EQ(read_file("pic.scn"), "old");
    EXPECT_EQ(list_dir().size(), 2u);  // the new file waits beside the old one
    EXPECT_EQ(file_close(file), 0);
    EXPECT_EQ(list_dir(), std::vector<std::string>{"pic.scn"});  // no PIC.SCN beside it
    EXPECT_EQ(read_file("pic.scn"), "new content");
    struct stat st;
    stat("pic.scn", &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Through a link, the file it names is replaced and the link stays.
    std::filesystem::create_symlink("pic.scn", "link.scn");
    EXPECT_TRUE(save("link.scn", "via link"));
    EXPECT_TRUE(std::filesystem::is_symlink("link.scn"));
    EXPECT_EQ(read_file("pic.scn"), "via link");

    EXPECT_TRUE(save("Brand.New", "b"));
    EXPECT_EQ(read_file("Brand.New"), "b");
}

// The superuser may write any file, so this only shows anything for other users.
TEST_F(FileLayerTest, SaveRefusesAFileTheUserMayNotWrite) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write every file";
    write_file("locked.scn", "old");
    chmod("locked.scn", 0444);
    // Replacing a directory entry needs write permission on the directory, not on the file, so the
    // old file's own permission has to be checked at the open.
    EXPECT_EQ(file_open("LOCKED.SCN", "wb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(read_file("locked.scn"), "old");
    EXPECT_EQ(list_dir(), std::vector<std::string>{"locked.scn"});
}

TEST_F(FileLayerTest, FailedSaveKeepsTheOldFileAndLeavesNothingBehind) {
    const struct {
        const char* what;
        FileOp op;
        // skip is the number of operations of that kind that succeed before the fault. With 5, the
        // sixth write fails, still inside the single file_puts call below.
        int error_number, skip;
    } cases[] = {
        {"write part-way", FileOp::write, ENOSPC, 5},
        {"first write", FileOp::write, EIO, 0},
        {"close", FileOp::close, EDQUOT, 0},
        {"open", FileOp::open, EACCES, 0},
    };
    for (const auto& c : cases) {
        write_file("keep.scn", "the old picture");
        file_inject_fault(c.op, c.error_number, c.skip);
        FileStream* file = file_open("keep.scn", "wb");
        // A failed open gives its error through errno, whereas file_close returns the error number
        // itself; result takes either, so one check serves all cases.
        int result = file ? 0 : errno;
        if (file) {
            bool all_written = file_puts(file, "a new picture that fails");
            // A close fault stays hidden until file_close, so file_puts still reports success in
            // that case.
            EXPECT_EQ(all_written, c.op != FileOp::write) << c.what;
            result = file_close(file);
        }
        EXPECT_EQ(result, c.error_number) << c.what;
        EXPECT_EQ(read_file("keep.scn"), "the old picture") << c.what;
        EXPECT_EQ(list_dir(), std::vector<std::string>{"keep.scn"}) << c.what;
    }
}

TEST_F(FileLayerTest, AbandonedSaveIsDiscarded) {
    write_file("keep.scn", "old");
    try {
        // The exception destroys the handle before any file_close, and that discards the
        // half-written file instead of putting it in place.
        FileHandle file(file_open("keep.scn", "wb"));
        file_puts(file.get(), "half");
        throw std::runtime_error("a dialog gave up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(read_file("keep.scn"), "old");
    EXPECT_EQ(list_dir(), std::vector<std::string>{"keep.scn"});
}

TEST_F(FileLayerTest, DeviceErrorCodes) {
    // EIO is the case that needs the direction: 10 when writing, 11 when reading. A code of -1
    // means the error is not a device error, and the handler is not asked.
    const struct {
        int error_number;
        bool writing;
        int code;
    } cases[] = {{EROFS, true, 0},    {ENXIO, false, 2}, {ENODEV, true, 2},  {ENOMEDIUM, false, 2},
                 {EIO, true, 10},     {EIO, false, 11},  {ENOSPC, true, 10}, {EDQUOT, true, 10},
                 {ENOENT, false, -1}, {EACCES, true, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(device_error_code(c.error_number, c.writing), c.code) << c.error_number;
}

TEST_F(FileLayerTest, RetryRepeatsTheFailedOperation) {
    handler_calls.clear();
    file_set_device_error_handler(recording_handler);
    write_file("in.scn", "abc");

    retries_left = 2;
    // Faults of one kind queue up. 'a' is read, the next read fails, its retry meets the second
    // fault, and the third attempt gets 'b', which uses both retries.
    file_inject_fault(FileOp::read, EIO, 1);  // the second read fails twice
    file_inject_fault(FileOp::read, EIO);
    EXPECT_EQ(read_all("IN.SCN"), "abc");
    ASSERT_EQ(handler_calls.size(), 2u);
    EXPECT_EQ(handler_calls[0].code, 11);
    EXPECT_FALSE(handler_calls[0].writing);
    // The handler gets the name as the caller gave it, not the resolved in.scn.
    EXPECT_EQ(handler_calls[0].name, "IN.SCN");

    handler_calls.clear();
    retries_left = 2;
    file_inject_fault(FileOp::open, EROFS);
    // One retry goes to the open and the other to the second write. The file must still hold
    // exactly xyz, so a retried write neither drops nor repeats a byte.
    file_inject_fault(FileOp::write, ENXIO, 1);
    EXPECT_TRUE(save("out.scn", "xyz"));
    EXPECT_EQ(read_file("out.scn"), "xyz");
    ASSERT_EQ(handler_calls.size(), 2u);  // the open and the second write, each retried once
    EXPECT_EQ(handler_calls[0].code, 0);
    EXPECT_TRUE(handler_calls[0].writing);
    EXPECT_EQ(handler_calls[1].code, 2);
}

TEST_F(FileLayerTest, AbortFailsWithTheRealError) {
    handler_calls.clear();
    retries_left = 0;
    file_set_device_error_handler(recording_handler);
    write_file("in.scn", "abc");

    file_inject_fault(FileOp::read, EIO, 1);
    FileStream* file = file_open("in.scn", "rb");
    EXPECT_EQ(file_getc(file), 'a');
    EXPECT_EQ(file_getc(file), -1);
    // file_getc returns -1 at the end of the file as well, so file_error is what tells a failure
    // from the end.
    EXPECT_EQ(file_error(file), EIO);
    EXPECT_EQ(file_getc(file), -1);  // the error stays
    file_close(file);

    file_inject_fault(FileOp::write, ENOSPC);
    EXPECT_FALSE(save("in.scn", "new"));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(read_file("in.scn"), "abc");

    // Errors that are not device errors never reach the handler.
    handler_calls.clear();
    file_inject_fault(FileOp::open, EACCES);
    EXPECT_EQ(file_open("in.scn", "rb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_TRUE(handler_calls.empty());
}

TEST_F(FileLayerTest, LinesNumbersAndLength) {
    write_file("t.txt", "  12 0x1F\n017 -5 +7x\nlonger line here\n");
    FileStream* file = file_open("T.TXT", "rt");
    ASSERT_NE(file, nullptr);
    // The length counts the line ends: 10 + 11 + 17 bytes.
    EXPECT_EQ(file_length(file), 38);
    int values[5] = {};
    for (int& v : values) EXPECT_EQ(file_scan_int(file, &v), 1);
    // The prefix sets the base, so 0x1F is 31 and 017 is octal 15. Spaces and line ends before a
    // number are skipped, and a plus sign is accepted.
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{12, 31, 15, -5, 7}));
    int v = 99;
    EXPECT_EQ(file_scan_int(file, &v), 0);  // "x" is no number and stays unread
    // Room for seven characters and the terminating null, so the last line comes in pieces of 7, 7
    // and 3, the line end staying in the final piece.
    char line[8];
    EXPECT_STREQ(file_gets(line, sizeof line, file), "x\n");
    EXPECT_STREQ(file_gets(line, sizeof line, file), "longer ");
    EXPECT_STREQ(file_gets(line, sizeof line, file), "line he");
    EXPECT_STREQ(file_gets(line, sizeof line, file), "re\n");
    EXPECT_EQ(file_gets(line, sizeof line, file), nullptr);
    // At the end of the file the scan gives -1, unlike the 0 for text that is no number.
    EXPECT_EQ(file_scan_int(file, &v), -1);
    EXPECT_EQ(file_close(file), 0);
}

}  // namespace
