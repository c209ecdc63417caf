// The header editor of the current page.
#pragma once

void header_editor();
