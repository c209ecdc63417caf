// STUB: to be replaced by its implementation.
#include "ui/help.hpp"

void show_help() {}
void show_information() {}
