// MORVEX's file layer: byte streams under DOS-style names on a case-sensitive
// system. Every path is resolved one component at a time, '/' and '\' both
// separate directories, only regular files are read or replaced, and saving writes
// a new file that replaces the old one only once every byte is safely written.
// Device errors go to the handler installed by the editor, which may retry the
// failed operation; tests inject faults here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct FileStream;

// What a read may open: a regular file, or (for the help text) a character device
// such as /dev/null as well. FIFOs, sockets and the like are never opened, so an
// open cannot hang on a pipe without a writer.
enum class FileKind { regular, regular_or_character_device };

// Opens `name` with a stdio mode ("rb", "rt", "wb", "wt"). Write modes keep every
// byte in memory and create a new file beside the target; file_close writes it
// and puts it in place. Returns nullptr with errno set when the file cannot be
// opened or created; a target that is not a regular file gives
// file_error_not_regular.
FileStream* file_open(const char* name, const char* mode, FileKind kind = FileKind::regular);
// The error of a file that is neither a regular file nor a directory (a FIFO, a
// device node or a socket): MORVEX neither reads nor replaces such a file.
constexpr int file_error_not_regular = 0x4D56;
// The next byte, or -1 at the end of the file or after an error.
int file_getc(FileStream* file);
// Reads up to `size` bytes in large reads. Fewer come back only at the end of the
// file or after an error (file_error tells which); the bytes before a failed one
// are kept, as a byte-by-byte read would have kept them.
size_t file_read(FileStream* file, uint8_t* buffer, size_t size);
// Replaces `bytes` with the rest of the file, at most `most` bytes of it. Returns
// 0, or the errno of a failed read, with the bytes read before it in `bytes`.
int file_read_rest(FileStream* file, size_t most, std::vector<uint8_t>& bytes);
// Reads up to size - 1 characters of a line, like fgets. nullptr at the end.
char* file_gets(char* buffer, int size, FileStream* file);
// Reads an integer like fscanf("%i"): returns 1, 0 when no number stands there, -1 at the end.
int file_scan_int(FileStream* file, int* value);
// Adds bytes to a write stream. The bytes reach the disk at file_close, so these
// always succeed; the result is kept for callers that stop at a failed write.
bool file_putc(FileStream* file, int byte);
bool file_write(FileStream* file, const void* data, size_t size);
bool file_puts(FileStream* file, const char* text);
// Opens `name`, reads at most `most` bytes (all of a shorter file) and closes it.
// Returns 0, or the errno of the failed open or read, so that a reader can report
// the error and change nothing.
int file_read_bytes(const char* name, size_t most, std::vector<uint8_t>& bytes);
// The length of an open file: from the file system for a read stream, the bytes
// so far for a write stream.
long file_length(FileStream* file);
// Closes the stream. For a write stream: writes every byte to the new file (short
// writes go on where they stopped), syncs and closes it, and renames it over the
// target. A target with several hard links, or whose owner or group the new file
// cannot be given, is instead overwritten in place once the complete new file is
// safe beside it, so that its links and owner stay; a failure there puts the old
// bytes back. On any failure the new file is removed and the old one kept.
// Returns 0, or the errno of the first failure (errno is set to it as well).
int file_close(FileStream* file);
// Abandons a write stream: the new file is removed, the old one stays.
void file_discard(FileStream* file);
// The errno of the first failed read or write of the stream, or 0 (so that a reader
// can tell the end of the file from an error: both make file_getc return -1).
int file_error(const FileStream* file);

// Owns an open stream: a stream still held when the owner goes (an early return, or
// an exception out of a dialog) is discarded, so a half-written file never replaces
// the old one. Call release() and file_close() to finish normally.
struct FileDiscarder {
    void operator()(FileStream* file) const { file_discard(file); }
};
using FileHandle = std::unique_ptr<FileStream, FileDiscarder>;

// The platform's message for an error number ("No such file or directory").
const char* file_error_message(int error_number);

// Resolves a DOS-style name to an existing path where one matches: each component
// that does not exist exactly is matched case-insensitively (exact match first,
// else the first match in sorted order). Components that match nothing are kept
// as given, so a new file is created with the name as typed.
std::string resolve_path(std::string_view name);

// Device errors. The handler is called where an operation fails with a device error
// (EROFS 0, ENXIO/ENODEV/ENOMEDIUM 2, EIO 10 writing or 11 reading, ENOSPC/EDQUOT 10),
// with the DOS error code, whether the operation was writing, and the file's name.
enum class DeviceAnswer { retry, abort };
using DeviceErrorHandler = DeviceAnswer (*)(int error_code, bool writing, const char* file_name);
void file_set_device_error_handler(DeviceErrorHandler handler);
// The DOS critical-error code of an errno, or -1 when it is not a device error.
int device_error_code(int error_number, bool writing);

// Removes the new files of saves still in progress. Safe to call from a signal
// handler: it only calls unlink on paths recorded when each save began.
void file_remove_unfinished_saves();
// The saves whose new file is still on the disk, not yet renamed or removed: none
// once every stream is closed (the editor's fuzzer checks this after every pass).
int file_saves_in_progress();

// Fault injection for tests: the next `op` (after `skip` successful ones) fails
// with `error_number`. Several faults may be queued. open is any open or create
// of a file, read the read of one byte (a large read stops at the byte the fault
// is due at, with the bytes before it read), write one write(2) of a save's bytes, short_write a
// write(2) that takes only half of what it is given (error_number unused), sync
// the fsync and close the close(2) of the new file (or the close of a read stream).
enum class FileOp { open, read, write, short_write, sync, close };
void file_inject_fault(FileOp op, int error_number, int skip = 0);
void file_clear_faults();

// Returns the file layer to its start state (tests): no faults, no handler.
void file_layer_reset();
