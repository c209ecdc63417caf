#include "platform/file_layer.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <tuple>

#include "../files/file_test_support.hpp"

namespace {

class FileLayerTest : public FileTest {};

struct HandlerCall {
    int code;
    bool writing;
    std::string name;
};
std::vector<HandlerCall> handler_calls;
int retries_left = 0;

DeviceAnswer recording_handler(int code, bool writing, const char* name) {
    handler_calls.push_back({code, writing, name});
    if (retries_left > 0) {
        --retries_left;
        return DeviceAnswer::retry;
    }
    return DeviceAnswer::abort;
}

std::string read_all(const char* name) {
    FileStream* file = file_open(name, "rb");
    if (!file) return "<" + std::string(file_error_message(errno)) + ">";
    std::string text;
    for (int c; (c = file_getc(file)) != -1;) text += static_cast<char>(c);
    file_close(file);
    return text;
}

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
    EXPECT_EQ(file_open("X", "ab"), nullptr);
    EXPECT_EQ(errno, EINVAL);
    std::filesystem::create_directory("sub");
    EXPECT_EQ(file_open("SUB", "wb"), nullptr);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(list_dir(), std::vector<std::string>{"sub"});
}

TEST_F(FileLayerTest, SaveReplacesTheOldFileOnlyAtClose) {
    write_file("pic.scn", "old");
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

// The permission check opens the target for writing; an injected EACCES stands in
// for a read-only file, so that this also runs as the superuser.
TEST_F(FileLayerTest, SaveRefusesAFileTheUserMayNotWrite) {
    write_file("locked.scn", "old");
    chmod("locked.scn", 0444);
    file_inject_fault(FileOp::open, EACCES);
    EXPECT_EQ(file_open("LOCKED.SCN", "wb"), nullptr);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(read_file("locked.scn"), "old");
    EXPECT_EQ(list_dir(), std::vector<std::string>{"locked.scn"});
}

// Every step that puts the bytes on the disk is checked: each failure keeps the old
// file and removes the new one.
TEST_F(FileLayerTest, FailedSaveKeepsTheOldFileAndLeavesNothingBehind) {
    const struct {
        const char* what;
        FileOp op;
        int error_number;
        bool short_first;  // the write before the failing one takes only half its bytes
    } cases[] = {
        {"short final write", FileOp::write, ENOSPC, true},
        {"write", FileOp::write, EIO, false},
        {"sync", FileOp::sync, EIO, false},
        {"close", FileOp::close, EIO, false},
        {"close", FileOp::close, EDQUOT, false},
        {"open", FileOp::open, EACCES, false},
    };
    for (const auto& c : cases) {
        write_file("keep.scn", "the old picture");
        if (c.short_first) file_inject_fault(FileOp::short_write, 0);
        file_inject_fault(c.op, c.error_number);
        FileStream* file = file_open("keep.scn", "wb");
        int result = file ? 0 : errno;
        if (file) {
            EXPECT_TRUE(file_puts(file, "a new picture that fails")) << c.what;
            result = file_close(file);
        }
        EXPECT_EQ(result, c.error_number) << c.what;
        EXPECT_EQ(read_file("keep.scn"), "the old picture") << c.what;
        EXPECT_EQ(list_dir(), std::vector<std::string>{"keep.scn"}) << c.what;
    }
}

// A write(2) may take fewer bytes than it was given without failing; the save goes
// on from where it stopped.
TEST_F(FileLayerTest, ShortWritesStillSaveEveryByte) {
    std::string picture;
    for (int i = 0; i < 4000; ++i) picture += static_cast<char>(i * 7);
    for (int i = 0; i < 3; ++i) file_inject_fault(FileOp::short_write, 0);
    EXPECT_TRUE(save("whole.scn", picture));
    EXPECT_EQ(read_file("whole.scn"), picture);
}

// Saving never hands the setuid, setgid or sticky bits on, and keeps the owner and
// group where the process may set them.
TEST_F(FileLayerTest, SaveDropsSetuidBitsAndKeepsTheOwner) {
    write_file("x.scn", "old");
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown("x.scn", 4321, 4321), 0);
    }
    chmod("x.scn", 07755);  // after the chown, which clears setuid
    EXPECT_TRUE(save("X.SCN", "new"));
    struct stat st;
    ASSERT_EQ(stat("x.scn", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(read_file("x.scn"), "new");
    if (root) {
        EXPECT_EQ(st.st_uid, 4321u);
        EXPECT_EQ(st.st_gid, 4321u);
    }
}

// A FIFO without a writer, or a device node, is neither read nor replaced: the open
// fails at once with its own message, and the node stays as it was.
TEST_F(FileLayerTest, OnlyRegularFilesAreReadOrReplaced) {
    ASSERT_EQ(mkfifo("fifo.scn", 0644), 0);
    std::vector<std::string> nodes = {"fifo.scn"};
    if (mknod("mynull", S_IFCHR | 0666, makedev(1, 3)) == 0) nodes.push_back("mynull");
    for (const std::string& node : nodes) {
        EXPECT_EQ(file_open(node.c_str(), "rb"), nullptr) << node;
        EXPECT_EQ(errno, file_error_not_regular) << node;
        EXPECT_EQ(file_open(node.c_str(), "wb"), nullptr) << node;
        EXPECT_EQ(errno, file_error_not_regular) << node;
        struct stat st;
        ASSERT_EQ(lstat(node.c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode)) << node;
    }
    EXPECT_STREQ(file_error_message(file_error_not_regular), "Not a regular file");
    std::vector<std::string> want = nodes;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(list_dir(), want);

    // The help text may come from a character device: /dev/null reads as empty.
    FileStream* null = file_open("/dev/null", "rt", FileKind::regular_or_character_device);
    ASSERT_NE(null, nullptr);
    EXPECT_EQ(file_getc(null), -1);
    EXPECT_EQ(file_close(null), 0);
    EXPECT_EQ(file_open("fifo.scn", "rt", FileKind::regular_or_character_device), nullptr);
}

// A file with a second name is overwritten in place, so both names show the new
// picture; a failure there puts the old bytes back. Nothing is left beside it.
TEST_F(FileLayerTest, HardLinksStayLinked) {
    write_file("a.scn", "the old picture");
    ASSERT_EQ(link("a.scn", "b.scn"), 0);
    struct stat before;
    stat("a.scn", &before);

    EXPECT_TRUE(save("A.SCN", "a new one"));
    struct stat after;
    stat("a.scn", &after);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, 2u);
    EXPECT_EQ(read_file("b.scn"), "a new one");
    EXPECT_EQ(list_dir(), (std::vector<std::string>{"a.scn", "b.scn"}));

    // The first write fills the new file beside it; the second, in place, fails.
    file_inject_fault(FileOp::write, ENOSPC, 1);
    EXPECT_FALSE(save("a.scn", "a longer picture that does not fit"));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(read_file("b.scn"), "a new one");
    EXPECT_EQ(list_dir(), (std::vector<std::string>{"a.scn", "b.scn"}));
}

