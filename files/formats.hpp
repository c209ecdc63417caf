// How each screen file layout is read and written, one row per layout of
// model/file_format.hpp, and the Guess decision that picks a layout from a file's
// bytes. Saving, loading and Guess go through this table. MORVEX's own four layouts
// and Guess come first and stay as they are; the art layouts of other programs come
// in through Guess and through export.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/display.hpp"
#include "model/document.hpp"
#include "model/file_format.hpp"
#include "model/sauce.hpp"
#include "model/state.hpp"

struct FileStream;

// Art as the readers decode it: up to the rows and columns of the largest canvas.
constexpr int art_max_rows = canvas_max_rows;
constexpr int art_max_columns = canvas_max_columns;
// Art files are read whole; the most of one that MORVEX reads (a longer file or
// stream is cut there).
constexpr size_t art_file_max_size = 16 * 1024 * 1024;

struct ArtImage {
    int width = 80;        // the columns kept (the page's, or the largest canvas's); wider art is cropped
    int rows = 0;          // the rows the art has, whether kept or not
    bool ice = false;      // the art wants bright backgrounds instead of blinking
    int used_columns = 0;  // one past the rightmost column written
    // The file's own font, 256 glyphs, or empty.
    std::vector<uint8_t> font;
    // Row r, column c at r * width + c, for the rows written so far; every other cell
    // is a blank in 07h. Memory grows with the rows the art reaches, not the limits.
    std::vector<Cell> cells;
    // The colours past the 16 of the cells at the same index as `cells`, for art that has
    // any; empty (and costing nothing) while no cell has one.
    std::vector<CellColours> colours;
    // The 16 colours the art came with (an XBin palette), or none.
    PagePalette palette;

    int kept_rows() const { return std::min(rows, art_max_rows); }
    // Room for the rows a reader knows the art has (a SAUCE record's or a header's),
    // so that the cells grow without copies: a tall piece otherwise doubles its way
    // there, keeping the old cells beside the new at each step.
    void expect_rows(int expected) {
        if (expected > 0) cells.reserve(static_cast<size_t>(std::min(expected, art_max_rows)) * width);
    }
    // True when (row, column) is a cell the image keeps.
    bool holds(int row, int column) const {
        return row >= 0 && row < art_max_rows && column >= 0 && column < width;
    }
    Cell& at(int row, int column) {
        if (!holds(row, column)) {
            static Cell off_the_image;
            return off_the_image = blank();
        }
        const size_t need = (static_cast<size_t>(row) + 1) * width;
        if (cells.size() < need)
            cells.resize(std::max(need, std::min(2 * cells.size(), max_cells())), blank());
        used_columns = std::max(used_columns, column + 1);
        return cells[static_cast<size_t>(row) * width + column];
    }
    const Cell& at(int row, int column) const {
        static const Cell empty = blank();
        if (!holds(row, column)) return empty;
        const size_t i = static_cast<size_t>(row) * width + column;
        return i < cells.size() ? cells[i] : empty;
    }
    CellColours colours_at(int row, int column) const {
        if (!holds(row, column)) return {};
        const size_t i = static_cast<size_t>(row) * width + column;
        return i < colours.size() ? colours[i] : CellColours{};
    }
    // Sets the colours of a cell that at() has made room for.
    void set_colours(int row, int column, CellColours c) {
        if (c.empty() && colours.empty()) return;
        const size_t i = static_cast<size_t>(row) * width + column;
        if (!holds(row, column) || i >= cells.size()) return;
        if (colours.size() < cells.size()) colours.resize(cells.size());
        colours[i] = c;
    }

private:
    static Cell blank() { return Cell{' ', 0x07}; }
    size_t max_cells() const { return static_cast<size_t>(art_max_rows) * width; }
};

// Decodes a file's content (the bytes before its SAUCE record) with the record it
// had. False with a message when the content is not of the layout.
using ArtReader = bool (*)(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image,
                           std::string& error);

// A page as the writers see it.
struct PageImage {
    const uint8_t* cells = nullptr;  // character, attribute, ... row by row
    int width = 80;                  // 80 or 40
    int rows = page_rows;
    bool bright_backgrounds = false;
    const SauceInfo* sauce = nullptr;  // the record the page was loaded with, if any
    // The cells' colours past the 16 and the page's own 16 colours, where it has them.
    const ExtendedPlane* colours = nullptr;
    const PagePalette* palette = nullptr;
};
// Writes a page to an open stream. False when a write failed.
using LayoutWriter = bool (*)(FileStream* file, const PageImage& page);

