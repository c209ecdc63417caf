// The escape sequence that puts text on a terminal's clipboard (OSC 52, as xterm
// defined it): the text in base64 for the clipboard selection "c".
#pragma once
#include <string>
#include <string_view>

// The text in base64 (RFC 4648, with padding).
std::string clipboard_escape_base64(std::string_view bytes);
// ESC ] 52 ; c ; base64 BEL: BEL rather than ST, since more terminals end it so.
std::string clipboard_escape_sequence(std::string_view text);
