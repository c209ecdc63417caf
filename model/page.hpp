// The page record: what the editor keeps of one page of the document besides its
// cells, namely its file and layout, its header, the SAUCE record and what the art
// loader learned of its file, and its saves. The four records are one list, reached
// through page_record, current_page_record and document_pages.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "console/display.hpp"
#include "model/file_name.hpp"
#include "model/sauce.hpp"

enum FileFormat : int16_t {
    format_normal = 0,
    format_compressed = 1,
    format_character = 2,
    format_ansi = 3,
    format_guess = 4,
    // Layouts of other programs' art, which Guess recognises and export writes.
    format_ansi_art = 5,
    format_xbin = 6,
    format_bin = 7,
    format_utf8_ansi = 8,
    format_png = 9,  // written by export only
    // Read only.
    format_adf = 10,
    format_idf = 11,
    format_pcboard = 12,
    format_avatar = 13,
    format_tundra = 14,
};

// A page's header: up to this many bytes kept with the page and filed before it.
constexpr int header_size = 2000;

struct HeaderBuffer {
    std::span<uint8_t> bytes;  // header_size bytes, from allocate_page_buffers
    int16_t length = 0;
    uint8_t security = 0;
};

// The art file a page was loaded from when the art had more rows than even the
// largest canvas holds: saving the page under that name would cut the file short, so
// save_page refuses it.
struct CutArtFile {
    std::string name;
    int rows = 0;  // 0: the page holds all of its file
    bool operator==(const CutArtFile&) const = default;
};

// One page. Its cells are not here: they stay in the document's store under the same
// page number, a type no file but model/document.cpp can name, so that a command may
// change the record but writes cells only through the document's calls;
// document_page(p) reads them.
struct Page {
    FileName file_name;                      // the page's screen file
    FileFormat file_format = format_normal;  // and the layout it is saved in
    HeaderBuffer header;                     // filed before the cells by the Compressed layout
    SauceInfo sauce;                         // the record its file had (present false for none)
    CutArtFile cut;                          // the taller art file it holds the top of, if any
    // The rows of its art file the page holds when the file had fewer rows than the
    // page (23-row art), so that an export is as tall as the art; 0 for a whole page.
    int art_rows = 0;
    unsigned save_count = 0;  // the saves of the page to its file (document_page_saved)
};

// The record of page 0..3 (current_page_record, in model/state.hpp, is the shown one's).
Page& page_record(int page);
// The four records in page order.
std::span<Page, page_count> document_pages();

// Every record as a page starts, without its header buffer (allocate_page_buffers
// gives it one) and with no name (set_default_file_names gives it one).
void page_records_reset();
