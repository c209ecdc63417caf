// What the user is told about the journal while the editor runs and at a quit: a
// journal that stopped, one rebuilt after another program cut its file short, and
// the unsaved pages a quit keeps.
#pragma once
#include <cstdio>
#include <string>

#include "model/journal.hpp"

// Shows the notice the journal has not given yet, if any: "No journal: ..." in the
// error box, as at start-up, or where the rebuilt journal is.
void journal_notices_show();
// The lines said on standard error after the exit text when a quit kept unsaved pages.
std::string journal_notices_kept_text(const JournalKept& kept);
