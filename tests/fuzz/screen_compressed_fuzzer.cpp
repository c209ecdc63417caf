// Any bytes as a compressed screen file. When the file carries an access code the
// user types it, so that the header and cells of protected files are taken over
// too; every length in the file must be checked before it is used.
#include "files/codec.hpp"
#include "screen_file_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string code;
    if (size >= 19 && data[2] >= 128) {
        for (int i = 0; i < 16; ++i) {
            const uint8_t c = static_cast<uint8_t>(data[3 + i] - scramble_constant);
            if (c == 13 || c == 10) break;
            if (c == 0) return screen_file_fuzz::run(format_compressed, data, size);  // not typeable
            code += static_cast<char>(c);
        }
    }
    return screen_file_fuzz::run(format_compressed, data, size, code);
}
