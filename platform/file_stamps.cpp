// The stamps of the page files the editor has seen, by the absolute path their
// names resolve to, so that a save can tell whether the file is still what it saw.
#include "platform/file_stamps.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "platform/file_layer.hpp"

namespace {

struct FileStamp {
    FileSeen how = FileSeen::never;
    bool present = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
};

std::map<std::string, FileStamp> stamps;

// The name as the file layer finds it, made absolute, so that the same file under
// the same name is one entry whatever the case the name was typed in.
std::string key_of(const std::string& name) {
    std::string path = resolve_path(name);
    if (path.starts_with('/')) return path;
    char cwd[4096];
    return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" + path : path;
}

// The file under the name as it is now; through a symbolic link, the file the save
// would replace.
FileStamp stamp_of(const std::string& path) {
    FileStamp stamp;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return stamp;
    stamp.present = true;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    return stamp;
}

bool same_file(const FileStamp& a, const FileStamp& b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size &&
           a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

}  // namespace

void file_stamp_note(const std::string& name, FileSeen how) {
    const std::string path = key_of(name);
    FileStamp stamp = stamp_of(path);
    stamp.how = how;
    stamps[path] = stamp;
}

FileSeen file_stamp_changed(const std::string& name) {
    const std::string path = key_of(name);
    const auto seen = stamps.find(path);
    if (seen == stamps.end()) return FileSeen::never;
    const FileStamp now = stamp_of(path);
    // A file that has gone since is not replaced: the save only makes it again.
    if (!now.present) return FileSeen::never;
    if (seen->second.present && same_file(seen->second, now)) return FileSeen::never;
    return seen->second.how;
}

void file_stamps_reset() { stamps.clear(); }
