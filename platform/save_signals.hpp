// Signals in a run without a terminal (the converter): a signal that ends the program
// first removes the new files of the saves still in progress, as the terminal's own
// handlers do for the editor.
#pragma once

// Installs the handlers for the signals that end a program (SIGTERM, SIGHUP, SIGINT,
// SIGQUIT, SIGPIPE and the faults); a signal that is ignored (nohup) stays ignored.
// SIGXFSZ is ignored, so that a write past the file size limit fails as a full disk
// does: the save reports it and removes its new file.
void save_signals_install();
