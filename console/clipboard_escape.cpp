// Building the terminal clipboard's escape sequence, apart from the terminal console
// so that it is tested without a terminal.
#include "console/clipboard_escape.hpp"

#include <cstdint>

std::string clipboard_escape_base64(std::string_view bytes) {
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Each started group of 3 bytes gives 4 characters, so 4 bytes make 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t left = bytes.size() - i;
        // Through uint8_t first: where char is signed, a byte from 0x80 up would otherwise set all
        // the bits above it.
        uint32_t group = static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])) << 16;
        if (left > 1) group |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i + 1])) << 8;
        if (left > 2) group |= static_cast<uint8_t>(bytes[i + 2]);
        out += digits[group >> 18 & 63];
        out += digits[group >> 12 & 63];
        // A short last group is padded: "M" alone becomes TQ==.
        out += left > 1 ? digits[group >> 6 & 63] : '=';
        out += left > 2 ? digits[group & 63] : '=';
    }
    return out;
}

std::string clipboard_escape_sequence(std::string_view text) {
    // Base64 has no control characters, so the text cannot end the sequence early.
    return "\033]52;c;" + clipboard_escape_base64(text) + "\a";
}