// A user saving a file that someone else owns, which the user may write, writes it
// in place: the owner stays. (Run as a second user in a child, so only as root.)
TEST_F(FileLayerTest, AnotherUsersFileKeepsItsOwner) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
    write_file("theirs.scn", "old");
    chmod("theirs.scn", 0666);
    chmod(".", 0777);
    const pid_t child = fork();
    if (child == 0) {
        if (setegid(65534) != 0 || seteuid(65534) != 0) _exit(2);
        _exit(save("theirs.scn", "new") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    struct stat st;
    ASSERT_EQ(stat("theirs.scn", &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_EQ(read_file("theirs.scn"), "new");
    EXPECT_EQ(list_dir(), std::vector<std::string>{"theirs.scn"});
}

// The signal path removes the new file of a save still open; the old file stays.
TEST_F(FileLayerTest, UnfinishedSaveIsRemovedForASignal) {
    write_file("keep.scn", "old");
    FileStream* file = file_open("keep.scn", "wb");
    ASSERT_NE(file, nullptr);
    file_puts(file, "half");
    EXPECT_EQ(list_dir().size(), 2u);
    EXPECT_EQ(file_saves_in_progress(), 1);
    file_remove_unfinished_saves();
    EXPECT_EQ(list_dir(), std::vector<std::string>{"keep.scn"});
    file_discard(file);
    EXPECT_EQ(file_saves_in_progress(), 0);

    // A finished save leaves nothing for the signal path to remove.
    EXPECT_TRUE(save("keep.scn", "new"));
    EXPECT_EQ(file_saves_in_progress(), 0);
    file_remove_unfinished_saves();
    EXPECT_EQ(read_file("keep.scn"), "new");
}

TEST_F(FileLayerTest, AbandonedSaveIsDiscarded) {
    write_file("keep.scn", "old");
    try {
        FileHandle file(file_open("keep.scn", "wb"));
        file_puts(file.get(), "half");
        throw std::runtime_error("a dialog gave up");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(read_file("keep.scn"), "old");
    EXPECT_EQ(list_dir(), std::vector<std::string>{"keep.scn"});
}

TEST_F(FileLayerTest, DeviceErrorCodes) {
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
    file_inject_fault(FileOp::read, EIO, 1);  // the second read fails twice
    file_inject_fault(FileOp::read, EIO);
    EXPECT_EQ(read_all("IN.SCN"), "abc");
    ASSERT_EQ(handler_calls.size(), 2u);
    EXPECT_EQ(handler_calls[0].code, 11);
    EXPECT_FALSE(handler_calls[0].writing);
    EXPECT_EQ(handler_calls[0].name, "IN.SCN");

    handler_calls.clear();
    retries_left = 3;
    file_inject_fault(FileOp::open, EROFS);
    file_inject_fault(FileOp::short_write, 0);   // the first write takes half,
    file_inject_fault(FileOp::write, ENXIO, 1);  // the second fails; the retry writes the rest
    file_inject_fault(FileOp::close, EIO);       // a failed close writes it all again
    EXPECT_TRUE(save("out.scn", "xyz and more"));
    EXPECT_EQ(read_file("out.scn"), "xyz and more");
    ASSERT_EQ(handler_calls.size(), 3u);
    EXPECT_EQ(handler_calls[0].code, 0);
    EXPECT_TRUE(handler_calls[0].writing);
    EXPECT_EQ(handler_calls[1].code, 2);
    EXPECT_EQ(handler_calls[2].code, 10);
    EXPECT_EQ(list_dir(), (std::vector<std::string>{"in.scn", "out.scn"}));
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
    EXPECT_EQ(file_length(file), 38);
    int values[5] = {};
    for (int& v : values) EXPECT_EQ(file_scan_int(file, &v), 1);
    EXPECT_EQ(std::vector<int>(values, values + 5), (std::vector<int>{12, 31, 15, -5, 7}));
    int v = 99;
    EXPECT_EQ(file_scan_int(file, &v), 0);  // "x" is no number and stays unread
    char line[8];
    EXPECT_STREQ(file_gets(line, sizeof line, file), "x\n");
    EXPECT_STREQ(file_gets(line, sizeof line, file), "longer ");
    EXPECT_STREQ(file_gets(line, sizeof line, file), "line he");
    EXPECT_STREQ(file_gets(line, sizeof line, file), "re\n");
    EXPECT_EQ(file_gets(line, sizeof line, file), nullptr);
    EXPECT_EQ(file_scan_int(file, &v), -1);
    EXPECT_EQ(file_close(file), 0);
}

// What a large read gives for some queued read faults and handler answers must be
// what a read of one byte at a time gives: the same bytes, error and questions.
TEST_F(FileLayerTest, LargeReadsFailAtTheSameByteAsSingleReads) {
    std::string content(200000, '\0');
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + i / 251);
    write_file("big.bin", content);
    struct Fault {
        int error_number;
        int skip;
    };
    const struct {
        std::vector<Fault> faults;
        int retries;
        size_t most;
    } cases[] = {
        {{}, 0, 1 << 20},
        {{}, 0, 70000},
        {{{EIO, 0}}, 0, 1 << 20},
        {{{EIO, 1}}, 0, 1 << 20},
        {{{EIO, 4096}}, 0, 1 << 20},
        {{{ENXIO, 65536}}, 0, 1 << 20},
        {{{EIO, 199999}}, 0, 1 << 20},
        {{{EIO, 70000}}, 0, 70000},  // due after the last byte wanted: never fires
        {{{EIO, 5000}}, 1, 1 << 20},
        {{{EIO, 5000}, {EIO, 0}, {EIO, 3}}, 2, 1 << 20},
        {{{EIO, 5000}, {EIO, 0}, {EIO, 3}}, 1, 1 << 20},
    };
    file_set_device_error_handler(recording_handler);
    for (const auto& c : cases) {
        const auto read = [&](bool large) {
            handler_calls.clear();
            file_clear_faults();
            for (const Fault& f : c.faults) file_inject_fault(FileOp::read, f.error_number, f.skip);
            retries_left = c.retries;
            FileStream* file = file_open("big.bin", "rb");
            std::vector<uint8_t> bytes;
            if (large) {
                file_read_rest(file, c.most, bytes);
            } else {
                for (int b; bytes.size() < c.most && (b = file_getc(file)) != -1;)
                    bytes.push_back(static_cast<uint8_t>(b));
            }
            const int error_number = file_error(file);
            file_discard(file);
            return std::tuple(bytes, error_number, handler_calls.size());
        };
        const auto [bytes, error_number, questions] = read(true);
        EXPECT_EQ(read(false), std::tuple(bytes, error_number, questions))
            << c.faults.size() << " faults, first due at " << (c.faults.empty() ? -1 : c.faults[0].skip);
        if (!error_number) {
            EXPECT_EQ(bytes.size(), std::min(content.size(), c.most));
        }
    }
    file_clear_faults();
}

TEST_F(FileLayerTest, LargeReadStartsWithTheByteANumberLeftUnread) {
    write_file("n.txt", "42;rest");
    FileStream* file = file_open("n.txt", "rb");
    int v = 0;
    EXPECT_EQ(file_scan_int(file, &v), 1);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(file_read_rest(file, 100, bytes), 0);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), ";rest");
    EXPECT_EQ(file_close(file), 0);
}

}  // namespace
