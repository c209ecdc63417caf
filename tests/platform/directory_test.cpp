// The directory search and the DOS-style path split, in a scratch directory.
#include "platform/directory.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "../files/file_test_support.hpp"

namespace {

namespace fs = std::filesystem;

// Adds two helpers to the file fixture: one makes files of a given size, the other reduces a
// search result to its names.
class DirectoryTest : public FileTest {
protected:
    static void make_file(const fs::path& path, size_t size = 0) {
        write_file(path.string(), std::string(size, 'x'));
    }
    // Keeps the order of the matches, so comparing the names checks the sorting as well.
    static std::vector<std::string> names(const std::vector<DirectoryMatch>& matches) {
        std::vector<std::string> result;
        for (const auto& m : matches) result.push_back(m.name);
        return result;
    }
};

// The extension starts at the last dot, so "archive.tar.gz" gives "archive.tar" and ".gz". A last
// part without a separator after it is a name, as in "a:\work", but ".." is a directory and gains
// a slash.
TEST_F(DirectoryTest, SplitDropsDrivesAndNeverCutsNames) {
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"c:\\other\\x.scn", "\\other\\", "x", ".scn"},
        {"a:\\work", "\\", "work", ""},
        {"A:X.SCN", "", "X", ".SCN"},
        {"/home/art/", "/home/art/", "", ""},
        {"art/archive.tar.gz", "art/", "archive.tar", ".gz"},
        {"averyverylongname.text", "", "averyverylongname", ".text"},
        {"..", "../", "", ""},
        {"noext", "", "noext", ""},
    };
    for (const Case& c : cases) {
        PathParts parts = path_split(c.path);
        EXPECT_EQ(parts.drive, "") << c.path;
        EXPECT_EQ(parts.dir, c.dir) << c.path;
        EXPECT_EQ(parts.name, c.name) << c.path;
        EXPECT_EQ(parts.ext, c.ext) << c.path;
    }
    // Merging puts in a slash only where a directory is given without one; an empty directory adds
    // nothing, so "x" stays relative.
    EXPECT_EQ(path_merge({"", "art/", "*", ".SCN"}), "art/*.SCN");
    EXPECT_EQ(path_merge({"", "art", "x", ".scn"}), "art/x.scn");
    EXPECT_EQ(path_merge({"", "", "x", ""}), "x");
}

TEST_F(DirectoryTest, MasksMatchTheDosWayIgnoringCase) {
    struct Case {
        const char* mask;
        const char* name;
        bool matches;
    } cases[] = {
        {"*.*", "README", true},        {"*.*", "a.b.c", true},
        {"*.SCN", "pic.scn", true},     {"*.SCN", "pic.scn.bak", false},
        {"*.SCN", "scn", false},        {"A?C.*", "abc.txt", true},
        {"A?C.*", "abbc.txt", false},   {"FILE????.TXT", "file.txt", true},
        {"*.", "noext", true},          {"*.", "a.b", false},
        {"*", "anything.at.all", true}, {"*.tar.gz", "X.TAR.GZ", true},
        {"*.tar.gz", "x.gz", false},    {"*X*.*", "aaxbb.c", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(directory_mask_matches(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

TEST_F(DirectoryTest, SearchListsOrdinaryVisibleFilesSortedWithoutCase) {
    make_file("b.SCN", 7);
    make_file("A.scn", 4000);
    make_file("c.txt");
    make_file(".hidden.scn");
    make_file("a_long_file_name.scn");
    // The name fits "*.SCN", so its absence from the results shows that directories are left out
    // by kind.
    fs::create_directory("sub.scn");

    EXPECT_EQ(names(directory_search("*.*")),
              (std::vector<std::string>{"A.scn", "a_long_file_name.scn", "b.SCN", "c.txt"}));
    const auto scn = directory_search("*.SCN");
    // Stops the test if the list is wrong, because the lines below index up to scn[2].
    ASSERT_EQ(names(scn), (std::vector<std::string>{"A.scn", "a_long_file_name.scn", "b.SCN"}));
    EXPECT_EQ(scn[0].size, 4000u);
    EXPECT_EQ(scn[2].size, 7u);
    EXPECT_EQ(scn[0].attribute, 0);  // writable
    EXPECT_TRUE(directory_search("*.BIT").empty());
    // A directory that does not exist gives an empty list, just as a mask without matches does.
    EXPECT_TRUE(directory_search("missing/*.*").empty());
}

// A '\' in a listed name would be taken as a separator when the name is opened,
// so such a name could lead out of the directory: it is left out of the list.
TEST_F(DirectoryTest, NamesWithABackslashAreNotListed) {
    // With SUB present, the name below would lead out of the scratch directory if its backslashes
    // were taken as separators.
    fs::create_directory("SUB");
    // On a POSIX system a backslash is an ordinary character, so this is one file in the current
    // directory.
    make_file("SUB\\..\\..\\TRAV.SCN");
    make_file("PLAIN.SCN");
    EXPECT_EQ(names(directory_search("*.*")), std::vector<std::string>{"PLAIN.SCN"});
}

TEST_F(DirectoryTest, UpperCaseMaskFindsALowerCaseDirectory) {
    fs::create_directories("art/old");
    make_file("art/pic.scn");
    make_file("art/old/older.scn");
    // The result also shows that a search does not go down into subdirectories: old/older.scn is
    // missing from it.
    EXPECT_EQ(names(directory_search("ART\\*.*")), std::vector<std::string>{"pic.scn"});
    EXPECT_EQ(names(directory_search("ART/OLD/*.SCN")), std::vector<std::string>{"older.scn"});
    const std::string absolute = (dir / "ART" / "*.*").string();
    EXPECT_EQ(names(directory_search(absolute)), std::vector<std::string>{"pic.scn"});
}

TEST_F(DirectoryTest, ModificationTimeIsPackedInLocalTime) {
    const std::time_t t = march_5_1993_at_9_07_44();
    uint16_t time = 0, date = 0;
    directory_pack_time(t, time, date);
    // Hours, minutes and seconds take 5, 6 and 5 bits. Seconds are stored in units of two, so 44
    // becomes 22.
    EXPECT_EQ(time, 9 << 11 | 7 << 5 | 22);
    // The year counts from 1980, so 1993 is 13, followed by 4 bits of month and 5 of day.
    EXPECT_EQ(date, 13 << 9 | 3 << 5 | 5);

    // The file system's own time comes through the search.
    make_file("dated.scn");
    const auto file_time = fs::last_write_time("dated.scn");
    // The file clock may count from another epoch, so its time is converted to the system clock
    // before it is packed.
    const auto now = std::chrono::file_clock::to_sys(file_time);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    // The expected values come from the function checked above, so this part tests that the search
    // passes on the file's own time.
    directory_pack_time(seconds, time, date);
    const auto found = directory_search("*.SCN");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].date, date);
    EXPECT_EQ(found[0].time, time);

    // Years before 1980 count as 1980.
    directory_pack_time(t - 18 * 365 * 24 * 3600, time, date);  // early 1975
    // The year sits above the lower 9 bits, and 0 there stands for 1980.
    EXPECT_EQ(date >> 9, 0);
}

}  // namespace
