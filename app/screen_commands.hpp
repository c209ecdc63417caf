// Whole-page and display commands.
#pragma once

void fill_page();
void switch_screen_mode();
void restore_page();
void type_text();
void select_page();
// Moves the cursor and the view by the rows the view shows, down (+1) or up (-1).
void page_view(int direction);
// Asks for the current page's columns and rows and gives it that size: new cells
// are blanks, and a smaller size asks first.
void change_canvas_size();
void toggle_flashing();
void choose_border_colour();
