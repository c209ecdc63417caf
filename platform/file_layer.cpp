// The file layer: byte streams behind DOS-style names, the safe save (a new file
// renamed over the old one only when it is complete, or copied in place when the
// old one's links or owner must stay), device errors sent to the editor's
// retry/abort question, and the fault-injection seam of the tests.
#include "platform/file_layer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

struct FileStream {
    FILE* f = nullptr;  // read streams
    std::string name;   // as the caller gave it
    bool writing = false;
    std::string target;          // write streams: the file that the new one replaces
    std::string temp;            // write streams: the new file, until it is renamed
    int fd = -1;                 // write streams: the new file while it is open
    bool in_place = false;       // write streams: the target is overwritten, not replaced
    std::vector<uint8_t> bytes;  // write streams: everything written so far
    int unfinished_slot = -1;    // write streams: the record the signal path removes
    int error = 0;               // first failed read
    int pushed_back = -1;        // one byte returned to the stream by file_scan_int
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
bool take_fault(FileOp op, int* error_number) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (it->op != op) continue;
        if (it->skip > 0) {
            --it->skip;
            return false;
        }
        *error_number = it->error_number;
        faults.erase(it);
        return true;
    }
    return false;
}

int injected_fault(FileOp op) {
    int error_number = 0;
    return take_fault(op, &error_number) ? error_number : 0;
}

// How many of `want` bytes may be read before the oldest read fault is due.
size_t read_budget(size_t want) {
    for (const Fault& fault : faults)
        if (fault.op == FileOp::read) return std::min(want, static_cast<size_t>(fault.skip));
    return want;
}

