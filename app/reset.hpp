// One call returns every process-wide record of MORVEX to its initial value.
#pragma once

// Resets display memory, the console state and keyboard, the editor state, the
// per-page tables, the area operation, the line map, the dialog colours, the window
// stack, the access code and the file layer. Tests call it before each case.
void reset_program_state();
