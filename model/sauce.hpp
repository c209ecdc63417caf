// SAUCE: the 128-byte record that art files carry at their end (after an end-of-file
// byte 1Ah and an optional block of 64-character comment lines), read and written,
// kept with each page (model/page.hpp) so that a save or an export can write it back.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "console/display.hpp"

constexpr int sauce_record_size = 128;
constexpr int sauce_comment_size = 64;
constexpr int sauce_max_comments = 255;

// What the record's data type field says the file holds.
enum class SauceDataType : uint8_t {
    none = 0,
    character = 1,  // ASCII, ANSI art and their kin; file type 1 is ANSI art
    bitmap = 2,
    vector = 3,
    audio = 4,
    binary_text = 5,  // BIN: file type is half the width
    xbin = 6,
    archive = 7,
    executable = 8,
};

// The file types of character data that are drawn as text.
namespace sauce_file_type {
constexpr uint8_t ascii = 0, ansi = 1, ansimation = 2, pcboard = 4, avatar = 5, tundradraw = 8;
}

// TFlags bit 0: the art wants bright backgrounds ("iCE colours") instead of blinking.
constexpr uint8_t sauce_flag_ice = 0x01;
// TFlags bits 1-2 (letter spacing: 8 or 9 pixels) and 3-4 (aspect ratio: square or
// legacy pixels).
constexpr uint8_t sauce_looks_flags = 0x1E;

// The glyphs a page's font draws, as far as the terminal can follow: the PC's CP437,
// ISO 8859-1 (an Amiga font), or another font, which the terminal cannot show.
enum class PageFont : uint8_t { cp437, latin1, other };

struct SauceInfo {
    bool present = false;
    std::string title;   // up to 35 characters
    std::string author;  // up to 20
    std::string group;   // up to 20
    std::string date;    // CCYYMMDD, as the record holds it (may be blank)
    uint32_t file_size = 0;
    SauceDataType data_type = SauceDataType::none;
    uint8_t file_type = 0;
    uint16_t tinfo[4] = {};  // TInfo1..4: for text, width and height come first
    uint8_t flags = 0;
    std::string font;                   // TInfoS, e.g. "IBM VGA"
    std::vector<std::string> comments;  // up to 255 lines of up to 64 characters
    // Not part of the record: the font the page's file brought (an XBin's, an
    // Artworx or iCE Draw file's), 256 glyphs of file_font.size() / 256 rows of 8
    // pixels; empty for none. It goes with the record into exports, which draw or
    // carry it.
    std::vector<uint8_t> file_font;

    // Columns and rows of the art, where the data type says them; 0 when unknown.
    int width() const;
    int height() const;
    bool ice() const { return (flags & sauce_flag_ice) != 0; }
    bool operator==(const SauceInfo&) const = default;
};

// Finds a SAUCE record at the end of `bytes`. Returns the record (present false when
// there is none, or when it is bad or truncated) and sets `content_length` to the
// bytes before it, its comment block and the 1Ah that precedes them; without a record
// content_length is the whole length.
SauceInfo sauce_read(std::span<const uint8_t> bytes, size_t* content_length);

// The 128 bytes of a record (fields blank-padded, numbers little-endian; the comment
// count is that of info.comments, at most 255).
std::array<uint8_t, sauce_record_size> sauce_record(const SauceInfo& info);
// Appends what follows a file's content: 1Ah, the "COMNT" block when there are
// comments, and the record.
void sauce_append(const SauceInfo& info, std::vector<uint8_t>& out);

// A short description of what the record says the file holds ("ANSI art, 80 x 171,
// iCE colours").
std::string sauce_description(const SauceInfo& info);

// True for a SAUCE font name of the Amiga's ("Amiga Topaz 1"), whose art is ISO 8859-1.
bool sauce_latin1_font(const std::string& name);
// What the terminal can show of the font of a page with this record: CP437 for none
// or the IBM VGA and EGA fonts of code page 437, ISO 8859-1 for an Amiga font, and
// for any other (another code page, the file's own font) only CP437 in its place.
PageFont sauce_font_glyphs(const SauceInfo& info);
