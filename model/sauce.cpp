// Reading and writing SAUCE records. A record is taken only when it says "SAUCE00";
// a comment count whose block is not there is a common fault of old writers, so the
// record is then kept without comments.
#include "model/sauce.hpp"

#include <algorithm>
#include <cstring>

namespace {

// Both ids are C strings, so their arrays hold a closing NUL that the format lacks. Compares and
// copies therefore pass an explicit length (7 or comment_id_size), never sizeof.
constexpr char sauce_id[] = "SAUCE00";
constexpr char comment_id[] = "COMNT";
constexpr int comment_id_size = 5;
constexpr uint8_t end_of_file = 0x1A;

// The record's fields: offset and size.
constexpr int title_at = 7, title_size = 35;
constexpr int author_at = 42, author_size = 20;
constexpr int group_at = 62, group_size = 20;
constexpr int date_at = 82, date_size = 8;
constexpr int file_size_at = 90;
constexpr int data_type_at = 94;
constexpr int file_type_at = 95;
constexpr int tinfo_at = 96;
constexpr int comments_at = 104;
constexpr int flags_at = 105;
// The fields lie end to end: 7 + 35 = 42, 42 + 20 = 62, and here 106 + 22 = 128, which closes the
// record exactly.
constexpr int font_at = 106, font_size = 22;

// A text field without the blanks and NULs that pad it; a NUL inside ends the text,
// as C writers left it.
std::string field_text(const uint8_t* at, int size) {
    // A field filled to its last byte has no NUL, so the search is bounded by `size`, which then
    // serves as the length.
    const void* nul = std::memchr(at, 0, size);
    int length = nul ? static_cast<int>(static_cast<const uint8_t*>(nul) - at) : size;
    while (length > 0 && at[length - 1] == ' ') --length;
    return std::string(reinterpret_cast<const char*>(at), length);
}

// A text field, padded with `pad`; it has no terminator of its own.
void put_text(uint8_t* at, int size, const std::string& text, uint8_t pad) {
    // The padding goes in first and the text over it. Text longer than the field is cut at `size`,
    // so the neighbouring field stays untouched.
    std::fill(at, at + size, pad);
    std::copy_n(text.begin(), std::min<size_t>(text.size(), size), at);
}

uint16_t word_at(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }
void put_word(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace

bool sauce_latin1_font(const std::string& name) { return name.rfind("Amiga ", 0) == 0; }

// The IBM names carry a code page after a space ("IBM VGA50 850"); none means 437.
PageFont sauce_font_glyphs(const SauceInfo& info) {
    const std::string& name = info.font;
    // The file's own glyphs outrank the name: a record that says "IBM VGA" still gives `other`
    // when file_font is filled.
    if (!info.file_font.empty()) return PageFont::other;
    if (sauce_latin1_font(name)) return PageFont::latin1;
    if (name.empty()) return PageFont::cp437;
    if (name.rfind("IBM VGA", 0) != 0 && name.rfind("IBM EGA", 0) != 0) return PageFont::other;
    // The search starts at 7, past the prefix, to skip the blank inside "IBM VGA". For "IBM VGA50
    // 850" it finds the blank at 9, and " 850" gives `other`; plain "IBM VGA" finds none and is
    // CP437.
    const size_t space = name.find(' ', 7);
    return space == std::string::npos || name.substr(space) == " 437" ? PageFont::cp437 : PageFont::other;
}

int SauceInfo::width() const {
    switch (data_type) {
        case SauceDataType::character:
        case SauceDataType::xbin: return tinfo[0];
        // The product is an int, so file type 40 gives 80 columns and 255 gives 510 without
        // wrapping.
        case SauceDataType::binary_text: return 2 * file_type;
        default: return 0;
    }
}

int SauceInfo::height() const {
    return data_type == SauceDataType::character || data_type == SauceDataType::xbin ? tinfo[1] : 0;
}

SauceInfo sauce_read(std::span<const uint8_t> bytes, size_t* content_length) {
    SauceInfo info;
    *content_length = bytes.size();
    // Without this test a shorter file would put `record` before the start of the buffer. Both
    // early returns leave content_length at the whole size.
    if (bytes.size() < sauce_record_size) return info;
    const uint8_t* record = bytes.data() + bytes.size() - sauce_record_size;
    if (std::memcmp(record, sauce_id, 7) != 0) return info;

    info.present = true;
    info.title = field_text(record + title_at, title_size);
    info.author = field_text(record + author_at, author_size);
    info.group = field_text(record + group_at, group_size);
    info.date = field_text(record + date_at, date_size);
    // The top byte is widened before its shift, so a value of 80h or more does not land in the
    // sign bit of an int.
    info.file_size = static_cast<uint32_t>(record[file_size_at] | record[file_size_at + 1] << 8 |
                                           record[file_size_at + 2] << 16 |
                                           static_cast<uint32_t>(record[file_size_at + 3]) << 24);
    info.data_type = static_cast<SauceDataType>(record[data_type_at]);
    info.file_type = record[file_type_at];
    for (int i = 0; i < 4; ++i) info.tinfo[i] = word_at(record + tinfo_at + 2 * i);
    info.flags = record[flags_at];
    info.font = field_text(record + font_at, font_size);

    // `start` moves back from the record to the end of the content. With 1000 bytes of art, 1Ah
    // and two comments (a block of 5 + 2 * 64 = 133), the file has 1262 bytes and `start` goes
    // 1134, 1001, 1000.
    size_t start = bytes.size() - sauce_record_size;
    const int comment_count = record[comments_at];
    const size_t block = comment_id_size + static_cast<size_t>(sauce_comment_size) * comment_count;
    // `start >= block` must come before the compare, since `start - block` is unsigned and would
    // wrap. When either test fails, `start` stays put and those bytes count as content.
    if (comment_count > 0 && start >= block &&
        std::memcmp(bytes.data() + start - block, comment_id, comment_id_size) == 0) {
        start -= block;
        const uint8_t* line = bytes.data() + start + comment_id_size;
        for (int i = 0; i < comment_count; ++i, line += sauce_comment_size)
            info.comments.push_back(field_text(line, sauce_comment_size));
    }
    // One 1Ah at most is dropped, so an earlier one stays in the content. `start` is 0 when the
    // file is nothing but a record.
    if (start > 0 && bytes[start - 1] == end_of_file) --start;
    *content_length = start;
    return info;
}

std::array<uint8_t, sauce_record_size> sauce_record(const SauceInfo& info) {
    std::array<uint8_t, sauce_record_size> record{};
    std::memcpy(record.data(), sauce_id, 7);
    put_text(record.data() + title_at, title_size, info.title, ' ');
    put_text(record.data() + author_at, author_size, info.author, ' ');
    put_text(record.data() + group_at, group_size, info.group, ' ');
    put_text(record.data() + date_at, date_size, info.date, ' ');
    for (int i = 0; i < 4; ++i) record[file_size_at + i] = static_cast<uint8_t>(info.file_size >> (8 * i));
    record[data_type_at] = static_cast<uint8_t>(info.data_type);
    record[file_type_at] = info.file_type;
    for (int i = 0; i < 4; ++i) put_word(record.data() + tinfo_at + 2 * i, info.tinfo[i]);
    // The same cap as in sauce_append, so the count stored in this one byte matches the lines
    // written there.
    record[comments_at] = static_cast<uint8_t>(std::min<size_t>(info.comments.size(), sauce_max_comments));
    record[flags_at] = info.flags;
    // The font is padded with NULs, the other text fields with blanks; field_text strips both.
    put_text(record.data() + font_at, font_size, info.font, 0);
    return record;
}

// Adds to whatever `out` holds and does not look at info.present, so the caller decides whether a
// record belongs there. file_size is written as info has it, not measured from `out`.
void sauce_append(const SauceInfo& info, std::vector<uint8_t>& out) {
    out.push_back(end_of_file);
    const size_t comment_count = std::min<size_t>(info.comments.size(), sauce_max_comments);
    if (comment_count > 0) {
        out.insert(out.end(), comment_id, comment_id + comment_id_size);
        for (size_t i = 0; i < comment_count; ++i) {
            uint8_t line[sauce_comment_size];
            // Lines are stored with no separator, so each must fill its 64 bytes for sauce_read to
            // step through them.
            put_text(line, sauce_comment_size, info.comments[i], ' ');
            out.insert(out.end(), line, line + sauce_comment_size);
        }
    }
    const auto record = sauce_record(info);
    out.insert(out.end(), record.begin(), record.end());
}

std::string sauce_description(const SauceInfo& info) {
    std::string text;
    switch (info.data_type) {
        case SauceDataType::character:
            text = info.file_type == sauce_file_type::ascii  ? "ASCII text"
                   : info.file_type == sauce_file_type::ansi ? "ANSI art"
                                                             : "Character art";
            break;
        case SauceDataType::binary_text: text = "BIN"; break;
        case SauceDataType::xbin: text = "XBin"; break;
        default: text = "Data type " + std::to_string(static_cast<int>(info.data_type)); break;
    }
    // BIN has a width but no height, so file type 80 reads "BIN, 160". Types without a known width
    // show no size.
    if (info.width() > 0) {
        text += ", " + std::to_string(info.width());
        if (info.height() > 0) text += " x " + std::to_string(info.height());
    }
    if (info.ice()) text += ", iCE colours";
    return text;
}
