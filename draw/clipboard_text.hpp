// The clipboard as text, both ways: a copy goes to the terminal's clipboard as UTF-8
// with SGR colours, and text or art the terminal pastes comes back as cells through
// the ANSI art and UTF-8 reader, colours and all.
#pragma once
#include <optional>
#include <string>
#include <string_view>

struct Clipboard;

// The clipboard's cells as UTF-8 lines with colour escapes.
std::string clipboard_text(const Clipboard& clip);
// Offers the clipboard to the terminal's clipboard.
void clipboard_text_offer(const Clipboard& clip);
// Reads pasted bytes as art: the smallest rectangle from the top left that holds every
// cell the paste wrote. Nothing when the paste shows nothing (only blanks in 07h).
std::optional<Clipboard> clipboard_text_read(std::string_view pasted);
