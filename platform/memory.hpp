// Giving memory back to the system: after a large file is read and its scratch freed,
// the allocator keeps the freed pages for the process unless it is asked to return them.
#pragma once

// Returns the allocator's free pages to the system (a no-op where the C library has no
// way to).
void give_back_free_memory();
