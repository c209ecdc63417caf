// The table of screen file layouts, and the Guess decision that picks one from a
// file's bytes. MORVEX's own files are decided exactly as they always were; only a
// file that would otherwise be refused as not a valid compressed file is looked at
// again, for the art layouts of other programs.
#include "files/formats.hpp"

#include <cstring>

#include "console/vga_palette.hpp"
#include "files/codec.hpp"

namespace {

// One row for each entry of format_infos(), in its order.
const FileLayout layouts[] = {
    {format_normal, nullptr, write_normal_layout},
    {format_compressed, nullptr, nullptr},  // the codec opens and writes its own file
    {format_character, nullptr, write_character_layout},
    {format_ansi, nullptr, write_ansi_colour_layout},
    {format_guess, nullptr, write_normal_layout},
    {format_ansi_art, read_ansi_art, export_write_ansi_art_layout, LayoutHolds::any_size},
    {format_xbin, read_xbin, export_write_xbin_layout, LayoutHolds::any_size},
    {format_bin, read_bin, export_write_binary_layout, LayoutHolds::any_size},
    {format_utf8_ansi, read_utf8_ansi, export_write_utf8_layout, LayoutHolds::any_size},
    // through the writer the program installs
    {format_png, nullptr, export_write_png_layout, LayoutHolds::any_size},
    {format_adf, read_adf, nullptr},
    {format_idf, read_idf, nullptr},
    {format_pcboard, read_pcboard, nullptr},
    {format_avatar, read_avatar, nullptr},
    {format_tundra, read_tundra, nullptr},
};

constexpr uint8_t escape = 27;

bool starts_with(std::span<const uint8_t> bytes, const char* text) {
    const size_t length = std::strlen(text);
    return bytes.size() >= length && std::memcmp(bytes.data(), text, length) == 0;
}

// A control sequence, or an OSC string such as a link.
bool holds_escape_sequence(std::span<const uint8_t> bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == escape && (bytes[i + 1] == '[' || bytes[i + 1] == ']')) return true;
    return false;
}

// Text as art is drawn: at least 95 in 100 bytes are printable in CP437 or are the
// line ends, tabs and escapes of text. A binary file has one control byte in eight.
bool mostly_printable(std::span<const uint8_t> bytes) {
    if (bytes.empty()) return false;
    size_t controls = 0;
    for (const uint8_t b : bytes)
        if (b < 0x20 && b != '\r' && b != '\n' && b != '\t' && b != escape && b != 0x1A) ++controls;
    return controls * 20 <= bytes.size();
}

// Valid UTF-8 that holds at least one multi-byte character.
bool is_multibyte_utf8(std::span<const uint8_t> bytes) {
    bool multibyte = false;
    const size_t n = bytes.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = bytes[i];
        size_t more = 0;
        if (b < 0x80)
            more = 0;
        else if (b >= 0xC2 && b <= 0xDF)
            more = 1;
        else if ((b & 0xF0) == 0xE0)
            more = 2;
        else if (b >= 0xF0 && b <= 0xF4)
            more = 3;
        else
            return false;
        if (n - i - 1 < more) return false;
        for (size_t k = 1; k <= more; ++k)
            if ((bytes[i + k] & 0xC0) != 0x80) return false;
        multibyte = multibyte || more > 0;
        i += 1 + more;
    }
    return multibyte;
}

// ANSI art in CP437, or in UTF-8 when the bytes say so.
FileFormat text_art_format(std::span<const uint8_t> content) {
    return is_multibyte_utf8(content) ? format_utf8_ansi : format_ansi_art;
}

// What the SAUCE record's data type says, where a reader of ours fits it.
FileFormat sauce_format(const SauceInfo& sauce, std::span<const uint8_t> content) {
    if (!sauce.present) return format_guess;
    switch (sauce.data_type) {
        case SauceDataType::character:
            if (sauce.file_type == sauce_file_type::ascii || sauce.file_type == sauce_file_type::ansi ||
                sauce.file_type == sauce_file_type::ansimation)
                return text_art_format(content);
            if (sauce.file_type == sauce_file_type::pcboard) return format_pcboard;
            if (sauce.file_type == sauce_file_type::avatar) return format_avatar;
            if (sauce.file_type == sauce_file_type::tundradraw && is_tundra_file(content))
                return format_tundra;
            return format_guess;
        case SauceDataType::binary_text: return format_bin;
        case SauceDataType::xbin: return starts_with(content, "XBIN\x1A") ? format_xbin : format_guess;
        default: return format_guess;
    }
}

}  // namespace

int nearest_vga_colour(int r, int g, int b, int count) {
    int best = 0;
    long best_distance = -1;
    for (int vga = 0; vga < count; ++vga) {
        const uint32_t rgb = vga_rgb(vga);
        const long dr = r - static_cast<int>(rgb >> 16 & 0xFF);
        const long dg = g - static_cast<int>(rgb >> 8 & 0xFF);
        const long db = b - static_cast<int>(rgb & 0xFF);
        const long distance = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || distance < best_distance) best = vga, best_distance = distance;
    }
    return best;
}

