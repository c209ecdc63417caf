// PNG export through libansilove: the page goes to the library as binary text (as
// an XBin carrying the font, when the page's file brought one), drawn in the font its
// SAUCE record names where the library has that font, else the 80 x 25 IBM VGA font.
// Only the program uses the library, loaded at the first PNG export; it installs
// export_png as the PNG writer at start.
#include "files/export_png.hpp"

#include <ansilove.h>
#include <dlfcn.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "files/export.hpp"

namespace {

// libansilove brings libgd and every image codec libgd knows, about sixty libraries,
// some with costly constructors: linked into the program they doubled its start-up.
// They are loaded the first time a page goes to PNG instead.
struct Ansilove {
    decltype(&ansilove_init) init = nullptr;
    decltype(&ansilove_binary) binary = nullptr;
    decltype(&ansilove_xbin) xbin = nullptr;
    decltype(&ansilove_error) error = nullptr;
    decltype(&ansilove_clean) clean = nullptr;
};

template <typename Function>
void take_symbol(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
}

const Ansilove* ansilove_library() {
    static Ansilove calls;
    static const bool loaded = [] {
        void* library = nullptr;
        for (const char* name : {"libansilove.so.1", "libansilove.so"})
            if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
        if (library == nullptr) return false;
        take_symbol(library, "ansilove_init", calls.init);
        take_symbol(library, "ansilove_binary", calls.binary);
        take_symbol(library, "ansilove_xbin", calls.xbin);
        take_symbol(library, "ansilove_error", calls.error);
        take_symbol(library, "ansilove_clean", calls.clean);
        return calls.init && calls.binary && calls.xbin && calls.error && calls.clean;
    }();
    return loaded ? &calls : nullptr;
}

// The library's font for a SAUCE font name: the IBM VGA code pages and the Amiga
// fonts it draws ("Amiga Topaz 1" is the Amiga 500's Topaz, 2 the later one).
uint8_t ansilove_font_of(const std::string& sauce_font) {
    static const struct {
        const char* name;
        uint8_t font;
    } fonts[] = {
        {"IBM VGA50", ANSILOVE_FONT_CP437_80x50},
        {"IBM VGA 437", ANSILOVE_FONT_CP437},
        {"IBM VGA 737", ANSILOVE_FONT_CP737},
        {"IBM VGA 775", ANSILOVE_FONT_CP775},
        {"IBM VGA 850", ANSILOVE_FONT_CP850},
        {"IBM VGA 852", ANSILOVE_FONT_CP852},
        {"IBM VGA 855", ANSILOVE_FONT_CP855},
        {"IBM VGA 857", ANSILOVE_FONT_CP857},
        {"IBM VGA 860", ANSILOVE_FONT_CP860},
        {"IBM VGA 861", ANSILOVE_FONT_CP861},
        {"IBM VGA 862", ANSILOVE_FONT_CP862},
        {"IBM VGA 863", ANSILOVE_FONT_CP863},
        {"IBM VGA 865", ANSILOVE_FONT_CP865},
        {"IBM VGA 866", ANSILOVE_FONT_CP866},
        {"IBM VGA 869", ANSILOVE_FONT_CP869},
        {"Amiga Topaz 1", ANSILOVE_FONT_TOPAZ500},
        {"Amiga Topaz 1+", ANSILOVE_FONT_TOPAZ500_PLUS},
        {"Amiga Topaz 2", ANSILOVE_FONT_TOPAZ},
        {"Amiga Topaz 2+", ANSILOVE_FONT_TOPAZ_PLUS},
        {"Amiga P0T-NOoDLE", ANSILOVE_FONT_POT_NOODLE},
        {"Amiga MicroKnight", ANSILOVE_FONT_MICROKNIGHT},
        {"Amiga MicroKnight+", ANSILOVE_FONT_MICROKNIGHT_PLUS},
        {"Amiga mOsOul", ANSILOVE_FONT_MOSOUL},
    };
    for (const auto& f : fonts)
        if (sauce_font == f.name) return f.font;
    return ANSILOVE_FONT_CP437;
}

// A page whose file brought a font goes to the library as an XBin carrying it: the
// header (non-blink with bright backgrounds), the font, then the cells.
std::vector<uint8_t> xbin_with_font(const ExportPage& page, const std::vector<uint8_t>& binary) {
    const std::vector<uint8_t>& font = page.metadata.file_font;
    std::vector<uint8_t> xbin = {'X',
                                 'B',
                                 'I',
                                 'N',
                                 0x1A,
                                 static_cast<uint8_t>(page.width & 0xFF),
                                 static_cast<uint8_t>(page.width >> 8),
                                 static_cast<uint8_t>(page.rows & 0xFF),
                                 static_cast<uint8_t>(page.rows >> 8),
                                 static_cast<uint8_t>(export_font_height(font)),
                                 static_cast<uint8_t>(0x02 | (page.bright_backgrounds ? 0x08 : 0))};
    xbin.insert(xbin.end(), font.begin(), font.end());
    xbin.insert(xbin.end(), binary.begin(), binary.end());
    return xbin;
}

}  // namespace

bool export_png(const ExportPage& page, const PngOptions& options, std::string& png, std::string& error) {
    const size_t cells = static_cast<size_t>(page.width) * page.rows;
    std::vector<uint8_t> binary(cells * 2);
    for (size_t i = 0; i < cells; ++i) {
        binary[2 * i] = page.cells[i].ch;
        // With blinking on, bit 7 blinks the cell and leaves its background dark; the
        // library would take it for a background colour.
        binary[2 * i + 1] = page.bright_backgrounds ? page.cells[i].attr : page.cells[i].attr & 0x7F;
    }
    const bool own_font = export_font_height(page.metadata.file_font) > 0;
    if (own_font) binary = xbin_with_font(page, binary);
    const Ansilove* library = ansilove_library();
    if (library == nullptr) {
        error = "PNG export needs libansilove, which could not be loaded";
        return false;
    }
    ansilove_ctx ctx;
    ansilove_options opts;
    if (library->init(&ctx, &opts) != 0) {
        error = "PNG export could not start";
        return false;
    }
    ctx.buffer = binary.data();
    ctx.length = binary.size();
    opts.columns = static_cast<int16_t>(page.width);
    opts.icecolors = page.bright_backgrounds;
    opts.font = ansilove_font_of(page.metadata.font);
    opts.bits = static_cast<uint8_t>(options.bits == 9 ? 9 : 8);
    const bool drawn = (own_font ? library->xbin(&ctx, &opts) : library->binary(&ctx, &opts)) == 0;
    if (drawn)
        png.assign(reinterpret_cast<const char*>(ctx.png.buffer), static_cast<size_t>(ctx.png.length));
    else
        error = library->error(&ctx);
    // The cells are ours, not a mapped file: the library must not unmap them.
    ctx.buffer = static_cast<uint8_t*>(MAP_FAILED);
    library->clean(&ctx);
    return drawn;
}
