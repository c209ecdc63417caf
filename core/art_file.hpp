// What a page holds of the art file it was loaded from: whether the art was cut to
// fit the page, and how many rows of a short file it holds. Loads and saves set
// them; the journal carries them, so that a recovered page still knows.
#pragma once
#include <string>

#include "core/state.hpp"

// The art file a page was loaded from when the art had more rows than even the
// largest canvas holds: saving the page under that name would cut the file short, so
// save_page refuses it.
struct CutArtFile {
    std::string name;
    int rows = 0;  // 0: the page holds all of its file
    bool operator==(const CutArtFile&) const = default;
};
extern CutArtFile cut_art_files[page_count];
// The rows of its art file a page holds when the file had fewer rows than the page
// (23-row art), so that an export is as tall as the art; 0 for a whole page.
extern int art_file_rows[page_count];
