// Recovery at start-up: the journals of sessions whose process is gone are offered,
// newest first, in a popup of their own.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Offers every journal left by a session that ended without quitting. Y brings its
// pages, names, layouts, headers, SAUCE records and undo history back and carries
// the journal on as this session's; N keeps the file under another name and says
// where. Returns true when one was recovered (the history and the journal are then
// set up).
bool recovery_offer_journals();

// A journal file's bytes, read in one piece; empty when it cannot be read.
std::vector<uint8_t> recovery_read_journal(const std::string& path);
// What a journal's drawing changed, the document left as it is: its pages (and into
// `names` their file names), none when it cannot be read or changed nothing.
std::vector<int> recovery_pages_of(const std::vector<uint8_t>& bytes,
                                   std::vector<std::string>* names = nullptr);
// Takes the drawing of the journal at `path` as Y to the question does; the file
// goes once this session's journal carries it on. False when it cannot be read.
bool recovery_take(const std::string& path);

// "page 2", "pages 0, 1, 3": the pages as the question names them.
std::string recovery_pages_text(const std::vector<int>& pages);

// Whether a process with this id is running (its journal is left alone).
bool recovery_process_alive(long pid);
// When the process with this id started, in seconds since 1970 (from /proc), or -1.
int64_t recovery_process_start(long pid);
