// The settings and help-file panel, and the information panel.
#pragma once

void show_help();
void show_information();
