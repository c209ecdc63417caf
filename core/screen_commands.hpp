// Whole-page and display commands.
#pragma once

void fill_page();
void switch_screen_mode();
void restore_page();
void type_text();
void select_page();
void toggle_flashing();
void choose_border_colour();
