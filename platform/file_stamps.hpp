// What the editor last saw of each page file it loaded or saved: its device, inode,
// size and modification time. Before a save replaces a file, it compares them with
// the file on the disk, which tells a change by another program (or another MORVEX
// on the same file) since.
#pragma once
#include <string>

// How the editor last saw a file.
enum class FileSeen { never, loaded, saved };

// Takes note of the file `name` (a page's file name) as it is on the disk now, after
// a load or a save; a file that is not there is noted as absent.
void file_stamp_note(const std::string& name, FileSeen how);
// How the editor last saw `name`, when a save onto it now would replace something
// other than that: another file under the name, the same file with another size or
// modification time, or a file where there was none. `never` otherwise, and for a
// name the editor never loaded or saved.
FileSeen file_stamp_changed(const std::string& name);

// Forgets every file (tests).
void file_stamps_reset();
