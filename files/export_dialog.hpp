// The " Export " popup: writes the current page in a layout other programs read.
#pragma once

void export_dialog();
