// Build tool: writes the 80 x 25 IBM VGA font that libansilove draws with as the
// bytes of a C++ initialiser, so that PNG export draws the library's own glyphs
// without loading the library (and the sixty image libraries it brings) at run time.
#include <cstdint>
#include <cstdio>

// 256 glyphs of 16 rows, one byte a row, the leftmost pixel in the top bit.
extern "C" const uint8_t font_pc_80x25[256 * 16];

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fputs("// Generated from libansilove's font_pc_80x25 at build time.\n", out);
    for (int i = 0; i < 256 * 16; ++i)
        std::fprintf(out, "0x%02x,%c", font_pc_80x25[i], i % 16 == 15 ? '\n' : ' ');
    return std::fclose(out) == 0 ? 0 : 1;
}
