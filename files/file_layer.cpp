// STUB: to be replaced by its implementation (plain stdio, no resolution, no safe save).
#include "files/file_layer.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

struct FileStream {
    FILE* f;
    std::string name;
};

FileStream* file_open(const char* name, const char* mode) {
    FILE* f = std::fopen(name, mode);
    return f ? new FileStream{f, name} : nullptr;
}
int file_getc(FileStream* file) { return std::fgetc(file->f); }
char* file_gets(char* buffer, int size, FileStream* file) { return std::fgets(buffer, size, file->f); }
int file_scan_int(FileStream* file, int* value) { return std::fscanf(file->f, "%i", value); }
bool file_putc(FileStream* file, int byte) { return std::fputc(byte, file->f) != EOF; }
bool file_write(FileStream* file, const void* data, size_t size) { return std::fwrite(data, 1, size, file->f) == size; }
bool file_puts(FileStream* file, const char* text) { return std::fputs(text, file->f) >= 0; }
void file_set_unbuffered(FileStream* file) { std::setvbuf(file->f, nullptr, _IONBF, 0); }
long file_length(FileStream*) { return 0; }
int file_close(FileStream* file) {
    int rc = std::fclose(file->f);
    delete file;
    return rc == 0 ? 0 : errno;
}
void file_discard(FileStream* file) { file_close(file); }
const char* file_name(const FileStream* file) { return file->name.c_str(); }
const char* file_error_message(int error_number) { return std::strerror(error_number); }
std::string resolve_path(std::string_view name) { return std::string(name); }
void file_set_device_error_handler(DeviceErrorHandler) {}
int device_error_code(int, bool) { return -1; }
void file_inject_fault(FileOp, int, int) {}
void file_clear_faults() {}
void file_layer_reset() {}
