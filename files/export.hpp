// Export: writing a page in the layouts other programs read (UTF-8 ANSI for terminals,
// ANSI art and XBin for the scene's viewers, binary text with SAUCE, PNG pictures).
// The writers are pure: a page goes in, the file's bytes come out. PNG needs an outside
// library, which only the program links; it installs its writer here.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/cell_colours.hpp"
#include "console/display.hpp"
#include "model/document.hpp"
#include "model/extended_plane.hpp"
#include "model/sauce.hpp"
#include "model/state.hpp"

// What a SAUCE record says about a page besides its size.
struct ExportMetadata {
    std::string title, author, group;   // cut to 35, 20 and 20 characters in the record
    std::string date;                   // CCYYMMDD; empty writes today's date
    std::vector<std::string> comments;  // up to 255 lines of 64 characters
    // How the loaded record asked viewers to show the art: its letter spacing and
    // aspect ratio (TFlags bits 1-4) and its font ("IBM VGA50", "Amiga Topaz 2+").
    // ANSI art and binary text write them back; empty font: "IBM VGA".
    uint8_t looks = 0;
    std::string font;
    std::vector<uint8_t> file_font;  // the font the page's file brought, 256 glyphs, or empty
};

// How ANSI art writes a colour past the 16, after the SGR of the nearest 16 (which
// readers that know neither form still take): PabloDraw's ESC[1;R;G;Bt and
// ESC[0;R;G;Bt, which the scene's viewers draw, or the terminals' 38;2 and 48;2.
enum class AnsiColours : uint8_t { pablo_t, sgr_38_2 };
// The command line's names of the forms: "t" and "38;2".
const char* export_ansi_colours_name(AnsiColours form);
bool export_ansi_colours_named(std::string_view name, AnsiColours& form);

// A page to export: `width` x `rows` cells, row by row (a page of the editor has 25
// rows; art read by the converter may have more).
struct ExportPage {
    const Cell* cells = nullptr;
    int width = 80;  // 80 or 40
    int rows = 25;
    bool bright_backgrounds = false;  // bit 7 brightens the background instead of blinking
    ExportMetadata metadata;
    // The cells' colours past the 16, by the same index as `cells`, and the page's own
    // 16 colours (an XBin's palette); either may be absent.
    const ExtendedPlane* colours = nullptr;
    const PagePalette* palette = nullptr;
    AnsiColours ansi_colours = AnsiColours::pablo_t;
};

// True when the page shows a colour that the PC's 16 do not: a cell with extended
// colours, or a palette of its own that differs from the VGA's.
bool export_has_colours(const ExportPage& page);
// What cell `index` shows past its attribute's VGA colours: its extended colours, else
// on a page with a palette of its own the palette's entries (as RGB) where they differ
// from the VGA's; colour_none where the VGA colour holds.
CellColours export_cell_colours(const ExportPage& page, size_t index);
// The RGB cell `index` shows as foreground and background, bit 7 read as the page
// reads it.
struct CellRgb {
    uint32_t fg = 0, bg = 0;
};
CellRgb export_cell_rgb(const ExportPage& page, size_t index);

// The export formats, in the order the dialog and the command line list them.
enum class ExportFormat : uint8_t { utf8, ansi_art, xbin, binary, png };
constexpr int export_format_count = 5;

// Each export format is a layout of the file layout table; its display name and
// extension are the layout's (model/file_format.hpp).
struct ExportFormatInfo {
    ExportFormat format;
    const char* name;   // the command line's name: "utf8", "ans", "xb", "bin", "png"
    char letter;        // its letter in the export popup
    FileFormat layout;  // its row in the layout table
};
extern const ExportFormatInfo export_formats[export_format_count];
// The entry of a command-line name, or nullptr.
const ExportFormatInfo* export_format_named(std::string_view name);
const ExportFormatInfo& export_format_info(ExportFormat format);

// `name` with its extension replaced by the format's (a name in capitals gets a
// capital extension, as DOS names are written).
std::string export_file_name(std::string_view name, ExportFormat format);

