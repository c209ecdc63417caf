// STUB: to be replaced by its implementation.
#include "files/header_editor.hpp"

void header_editor() {}
