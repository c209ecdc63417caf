// Turning what a terminal sends into PC keys and mouse events: one table from byte
// sequences to PC keys, and a decoder that takes bytes and the time that passes and
// gives events. Neither needs a terminal; the console hands them its capabilities.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"

struct KeySequence {
    std::string bytes;
    PcKey key;
};

// Looks a terminal capability up by its terminfo name; nullptr when the terminal has none.
using CapabilityLookup = const char* (*)(const char* name);

// The escape sequences of the editor's keys on one terminal: the keypad's application
// sequences first, then the keys its description names, then what terminals send that
// their descriptions may lack (tmux sends ESC [ 1 ~ for Home under xterm-256color, the
// Linux console ESC [ [ A for F1). The first entry for a sequence wins.
std::vector<KeySequence> terminal_key_sequences(CapabilityLookup capability);

// The PC key of a typed character (a Unicode code point); nothing where CP437 has none.
std::optional<PcKey> terminal_decode_character(uint32_t code);

// The screen cell of a mouse event given in terminal cells: nothing in the margin
// beyond the screen shown (80 x 25, or the larger view of a larger terminal, in
// terminal columns and rows); at 40 columns two terminal columns make one cell, and
// `half` says which of them was hit.
std::optional<MouseEvent> terminal_screen_cell(MouseEvent event, int columns, int shown_columns = 80,
                                               int shown_rows = 25);

// Bytes in, events out. A byte sequence that may still grow into a longer one is held
// until it is complete or the escape delay passes with nothing more: a lone ESC then
// is the Escape key, and ESC before a printable character is Alt with it. xterm's
// modifier forms (CSI 1;m A, CSI n;m ~, SS3 m P) give keys with modifiers. Sequences
// of no key (focus reports) are dropped whole; mouse reports (SGR and the older X10
// form) become mouse events in terminal cells. A bracketed paste (ESC [ 200 ~ to
// ESC [ 201 ~) becomes one paste event with the bytes between, at most longest_paste
// of them. A terminal that answers the console's question about SGR-Pixels (mode
// 1016) with "set" reports pixels from then on; those reports become terminal cells
// with the half of the cell that the pointer is in, given the cell's size in pixels.
class TerminalDecoder {
public:
    static constexpr int escape_delay_ms = 25;
    static constexpr size_t longest_paste = size_t{1} << 20;
    static constexpr int paste_quiet_ms = 2000;  // a paste ends anyway after this long with nothing
    static constexpr std::string_view paste_end = "\033[201~";
    struct Options {
        bool line_feed_is_enter = false;  // the Linux console sends 10 for keypad Enter
    };

    explicit TerminalDecoder(const std::vector<KeySequence>& table, Options chosen);
    explicit TerminalDecoder(const std::vector<KeySequence>& sequences) : TerminalDecoder(sequences, {}) {}

    // Bytes just read from the terminal.
    void feed(std::string_view bytes);
    // `ms` milliseconds passed since the last bytes with nothing new.
    void idle(int ms);
    // The next decoded event, if there is one.
    std::optional<InputEvent> next();
    // True while bytes are held that may begin a longer sequence, or a paste goes on.
    bool holding() const { return !held.empty() || pasting; }
    // The size of a terminal cell in pixels, for pixel reports; 0 where unknown.
    void set_cell_pixels(int width, int height);
    // Whether mouse reports are taken as pixels (the terminal said mode 1016 is set).
    bool pixel_reports() const { return pixels; }

private:
    void decode(bool flush);
    size_t decode_escape(bool flush);
    size_t decode_utf8(bool flush);
    size_t decode_paste();
    void finish_paste();
    void put_character(uint32_t code);
    void control_sequence(std::string_view sequence);
    std::optional<MouseEvent> pixel_cell(MouseEvent event) const;

    // The key table as a tree of bytes, so that a held sequence is looked up one byte
    // at a time rather than compared with every entry. Node 0 is the empty sequence.
    struct Node {
        int first_child = -1, next_sibling = -1;
        uint8_t byte = 0;  // the last byte of the node's sequence
        bool is_key = false;
        PcKey key{};
    };
    void add_to_tree(std::string_view bytes, PcKey key);
    int child(int node, uint8_t byte) const;

    std::vector<Node> nodes;
    Options options;
    std::string held;
    bool pasting = false;
    std::string pasted;
    int quiet_ms = 0;
    bool pixels = false;
    int cell_width = 0, cell_height = 0;
    std::deque<InputEvent> ready;
};
