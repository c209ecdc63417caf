// The screen file layouts as the editor names them. The first five are the format
// menu's, in its order; the art layouts of other programs come after them and enter
// through Guess and export.
#include "model/file_format.hpp"

#include <string>

namespace {

// Row order matters: format_menu_letters collects its letters from the top down. Rows outside the
// menu hold letter 0 and a null menu_label, so check in_format_menu before using either.
const FormatInfo infos[] = {
    {format_normal, "Normal", 'N', "Normal", true, ".SCN"},
    {format_compressed, "Compressed", 'C', "Compressed", true, ".SCN"},
    {format_character, "Character", 'T', "Character", true, ".TXT"},
    {format_ansi, "ANSI colour", 'A', "ANSI colour", true, ".ANS"},
    {format_guess, "Guess", 'G', "Guess (or Normal)", true, ".SCN"},
    {format_ansi_art, "ANSI art", 0, nullptr, false, ".ans"},
    {format_xbin, "XBin", 0, nullptr, false, ".xb"},
    {format_bin, "BIN", 0, nullptr, false, ".bin"},
    {format_utf8_ansi, "UTF-8 ANSI", 0, nullptr, false, ".utf8.ans"},
    {format_png, "PNG", 0, nullptr, false, ".png"},
    {format_adf, "Artworx ADF", 0, nullptr, false, ".adf"},
    {format_idf, "iCE Draw", 0, nullptr, false, ".idf"},
    {format_pcboard, "PCBoard", 0, nullptr, false, ".pcb"},
    {format_avatar, "Avatar", 0, nullptr, false, ".avt"},
    {format_tundra, "TundraDraw", 0, nullptr, false, ".tnd"},
};

}  // namespace

std::span<const FormatInfo> format_infos() { return infos; }

// Searches by the format field, so rows need not follow the enum's numbering. The pointer is into
// the static table and stays valid.
const FormatInfo* format_info(FileFormat format) {
    for (const FormatInfo& info : infos)
        if (info.format == format) return &info;
    return nullptr;
}

const char* format_name(FileFormat format) {
    const FormatInfo* info = format_info(format);
    return info ? info->name : "Guess";
}

const char* format_menu_letters() {
    // Built on the first call and kept, since the returned c_str() must outlive the call.
    static const std::string letters = [] {
        std::string text;
        for (const FormatInfo& info : infos)
            if (info.in_format_menu) text += info.letter;
        return text;
    }();
    return letters.c_str();
}

const FormatInfo* format_of_letter(int letter) {
    // The table holds capitals: 'g' (103) less 32 is 71, 'G', which finds the Guess row.
    if (letter >= 'a' && letter <= 'z') letter -= 'a' - 'A';
    // Without the in_format_menu test, letter 0 would match the ANSI art row.
    for (const FormatInfo& info : infos)
        if (info.in_format_menu && info.letter == letter) return &info;
    return nullptr;
}
