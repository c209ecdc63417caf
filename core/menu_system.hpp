// The lettered menu tree opened by Escape. Returns true when quitting was confirmed.
#pragma once

bool menu_system();
