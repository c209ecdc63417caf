// The file layer: stdio streams behind DOS-style names, the safe save (a new file
// renamed over the old one only when it is complete), device errors sent to the
// editor's retry/abort question, and the fault-injection seam of the tests.
#include "files/file_layer.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

struct FileStream {
    FILE* f = nullptr;
    std::string name;  // as the caller gave it
    bool writing = false;
    std::string target;      // write streams: the file that the new one replaces
    std::string temp;        // write streams: the new file, until it is renamed
    long bytes_written = 0;  // write streams: bytes that stdio accepted
    int error = 0;           // first failed read or write
    int pushed_back = -1;    // one byte returned to the stream by file_scan_int
};

namespace {

struct Fault {
    FileOp op;
    int error_number;
    int skip;
};
std::deque<Fault> faults;
DeviceErrorHandler device_handler = nullptr;

// Takes the fault due for this operation, if any. Only the oldest fault queued for
// an operation counts its successful calls down; the next one starts after it fired.
int injected_fault(FileOp op) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->op != op) continue;
        if (it->skip > 0) {
            --it->skip;
            return 0;
        }
        int error_number = it->error_number;
        faults.erase(it);
        return error_number;
    }
    return 0;
}

// Asks the installed handler about a failure. True means repeat the operation;
// false leaves errno at the real error for the caller's message.
bool retry_after(int error_number, bool writing, const std::string& name) {
    int code = device_error_code(error_number, writing);
    bool retry =
        code >= 0 && device_handler && device_handler(code, writing, name.c_str()) == DeviceAnswer::retry;
    errno = error_number;
    return retry;
}

bool ascii_iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool exists(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The entry of `directory` that `component` names: itself when it exists exactly,
// else the first case-insensitive match in sorted order, else itself unchanged.
std::string match_component(const std::string& directory, const std::string& component) {
    const std::string prefix =
        directory.empty() ? "" : (directory.back() == '/' ? directory : directory + "/");
    if (exists(prefix + component)) return component;
    DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
    if (!dir) return component;
    std::vector<std::string> matches;
    while (dirent* entry = readdir(dir))
        if (ascii_iequal(entry->d_name, component)) matches.emplace_back(entry->d_name);
    closedir(dir);
    if (matches.empty()) return component;
    return *std::min_element(matches.begin(), matches.end());
}

// The file a save replaces: through a symbolic link to the file it names, so that
// the link stays a link.
std::string save_target(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = realpath(path.c_str(), nullptr)) {
            std::string target = real;
            std::free(real);
            return target;
        }
    }
    return path;
}

// Permissions for the new file: the old file's, or what a plain create would give.
mode_t new_file_mode(const std::string& target) {
    struct stat st;
    if (stat(target.c_str(), &st) == 0) return st.st_mode & 07777;
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

FileStream* open_for_reading(const std::string& path, const char* name) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode)) {
        std::fclose(f);
        errno = EISDIR;
        return nullptr;
    }
    auto* file = new FileStream;
    file->f = f;
    file->name = name;
    return file;
}

// Creates the new file beside the target, hidden by its leading dot until the
// close renames it.
FileStream* open_for_writing(const std::string& path, const char* name) {
    const std::string target = save_target(path);
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return nullptr;
        }
        // The rename would replace a file that the user may not write (the listing
        // marks it R); such a file is refused, as writing it in place would be.
        if (access(target.c_str(), W_OK) != 0) return nullptr;
    }
    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = directory + "." + base + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return nullptr;
    fchmod(fd, new_file_mode(target));
    FILE* f = fdopen(fd, "wb");
    if (!f) {
        int error_number = errno;
        close(fd);
        unlink(temp.c_str());
        errno = error_number;
        return nullptr;
    }
    auto* file = new FileStream;
    file->f = f;
    file->name = name;
    file->writing = true;
    file->target = target;
    file->temp = temp;
    return file;
}

// Removes the new file of a failed save and frees the stream; errno is kept.
void abandon(FileStream* file) {
    int error_number = errno;
    if (file->f) std::fclose(file->f);
    if (file->writing) unlink(file->temp.c_str());
    delete file;
    errno = error_number;
}

// Flushes, syncs, closes and renames a finished save. Returns 0 or the errno.
int finish_write(FileStream* file) {
    for (;;) {
        if (std::fflush(file->f) == 0) break;
        int error_number = errno;
        std::clearerr(file->f);
        if (!retry_after(error_number, true, file->name)) return error_number;
    }
    struct stat st;
    // Bytes that stdio dropped on a failed and retried flush would leave a short file.
    if (fstat(fileno(file->f), &st) == 0 && st.st_size != file->bytes_written) return EIO;
    for (;;) {
        if (fsync(fileno(file->f)) == 0 || errno == EINVAL) break;
        int error_number = errno;
        if (!retry_after(error_number, true, file->name)) return error_number;
    }
    FILE* f = file->f;
    file->f = nullptr;
    if (std::fclose(f) != 0) return errno;
    if (std::rename(file->temp.c_str(), file->target.c_str()) != 0) return errno;
    return 0;
}

}  // namespace