// Counts `n` successful byte reads down on the oldest read fault, as `n` single
// reads would have.
void count_reads(size_t n) {
    for (Fault& fault : faults) {
        if (fault.op != FileOp::read) continue;
        fault.skip -= static_cast<int>(n);
        return;
    }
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

// The new files of saves in progress, for the signal path. A path is complete
// before its record is marked in use, and a record is unmarked only after its
// file is gone or renamed, so the handler never unlinks half a name.
struct UnfinishedSave {
    volatile sig_atomic_t in_use = 0;
    char path[4096] = {};
};
UnfinishedSave unfinished_saves[4];

int note_unfinished_save(const std::string& temp) {
    std::string path = temp;
    if (!path.starts_with('/')) {
        char cwd[4096];
        if (!getcwd(cwd, sizeof cwd)) return -1;
        path = std::string(cwd) + "/" + path;
    }
    if (path.size() >= sizeof unfinished_saves[0].path) return -1;
    for (int slot = 0; slot < static_cast<int>(std::size(unfinished_saves)); ++slot) {
        UnfinishedSave& record = unfinished_saves[slot];
        if (record.in_use) continue;
        std::memcpy(record.path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        record.in_use = 1;
        return slot;
    }
    return -1;
}

void forget_unfinished_save(FileStream* file) {
    if (file->unfinished_slot < 0) return;
    unfinished_saves[file->unfinished_slot].in_use = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    file->unfinished_slot = -1;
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

// open(2) behind the fault-injection seam. Files are opened without blocking, so
// that a FIFO without a writer cannot hang the program, and never become the
// controlling terminal.
int open_file(const char* path, int flags) {
    if (int error_number = injected_fault(FileOp::open)) {
        errno = error_number;
        return -1;
    }
    return open(path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// The error for what fstat found at a path that is to be read or replaced, or 0.
int kind_error(const struct stat& st, FileKind kind) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (S_ISREG(st.st_mode)) return 0;
    if (S_ISCHR(st.st_mode) && kind == FileKind::regular_or_character_device) return 0;
    return file_error_not_regular;
}

FileStream* open_for_reading(const std::string& path, const char* name, FileKind kind) {
    const int fd = open_file(path.c_str(), O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat st;
    int error_number = fstat(fd, &st) == 0 ? kind_error(st, kind) : errno;
    // Reads block as usual from here: the file is known not to be a pipe.
    if (!error_number && fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) error_number = errno;
    FILE* f = error_number ? nullptr : fdopen(fd, "rb");
    if (!f) {
        if (!error_number) error_number = errno;
        close(fd);
        errno = error_number;
        return nullptr;
    }
    auto* file = new FileStream;
    file->f = f;
    file->name = name;
    return file;
}

// Permissions for a new file: what a plain create would give.
mode_t created_file_mode() {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Gives the new file the old one's permissions, owner and group. The setuid,
// setgid and sticky bits never carry over: a save by root must not turn a user's
// file into a root-owned setuid program. Returns whether the owner and group could
// be kept; where they cannot, the target must be written in place.
bool take_over_identity(int fd, const struct stat& old) {
    struct stat now;
    bool kept = fstat(fd, &now) == 0;
    if (kept && (now.st_uid != old.st_uid || now.st_gid != old.st_gid))
        kept = fchown(fd, old.st_uid, old.st_gid) == 0;
    fchmod(fd, old.st_mode & 0777);
    return kept;
}

// Checks the target and creates the new file beside it, hidden by its leading dot
// until the close renames it (or copies it in place).
FileStream* open_for_writing(const std::string& path, const char* name) {
    const std::string target = save_target(path);
    struct stat old;
    const bool replacing = stat(target.c_str(), &old) == 0;
    if (replacing) {
        if (const int error_number = kind_error(old, FileKind::regular)) {
            errno = error_number;
            return nullptr;
        }
        // The save must not replace a file that the user may not write (the listing
        // marks it R); opening it for writing, without changing it, tells.
        const int check = open_file(target.c_str(), O_WRONLY);
        if (check < 0) return nullptr;
        close(check);
    }
    const size_t slash = target.rfind('/');
    const std::string directory = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = directory + "." + base + ".XXXXXX";
    if (int error_number = injected_fault(FileOp::open)) {
        errno = error_number;
        return nullptr;
    }
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return nullptr;
    auto* file = new FileStream;
    file->name = name;
    file->writing = true;
    file->target = target;
    file->temp = temp;
    file->fd = fd;
    file->unfinished_slot = note_unfinished_save(temp);
    if (replacing)
        file->in_place = !take_over_identity(fd, old) || old.st_nlink > 1;
    else
        fchmod(fd, created_file_mode());
    return file;
}

// Removes the new file of a failed save and frees the stream; errno is kept.
void abandon(FileStream* file) {
    int error_number = errno;
    if (file->f) std::fclose(file->f);
    if (file->fd >= 0) close(file->fd);
    if (file->writing) unlink(file->temp.c_str());
    forget_unfinished_save(file);
    delete file;
    errno = error_number;
}

// Writes `bytes` over the open file from its start, cuts the file to their length
// and syncs it. A short write goes on where it stopped. A failed write may be
// retried from there; a failed sync may have lost pages already written, so its
// retry writes everything again. `may_retry` false gives up at the first error.
int put_bytes(int fd, const std::vector<uint8_t>& bytes, const std::string& name, bool may_retry) {
    size_t done = 0;
    for (;;) {
        int error_number = 0;
        while (!error_number && done < bytes.size()) {
            size_t want = bytes.size() - done;
            int ignored;
            if (take_fault(FileOp::short_write, &ignored) && want > 1) want /= 2;
            ssize_t n = -1;
            error_number = injected_fault(FileOp::write);
            if (!error_number) n = pwrite(fd, bytes.data() + done, want, static_cast<off_t>(done));
            if (n > 0)
                done += static_cast<size_t>(n);
            else if (n == 0)
                error_number = ENOSPC;
            else if (!error_number && errno != EINTR)
                error_number = errno;
        }
        if (!error_number && ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error_number = errno;
        if (!error_number) {
            error_number = injected_fault(FileOp::sync);
            if (!error_number && fsync(fd) != 0 && errno != EINVAL) error_number = errno;
            if (error_number) done = 0;
        }
        if (!error_number) return 0;
        if (!may_retry || !retry_after(error_number, true, name)) return error_number;
    }
}

// close(2) behind the fault-injection seam; the descriptor is gone either way.
int close_file(int fd) {
    const int injected = injected_fault(FileOp::close);
    const int result = close(fd);
    if (injected) return injected;
    return result == 0 || errno == EINTR ? 0 : errno;
}

// Writes, syncs and closes the new file. A close that failed may have lost what
// was written, so a retry opens the new file again and writes it whole.
int finish_new_file(FileStream* file) {
    for (;;) {
        if (int error_number = put_bytes(file->fd, file->bytes, file->name, true)) return error_number;
        const int error_number = close_file(file->fd);
        file->fd = -1;
        if (!error_number) return 0;
        if (!retry_after(error_number, true, file->name)) return error_number;
        file->fd = open(file->temp.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (file->fd < 0) return error_number;
    }
}

// The whole content of an open file, read from its start.
bool read_whole(int fd, std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint8_t block[65536];
    for (off_t at = 0;;) {
        const ssize_t n = pread(fd, block, sizeof block, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        bytes.insert(bytes.end(), block, block + n);
        at += n;
    }
}

// Overwrites the target with the new bytes, keeping its inode: its links, owner
// and group. The complete new file stays beside it until this has worked, so a
// crash part-way leaves every byte on the disk; a failure reported here puts the
// old bytes back.
int write_in_place(FileStream* file) {
    // From here a signal leaves the complete new file where it is.
    forget_unfinished_save(file);
    const int fd = open(file->target.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    struct stat st;
    std::vector<uint8_t> old;
    int error_number = fstat(fd, &st) != 0 ? errno : kind_error(st, FileKind::regular);
    if (!error_number && !read_whole(fd, old)) error_number = errno;
    if (error_number) {
        close(fd);
        return error_number;
    }
    error_number = put_bytes(fd, file->bytes, file->name, true);
    if (!error_number && (st.st_mode & 07000)) fchmod(fd, st.st_mode & 0777);
    if (!error_number) {
        error_number = close_file(fd);
        if (!error_number) return 0;
        const int again = open(file->target.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (again >= 0) {
            put_bytes(again, old, file->name, false);
            close(again);
        }
        return error_number;
    }
    put_bytes(fd, old, file->name, false);
    close(fd);
    return error_number;
}

// Writes, syncs and closes a finished save and puts it in place. Returns 0 or the errno.
int finish_write(FileStream* file) {
    if (int error_number = finish_new_file(file)) return error_number;
    if (file->in_place) {
        if (int error_number = write_in_place(file)) return error_number;
        unlink(file->temp.c_str());
        return 0;
    }
    if (std::rename(file->temp.c_str(), file->target.c_str()) != 0) return errno;
    forget_unfinished_save(file);
    return 0;
}

}  // namespace

FileStream* file_open(const char* name, const char* mode, FileKind kind) {
    const bool writing = mode[0] == 'w';
    if ((mode[0] != 'r' && !writing) || std::strchr(mode, '+')) {
        errno = EINVAL;
        return nullptr;
    }
    for (;;) {
        const std::string path = resolve_path(name);
        FileStream* file = writing ? open_for_writing(path, name) : open_for_reading(path, name, kind);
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

// One large read goes as far as the next queued read fault, so a fault fires at
// the same byte as when every byte was read alone. A failed read is offered to the
// device handler; its retry reads on from the failed byte.
size_t file_read(FileStream* file, uint8_t* buffer, size_t size) {
    size_t done = 0;
    if (size > 0 && file->pushed_back >= 0) {
        buffer[done++] = static_cast<uint8_t>(file->pushed_back);
        file->pushed_back = -1;
    }
    while (done < size && !file->error) {
        const size_t budget = read_budget(size - done);
        int error_number = 0;
        if (budget == 0) {
            error_number = injected_fault(FileOp::read);
        } else {
            const size_t n = std::fread(buffer + done, 1, budget, file->f);
            count_reads(n);
            done += n;
            if (n == budget) continue;
            if (!std::ferror(file->f)) break;
            error_number = errno;
            std::clearerr(file->f);
        }
        if (!retry_after(error_number, false, file->name)) file->error = error_number;
    }
    return done;
}

// The first read asks for one byte more than the file's length, so that a file of
// the length fstat gave is read and seen to end in one go; one that grew meanwhile
// is read on in blocks as large as what came before.
int file_read_rest(FileStream* file, size_t most, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const long length = file_length(file);
    const size_t first = length > 0 ? static_cast<size_t>(length) + 1 : size_t{65536};
    while (bytes.size() < most) {
        const size_t at = bytes.size();
        const size_t want = std::min(most - at, std::max(first, at));
        bytes.resize(at + want);
        const size_t got = file_read(file, bytes.data() + at, want);
        bytes.resize(at + got);
        if (got < want) break;
    }
    return file->error;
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
    file->bytes.push_back(static_cast<uint8_t>(byte));
    return true;
}

bool file_write(FileStream* file, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    file->bytes.insert(file->bytes.end(), bytes, bytes + size);
    return true;
}

bool file_puts(FileStream* file, const char* text) { return file_write(file, text, std::strlen(text)); }

int file_read_bytes(const char* name, size_t most, std::vector<uint8_t>& bytes) {
    bytes.clear();
    FileStream* file = file_open(name, "rb");
    if (!file) return errno;
    file_read_rest(file, most, bytes);
    return file_close(file);
}

long file_length(FileStream* file) {
    if (file->writing) return static_cast<long>(file->bytes.size());
    struct stat st;
    if (fstat(fileno(file->f), &st) != 0) return -1;
    return static_cast<long>(st.st_size);
}

int file_close(FileStream* file) {
    int error_number = 0;
    if (file->writing) {
        // The device question may end the program's script (tests) by throwing.
        try {
            error_number = finish_write(file);
        } catch (...) {
            abandon(file);
            throw;
        }
    } else {
        FILE* f = file->f;
        file->f = nullptr;
        // A read that failed is reported again here, as the close of a stream would.
        error_number = file->error ? file->error : injected_fault(FileOp::close);
        if (std::fclose(f) != 0 && !error_number) error_number = errno;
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

int file_error(const FileStream* file) { return file->error; }

const char* file_error_message(int error_number) {
    if (error_number == file_error_not_regular) return "Not a regular file";
    return std::strerror(error_number);
}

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

void file_remove_unfinished_saves() {
    for (UnfinishedSave& record : unfinished_saves)
        if (record.in_use) unlink(record.path);
}

int file_saves_in_progress() {
    int count = 0;
    for (const UnfinishedSave& record : unfinished_saves) count += record.in_use ? 1 : 0;
    return count;
}

void file_inject_fault(FileOp op, int error_number, int skip) { faults.push_back({op, error_number, skip}); }

void file_clear_faults() { faults.clear(); }

void file_layer_reset() {
    faults.clear();
    device_handler = nullptr;
}
