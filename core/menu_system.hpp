// The lettered menu tree opened by Escape. Returns 1 when quitting was confirmed.
#pragma once

int menu_system();