// The rows of each glyph of a file's font (its size over 256), or 0 when it is no
// font of 1 to 32 rows.
int export_font_height(const std::vector<uint8_t>& font);
// The page as UTF-8 text with colour escapes, one line per row.
std::string export_utf8(const ExportPage& page);
// True for a SAUCE font name of the Amiga's ("Amiga Topaz 1"), whose art is ISO 8859-1.
bool export_latin1_font(const std::string& sauce_font);
// The glyphs of a page's font as the terminal view can show them (sauce_font_glyphs
// of its record): the view's font source.
PageFont export_page_font(int page);
// The page as CP437 ANSI art with 1Ah and a SAUCE record.
std::string export_ansi_art(const ExportPage& page);
// The page as XBin with its palette (the page's own, one made of the colours it
// shows when they are past the 16 and fit, else the VGA's) and a SAUCE record.
std::string export_xbin(const ExportPage& page, bool compressed = true);
// True when XBin holds every colour the page shows: at most 16, as its own palette,
// and at most 8 of them as backgrounds where bit 7 blinks.
bool export_xbin_keeps_colours(const ExportPage& page);
// The page's cells as binary text, then 1Ah and a SAUCE record.
std::string export_binary(const ExportPage& page);

// PNG options: the cell is 8 or 9 pixels wide (the ninth column repeats the line
// glyphs' last column, as the VGA does).
struct PngOptions {
    int bits = 8;
};
// Writes the PNG of a page into `png`; false with a message in `error` on failure.
using PngWriter = bool (*)(const ExportPage& page, const PngOptions& options, std::string& png,
                           std::string& error);
// The program installs the PNG writer; without one PNG export is not offered.
void export_install_png_writer(PngWriter writer);

// Any format to bytes; false with a message in `error` (PNG without a writer, or the
// writer's own failure).
bool export_page(const ExportPage& page, ExportFormat format, const PngOptions& png, std::string& bytes,
                 std::string& error);

// SGR sequences shared by the text layouts: "ESC[0;...m" sets every attribute at once.
// With `high_backgrounds`, a bright background is 100-107; otherwise bit 7 is blink (5).
std::string export_sgr(uint8_t attribute, bool high_backgrounds);

// The kind of file a SAUCE record describes.
struct ExportSauceType {
    uint8_t data_type = 0, file_type = 0;
    uint16_t tinfo1 = 0, tinfo2 = 0;  // width and height, where the data type has them
    uint8_t flags = 0;                // bit 0: bright backgrounds (iCE colours)
    std::string font;                 // the font name field, e.g. "IBM VGA"
};
// The record's flags and font for text that a viewer draws in a font of its choosing
// (ANSI art, binary text): iCE from the page, the rest as the loaded record had them.
void export_text_looks(const ExportPage& page, ExportSauceType& type);
// What follows `data_size` bytes of file data: 1Ah, the comment block when there are
// comments, and the 128-byte SAUCE record.
std::string export_sauce(size_t data_size, const ExportMetadata& metadata, const ExportSauceType& type);

// The record's fields as a SAUCE record read from a file holds them. Its flags and
// font are taken only from a record of text (character or binary text), for which
// they mean letter spacing, aspect ratio and font.
ExportMetadata export_metadata_of(const SauceInfo& sauce);

// The rows of page `page` to export: 25, or for a page whose art file had fewer rows,
// those rows, and further down only as far as the last row that shows something.
int export_page_rows(int page);

// The current page as export takes it, with its colours, without its record's fields.
ExportPage export_current_page();
// export_colour_loss_message for the current page.
const char* export_current_page_colour_loss(FileFormat layout);

// True for a cell that shows nothing but black: a blank glyph on background 0. The
// text layouts leave such cells out at the end of a row.
bool export_blank_on_black(Cell cell);
// The same for cell `index` of a page, whose background may be a colour past the 16.
bool export_blank_on_black(const ExportPage& page, size_t index);

// A page's colours past the 16 as the text writers look them up cell by cell: only
// where the page has any, so that a page of the 16 costs what it always cost.
class ExportCellColours {
public:
    explicit ExportCellColours(const ExportPage& page) : page(page), any(export_has_colours(page)) {}
    CellColours at(size_t index) const { return any ? export_cell_colours(page, index) : CellColours{}; }
    bool blank_on_black(size_t index) const {
        return any ? export_blank_on_black(page, index) : export_blank_on_black(page.cells[index]);
    }

private:
    const ExportPage& page;
    bool any;
};

// What a layout that holds only the PC's 16 colours (or, for XBin, 16 of its own)
// tells the user before it writes a page whose colours it cannot keep, or nullptr.
const char* export_colour_loss_message(FileFormat layout, const ExportPage& page);
// What ANSI art writes for a cell's character: the character itself, or for a code an
// ANSI driver would act on, the printable glyph nearest to it.
uint8_t export_ansi_art_glyph(uint8_t ch);

// Writes `bytes` to `name` through the file layer's safe save: the old file is
// replaced only once every byte is written. `progress` (may be empty) is told 0..99
// as the bytes go out. Returns 0, or the errno of the failure.
int export_write_file(const char* name, std::string_view bytes, const std::function<void(int)>& progress);
