// The symbol toolbox and palette files.
#pragma once

void symbol_toolbox();
void change_palette_slot();
void save_palette();
void load_palette();
