// Giving the allocator's free pages back to the system.
#include "platform/memory.hpp"

#include <cstdlib>  // which C library this is

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void give_back_free_memory() {
#if defined(__GLIBC__)
    // Freeing a block of megabytes raises glibc's threshold for mapping large blocks
    // on their own, so the next ones come from the heap and stay there once freed.
    malloc_trim(0);
#endif
}
