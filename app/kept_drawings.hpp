// The drawings kept in the journal directory as "kept-..." (by a quit with unsaved
// pages, or by N to the recovery question): the list of morvex --recover, and their
// removal once they are 30 days old.
#pragma once
#include <ctime>
#include <string>
#include <vector>

// A kept drawing: its file, when it was last written, the pages it changed and their
// file names.
struct KeptDrawing {
    std::string path;
    std::time_t when = 0;
    std::vector<int> pages;
    std::vector<std::string> names;
};

// The kept drawings that can be opened, newest first.
std::vector<KeptDrawing> kept_drawings_list();
// Removes the kept journals last written more than 30 days before `now` (regular
// files of this user only).
void kept_drawings_expire(std::time_t now);
// morvex --recover: lists the kept drawings and opens the one chosen, as Y to the
// recovery question does. True when one was opened.
bool kept_drawings_choose();