// How a layout is read and written; its name, menu letter and extension are the
// FormatInfo of the same format (model/file_format.hpp).
// What a layout can hold: a page of the text mode only (80 x 25 or 40 x 25), or a
// canvas of any size.
enum class LayoutHolds : uint8_t { text_mode_page, any_size };

struct FileLayout {
    FileFormat format;
    ArtReader read;      // nullptr for MORVEX's own layouts, which the loader reads as a stream
    LayoutWriter write;  // nullptr where MORVEX writes no such file from the page
    LayoutHolds holds = LayoutHolds::text_mode_page;
    const FormatInfo& info() const { return *format_info(format); }
    // Whether a file of this layout holds a page of this size whole.
    bool can_hold(const PageSize& size) const { return !size.canvas || holds == LayoutHolds::any_size; }
};

// The layouts that save a page of any size, as the error box names them ("ANSI art,
// XBin, BIN or UTF-8 ANSI").
std::string layouts_for_any_size();

// The layout of a format; nullptr for a value no layout has.
const FileLayout* find_layout(FileFormat format);

// The writers of MORVEX's own layouts (defined with save_page). They show the saving
// window's progress line.
bool write_normal_layout(FileStream* file, const PageImage& page);
bool write_character_layout(FileStream* file, const PageImage& page);
bool write_ansi_colour_layout(FileStream* file, const PageImage& page);
// The writers of the export formats (defined with export_page). The page goes with its
// SAUCE record's title, author and group, else the settings' author and group; PNG
// fails unless the program installed its writer.
bool export_write_utf8_layout(FileStream* file, const PageImage& page);
bool export_write_ansi_art_layout(FileStream* file, const PageImage& page);
bool export_write_xbin_layout(FileStream* file, const PageImage& page);
bool export_write_binary_layout(FileStream* file, const PageImage& page);
bool export_write_png_layout(FileStream* file, const PageImage& page);

// The decision Guess makes for a file's whole bytes at `width` columns: first by
// length and first bytes as MORVEX has always decided; then, where that says
// Compressed and the bytes are not a valid compressed file, by the SAUCE record,
// the XBin signature, a length of one page without the record, and escape
// sequences or mostly printable text (ANSI art, or UTF-8 ANSI when the bytes are
// valid UTF-8 with multi-byte characters). Guess when nothing fits: the load then
// reports the file as not a valid compressed screen file.
FileFormat guess_layout(std::span<const uint8_t> bytes, int width);
// What a file that no layout fits is told, naming the layouts Guess tried:
// "not a layout MORVEX can read (tried Normal, Character, ...)".
std::string not_a_layout_message();
// True when a file starting with ESC "[0;" is in the form MORVEX's ANSI colour
// writer produces (single-character parameters, no line ends, 1Ah or SAUCE record),
// broken and short files of that form included. Other such files are ANSI art.
bool is_ansi_colour_file(std::span<const uint8_t> bytes);
// ANSI art, or UTF-8 ANSI when the content before the SAUCE record is valid UTF-8
// with multi-byte characters.
FileFormat text_art_layout(std::span<const uint8_t> bytes);
// True when the bytes are a valid compressed screen file (at any width).
bool is_compressed_file(std::span<const uint8_t> bytes);

// Reads art of a layout that has an ArtReader from a file's whole bytes at `width`
// columns: strips the SAUCE record and decodes the rest. The record goes to `sauce`.
bool read_art(const FileLayout& layout, std::span<const uint8_t> bytes, int width, ArtImage& image,
              SauceInfo& sauce, std::string& error);

// The nearest of the first `count` VGA colours (16, or 8 for a background that must
// not set the blink bit) to an RGB colour.
int nearest_vga_colour(int r, int g, int b, int count = 16);

// The art readers.
bool read_ansi_art(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image,
                   std::string& error);
bool read_utf8_ansi(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image,
                    std::string& error);
bool read_xbin(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image, std::string& error);
bool read_bin(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image, std::string& error);
bool read_adf(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image, std::string& error);
bool read_idf(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image, std::string& error);
bool read_pcboard(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image,
                  std::string& error);
bool read_avatar(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image,
                 std::string& error);
bool read_tundra(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image,
                 std::string& error);
// What Guess looks for in the bytes before a SAUCE record: the signatures of Artworx
// (version 1 and a palette of 6-bit components), iCE Draw and TundraDraw, a PCBoard
// "@X" colour code, Avatar's ^V commands and ^Y runs.
bool is_adf_file(std::span<const uint8_t> content);
bool is_idf_file(std::span<const uint8_t> content);
bool is_tundra_file(std::span<const uint8_t> content);
bool is_pcboard_text(std::span<const uint8_t> content);
bool is_avatar_text(std::span<const uint8_t> content);
