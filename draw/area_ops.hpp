// The bits-and-bobs menu and the steps of an area operation.
#pragma once
#include <cstdint>

void bits_and_bobs_menu(int with_instructions);
void advance_area_operation();

// A cell column and row of the current page.
struct AreaCell {
    int col, row;
};
// The cell under a plot position in the current half-block mode.
AreaCell area_cell_under(int x, int y);
bool area_cell_on_page(AreaCell cell);

