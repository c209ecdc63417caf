// The bits-and-bobs menu and the steps of an area operation.
#pragma once
#include <cstdint>

void bits_and_bobs_menu(bool with_instructions);
void advance_area_operation();
