// What each page holds of its art file; see art_file.hpp.
#include "core/art_file.hpp"

CutArtFile cut_art_files[page_count];
int art_file_rows[page_count];
