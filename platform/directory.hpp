// The directory search behind the file selection dialog and the DOS-style path
// split and merge. Masks match case-insensitively the way DOS users expect ("*.*"
// also finds a name without a dot), and matches come back sorted by name.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A path in its four parts. There are no drive letters here: `drive` is always
// empty, and a typed "C:" in front of a path is dropped by the split.
struct PathParts {
    std::string drive;
    std::string dir;   // up to and including the last '/' or '\', or empty
    std::string name;  // the last part up to its last dot, never cut short
    std::string ext;   // from the last dot on, dot included, or empty
};

PathParts path_split(std::string_view path);
std::string path_merge(const PathParts& parts);

// Whether a DOS-style mask ('*' and '?') matches a file name, ignoring case. The
// part after the mask's last dot is matched against the part after the name's last
// dot (empty for a name without one); a mask without a dot matches the whole name.
bool directory_mask_matches(std::string_view mask, std::string_view name);

struct DirectoryMatch {
    std::string name;
    uint8_t attribute = 0;  // 01h when the user may not write the file
    uint16_t time = 0;      // hours << 11 | minutes << 5 | seconds / 2
    uint16_t date = 0;      // (year - 1980) << 9 | month << 5 | day
    uint32_t size = 0;
};

// The ordinary files that the mask's name part matches in the mask's directory
// (the current one when it has none), sorted by name without regard to case.
// Directories and names beginning with '.' are left out.
std::vector<DirectoryMatch> directory_search(std::string_view mask);

// The packed DOS time and date of a modification time, in local time.
// Years before 1980 count as 1980, years after 2107 as 2107.
void directory_pack_time(long long seconds_since_epoch, uint16_t& time, uint16_t& date);