std::string not_a_layout_message() {
    std::string names;
    for (const FileLayout& layout : layouts)
        if (layout.format != format_guess && (layout.read || layout.format < format_guess))
            names += (names.empty() ? "" : ", ") + std::string(layout.info().name);
    return "not a layout MORVEX can read (tried " + names + ")";
}

std::string layouts_for_any_size() {
    std::vector<const char*> names;
    for (const FileLayout& layout : layouts)
        if (layout.holds == LayoutHolds::any_size && layout.write && layout.format != format_png)
            names.push_back(layout.info().name);
    std::string text;
    for (size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " or " : ", ") + std::string(names[i]);
    return text;
}

const FileLayout* find_layout(FileFormat format) {
    for (const FileLayout& layout : layouts)
        if (layout.format == format) return &layout;
    return nullptr;
}

bool is_ansi_colour_file(std::span<const uint8_t> bytes) {
    size_t content_length = 0;
    if (sauce_read(bytes, &content_length).present) return false;
    size_t i = 0;
    const size_t n = bytes.size();
    while (i < n) {
        const uint8_t b = bytes[i++];
        if (b == '\r' || b == '\n' || b == 0x1A) return false;
        if (b != escape) continue;
        // ESC "[0;" (every sequence the writer makes resets the colour first), then
        // parameters of one character ('3' and '4' with a digit), each followed by ";"
        // or, for the last, "m". A file may end anywhere inside.
        for (const uint8_t expected : {uint8_t{'['}, uint8_t{'0'}, uint8_t{';'}})
            if (i < n && bytes[i++] != expected) return false;
        for (;;) {
            if (i >= n) return true;
            const uint8_t parameter = bytes[i++];
            if (parameter == '3' || parameter == '4') {
                if (i >= n) return true;
                ++i;
            }
            if (i >= n) return true;
            const uint8_t separator = bytes[i++];
            if (separator == 'm') break;
            if (separator != ';') return false;
        }
        // The writer puts a character after every sequence, never another sequence
        // (a lone ESC there is a character to MORVEX's reader, and is kept).
        if (i < n) {
            const uint8_t ch = bytes[i++];
            if (ch == '\r' || ch == '\n' || ch == 0x1A) return false;
            if (ch == escape && i < n && bytes[i] == '[') return false;
        }
    }
    return true;
}

FileFormat text_art_layout(std::span<const uint8_t> bytes) {
    size_t content_length = 0;
    sauce_read(bytes, &content_length);
    return text_art_format(bytes.first(content_length));
}

bool is_compressed_file(std::span<const uint8_t> bytes) {
    return compressed_bytes_valid(bytes.data(), bytes.size());
}

FileFormat guess_layout(std::span<const uint8_t> bytes, int width) {
    const size_t page = page_size_of(width);
    if (bytes.size() == page) return format_normal;
    if (bytes.size() == page / 2 - 1) return format_character;
    if (starts_with(bytes, "\x1b[0;")) {
        return is_ansi_colour_file(bytes) ? format_ansi : text_art_layout(bytes);
    }
    if (is_compressed_file(bytes)) return format_compressed;

    size_t content_length = 0;
    const SauceInfo sauce = sauce_read(bytes, &content_length);
    const std::span<const uint8_t> content = bytes.first(content_length);
    if (const FileFormat by_sauce = sauce_format(sauce, content); by_sauce != format_guess) return by_sauce;
    if (starts_with(content, "XBIN\x1A")) return format_xbin;
    if (is_tundra_file(content)) return format_tundra;
    if (is_idf_file(content)) return format_idf;
    if (is_adf_file(content)) return format_adf;
    if (content.size() == page) return format_normal;
    const bool escapes = holds_escape_sequence(content);
    if (!escapes && mostly_printable(content) && is_pcboard_text(content)) return format_pcboard;
    if (!escapes && is_avatar_text(content)) return format_avatar;
    if (escapes || mostly_printable(content)) return text_art_format(content);
    // Binary text without a record: whole rows of 80 cells, more than an 80-column
    // page of them (a Normal file of the other width stays refused, as it always was).
    if (content.size() > max_page_size && content.size() % (2 * 80) == 0) return format_bin;
    return format_guess;
}

bool read_art(const FileLayout& layout, std::span<const uint8_t> bytes, int width, ArtImage& image,
              SauceInfo& sauce, std::string& error) {
    size_t content_length = 0;
    sauce = sauce_read(bytes, &content_length);
    image = ArtImage{};
    image.width = width;
    image.ice = sauce.present && sauce.ice();
    if (!layout.read) {
        error = "MORVEX cannot read this layout as art";
        return false;
    }
    if (!layout.read(bytes.first(content_length), sauce, image, error)) return false;
    sauce.file_font = std::move(image.font);
    image.font.clear();
    return true;
}
