// The directory search and the path split and merge of the file selection dialog,
// on a case-sensitive file system: the mask's directory goes through the file
// layer's resolution, so "/HOME/ART/*.*" lists /home/art.
#include "platform/directory.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

#include "platform/file_layer.hpp"

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Glob match of one part, ignoring case. Trailing '?' may also match nothing,
// so "FILE????" still finds "FILE", as DOS does.
bool part_matches(std::string_view pattern, std::string_view text) {
    size_t p = 0, t = 0;
    size_t star = std::string_view::npos, star_text = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_text = t;
        } else if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(text[t]))) {
            ++p;
            ++t;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            t = ++star_text;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
    return p == pattern.size();
}

int compare_names(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char x = lower(a[i]), y = lower(b[i]);
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y) ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);  // names that differ only in case keep a fixed order
}

// The directory to open for a mask's directory part, after case resolution.
std::string search_directory(const std::string& dir) {
    if (dir.empty()) return ".";
    std::string resolved = resolve_path(dir);
    std::replace(resolved.begin(), resolved.end(), '\\', '/');
    return resolved.empty() ? "." : resolved;
}

}  // namespace

PathParts path_split(std::string_view path) {
    PathParts parts;
    // A DOS drive letter means nothing here; it is dropped rather than kept as a name.
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        path.remove_prefix(2);
    size_t last_separator = path.find_last_of("/\\");
    std::string_view rest = path;
    if (last_separator != std::string_view::npos) {
        parts.dir = std::string(path.substr(0, last_separator + 1));
        rest = path.substr(last_separator + 1);
    }
    // "." and ".." name directories, never a file with an extension.
    if (rest == "." || rest == "..") {
        parts.dir += std::string(rest) + "/";
        return parts;
    }
    size_t dot = rest.rfind('.');
    if (dot == std::string_view::npos) {
        parts.name = std::string(rest);
    } else {
        parts.name = std::string(rest.substr(0, dot));
        parts.ext = std::string(rest.substr(dot));
    }
    return parts;
}

std::string path_merge(const PathParts& parts) {
    std::string path = parts.drive + parts.dir;
    if (!path.empty() && !is_separator(path.back()) && path.back() != ':') path += '/';
    return path + parts.name + parts.ext;
}

bool directory_mask_matches(std::string_view mask, std::string_view name) {
    size_t mask_dot = mask.rfind('.');
    if (mask_dot == std::string_view::npos) return part_matches(mask, name);
    size_t name_dot = name.rfind('.');
    std::string_view base = name, ext;
    if (name_dot != std::string_view::npos) {
        base = name.substr(0, name_dot);
        ext = name.substr(name_dot + 1);
    }
    return part_matches(mask.substr(0, mask_dot), base) && part_matches(mask.substr(mask_dot + 1), ext);
}

void directory_pack_time(long long seconds_since_epoch, uint16_t& time, uint16_t& date) {
    std::time_t t = static_cast<std::time_t>(seconds_since_epoch);
    std::tm local{};
    localtime_r(&t, &local);
    const int year = std::clamp(local.tm_year + 1900, 1980, 2107);
    time = static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | (local.tm_sec / 2));
    date = static_cast<uint16_t>((year - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
}

std::vector<DirectoryMatch> directory_search(std::string_view mask) {
    std::vector<DirectoryMatch> matches;
    const PathParts parts = path_split(mask);
    const std::string pattern = parts.name + parts.ext;
    if (pattern.empty()) return matches;
    const std::string dir = search_directory(parts.dir);

    DIR* stream = opendir(dir.c_str());
    if (!stream) return matches;
    while (const dirent* entry = readdir(stream)) {
        const std::string name = entry->d_name;
        if (name.empty() || name[0] == '.') continue;  // hidden, and the . and .. entries
        // Opening takes '\' as a separator: "SUB\..\..\X" would leave the directory.
        if (name.find('\\') != std::string::npos) continue;
        if (!directory_mask_matches(pattern, name)) continue;
        std::string path = dir;
        path += '/';
        path += name;
        struct stat info {};
        if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        DirectoryMatch match;
        match.name = name;
        match.attribute = access(path.c_str(), W_OK) == 0 ? 0 : 0x01;
        directory_pack_time(info.st_mtime, match.time, match.date);
        match.size = info.st_size > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(info.st_size);
        matches.push_back(std::move(match));
    }
    closedir(stream);
    std::sort(matches.begin(), matches.end(), [](const DirectoryMatch& a, const DirectoryMatch& b) {
        return compare_names(a.name, b.name) < 0;
    });
    return matches;
}
