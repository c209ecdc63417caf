// PNG export through libansilove: the page goes to the library as binary text with
// the 80 x 25 IBM VGA font. Only the program links the library; it installs
// export_png as the PNG writer at start.
#include "files/export_png.hpp"

#include <ansilove.h>
#include <sys/mman.h>

#include <string>
#include <vector>

bool export_png(const ExportPage& page, const PngOptions& options, std::string& png, std::string& error) {
    const size_t cells = static_cast<size_t>(page.width) * page.rows;
    std::vector<uint8_t> binary(cells * 2);
    for (size_t i = 0; i < cells; ++i) {
        binary[2 * i] = page.cells[i].ch;
        // With blinking on, bit 7 blinks the cell and leaves its background dark; the
        // library would take it for a background colour.
        binary[2 * i + 1] = page.bright_backgrounds ? page.cells[i].attr : page.cells[i].attr & 0x7F;
    }
    ansilove_ctx ctx;
    ansilove_options opts;
    if (ansilove_init(&ctx, &opts) != 0) {
        error = "PNG export could not start";
        return false;
    }
    ctx.buffer = binary.data();
    ctx.length = binary.size();
    opts.columns = static_cast<int16_t>(page.width);
    opts.icecolors = page.bright_backgrounds;
    opts.font = ANSILOVE_FONT_CP437;
    opts.bits = static_cast<uint8_t>(options.bits == 9 ? 9 : 8);
    const bool drawn = ansilove_binary(&ctx, &opts) == 0;
    if (drawn)
        png.assign(reinterpret_cast<const char*>(ctx.png.buffer), static_cast<size_t>(ctx.png.length));
    else
        error = ansilove_error(&ctx);
    // The cells are ours, not a mapped file: the library must not unmap them.
    ctx.buffer = static_cast<uint8_t*>(MAP_FAILED);
    ansilove_clean(&ctx);
    return drawn;
}