FileStream* file_open(const char* name, const char* mode) {
    const bool writing = mode[0] == 'w';
    if ((mode[0] != 'r' && !writing) || std::strchr(mode, '+')) {
        errno = EINVAL;
        return nullptr;
    }
    for (;;) {
        FileStream* file = nullptr;
        if (int error_number = injected_fault(FileOp::open)) {
            errno = error_number;
        } else {
            const std::string path = resolve_path(name);
            file = writing ? open_for_writing(path, name) : open_for_reading(path, name);
        }
        if (file) return file;
        if (!retry_after(errno, writing, name)) return nullptr;
    }
}

int file_getc(FileStream* file) {
    if (file->pushed_back >= 0) {
        int c = file->pushed_back;
        file->pushed_back = -1;
        return c;
    }
    if (file->error) return -1;
    for (;;) {
        int error_number = injected_fault(FileOp::read);
        if (!error_number) {
            int c = std::fgetc(file->f);
            if (c != EOF) return c;
            if (!std::ferror(file->f)) return -1;
            error_number = errno;
            std::clearerr(file->f);
        }
        if (!retry_after(error_number, false, file->name)) {
            file->error = error_number;
            return -1;
        }
    }
}

char* file_gets(char* buffer, int size, FileStream* file) {
    if (size <= 0) return nullptr;
    int n = 0;
    while (n < size - 1) {
        int c = file_getc(file);
        if (c < 0) break;
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    if (n == 0) return nullptr;
    buffer[n] = 0;
    return buffer;
}

// The number conversion of "%i": blanks, a sign, then 0x... hexadecimal, 0...
// octal or decimal. The first byte that is not part of the number stays unread.
int file_scan_int(FileStream* file, int* value) {
    int c = file_getc(file);
    while (c >= 0 && std::isspace(c)) c = file_getc(file);
    if (c < 0) return -1;
    bool negative = false;
    if (c == '+' || c == '-') {
        negative = c == '-';
        c = file_getc(file);
    }
    unsigned base = 10;
    bool digits = false;
    if (c == '0') {
        digits = true;
        c = file_getc(file);
        base = 8;
        if (c == 'x' || c == 'X') {
            base = 16;
            c = file_getc(file);
        }
    }
    unsigned long number = 0;
    for (;; c = file_getc(file)) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0 || digit >= static_cast<int>(base)) break;
        number = number * base + static_cast<unsigned>(digit);
        digits = true;
    }
    if (c >= 0) file->pushed_back = c;
    if (!digits) return 0;
    if (negative) number = 0ul - number;
    *value = static_cast<int>(static_cast<unsigned>(number));
    return 1;
}

bool file_putc(FileStream* file, int byte) {
    if (file->error) return false;
    for (;;) {
        int error_number = injected_fault(FileOp::write);
        if (!error_number) {
            if (std::fputc(byte, file->f) != EOF) {
                ++file->bytes_written;
                return true;
            }
            error_number = errno;
            std::clearerr(file->f);
        }
        if (!retry_after(error_number, true, file->name)) {
            file->error = error_number;
            return false;
        }
    }
}

bool file_write(FileStream* file, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        if (!file_putc(file, bytes[i])) return false;
    return true;
}

bool file_puts(FileStream* file, const char* text) { return file_write(file, text, std::strlen(text)); }

void file_set_unbuffered(FileStream* file) { std::setvbuf(file->f, nullptr, _IONBF, 0); }

long file_length(FileStream* file) {
    struct stat st;
    if (fstat(fileno(file->f), &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

int file_close(FileStream* file) {
    int error_number = file->error;
    while (!error_number) {
        error_number = injected_fault(FileOp::close);
        if (!error_number) break;
        if (retry_after(error_number, file->writing, file->name))
            error_number = 0;
        else
            break;
    }
    if (!error_number) {
        if (file->writing) {
            error_number = finish_write(file);
        } else {
            FILE* f = file->f;
            file->f = nullptr;
            if (std::fclose(f) != 0) error_number = errno;
        }
    }
    if (error_number) {
        errno = error_number;
        abandon(file);
        return error_number;
    }
    delete file;
    return 0;
}

void file_discard(FileStream* file) {
    if (file) abandon(file);
}

const char* file_name(const FileStream* file) { return file->name.c_str(); }

int file_error(const FileStream* file) { return file->error; }

const char* file_error_message(int error_number) { return std::strerror(error_number); }

std::string resolve_path(std::string_view name) {
    std::string given(name);
    std::replace(given.begin(), given.end(), '\\', '/');
    std::string resolved = given.starts_with('/') ? "/" : "";
    size_t pos = resolved.size();
    while (pos <= given.size()) {
        size_t end = given.find('/', pos);
        if (end == std::string::npos) end = given.size();
        std::string component = given.substr(pos, end - pos);
        if (!component.empty() && component != "." && component != "..")
            component = match_component(resolved, component);
        resolved += component;
        if (end < given.size()) resolved += '/';
        pos = end + 1;
    }
    return resolved;
}

void file_set_device_error_handler(DeviceErrorHandler handler) { device_handler = handler; }

int device_error_code(int error_number, bool writing) {
    switch (error_number) {
        case EROFS: return 0;
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM: return 2;
        case EIO: return writing ? 10 : 11;
        case ENOSPC:
        case EDQUOT: return 10;
        default: return -1;
    }
}

void file_inject_fault(FileOp op, int error_number, int skip) { faults.push_back({op, error_number, skip}); }

void file_clear_faults() { faults.clear(); }

void file_layer_reset() {
    faults.clear();
    device_handler = nullptr;
}
