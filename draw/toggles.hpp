// Toggles window, find-and-replace and optimize.
#pragma once

void toggles_window();
void find_and_replace();
void optimize_page();
