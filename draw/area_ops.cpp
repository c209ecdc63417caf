// The bits-and-bobs menu, which arms an area operation, and its steps: each 'b' (or
// Enter) press records an anchor until the last one carries the operation out.
#include "draw/area_ops.hpp"

#include <cstdlib>

#include "console/console.hpp"
#include "draw/area_files.hpp"
#include "draw/shapes.hpp"
#include "files/file_selection.hpp"
#include "model/state.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

// What each menu letter arms: its kind, its steps and the how-to lines the menu
// route shows. Write and read put their file questions between their lines.
struct AreaCommand {
    char letter;
    int8_t steps;
    const char* instructions[8];
};

constexpr AreaCommand area_commands[] = {
    {'B',
     2,
     {"  To draw a box:\n", "    1.Move to one corner of the box\n", "    2.Press 'b' again\n",
      "    3.Move to the opposite corner of the box\n", "    4.Press 'b' a third time\n"}},
    {'L',
     2,
     {"  To draw a line:\n", "    1.Move to one end of the line\n", "    2.Press 'b' again\n",
      "    3.Move to the other end of the line\n", "    4.Press 'b' a third time\n"}},
    {'F',
     2,
     {"  To fill a rectangle:\n", "    1.Move one corner of the rectangle\n", "    2.Press 'b' again\n",
      "    3.Move to the opposite corner of the rectangle\n", "    4.Press 'b' a third time\n"}},
    {'W', 2, {}},
    {'R', 1, {}},
    {'M',
     3,
     {"  To move an area:\n", "    1.Move to the top left hand corner of the area\n",
      "    2.Press 'b' again\n", "    3.Move to the bottom right hand corner of the area\n",
      "    4.Press 'b' a third time\n", "    5.Move to the top left hand corner of the destination\n",
      "    6.Press 'b' yet again\n"}},
    {'E',
     2,
     {"  To draw an ellipse:\n", "    1.Move to the center of the ellipse\n", "    2.Press 'b' again\n",
      "    3.Move to a corner of the box that surrounds the ellipse\n", "    4.Press 'b' a third time\n"}},
    {'G',
     2,
     {"  To fill an ellipse:\n", "    1.Move to the center of the ellipse\n", "    2.Press 'b' again\n",
      "    3.Move to a corner of the box that surrounds the ellipse\n", "    4.Press 'b' a third time\n"}},
    {'J',
     1,
     {"  To flood an area:\n", "    1.Move to somewhere in the area you want to fill\n",
      "    2.Press 'b' again\n"}},
};

const AreaCommand* area_command(int letter) {
    for (const auto& command : area_commands)
        if (command.letter == letter) return &command;
    return nullptr;
}

void show_instructions(const AreaCommand& command) {
    for (const char* line : command.instructions)
        if (line) window_puts(line);
}

// The format question of an area write. It has no way out but a format.
void ask_area_format() {
    open_window(1, 1, 40, 6, ui_colour(UiSlot::area_format), framed_window, " Enter format ");
    window_puts("  1) .BIT standard format\n");
    window_puts("  2) Character format\n");
    window_puts("  3) ANSI colour format\n");
    window_puts("    Select 1-3\n");
    area_operation.area_format = 0;
    for (;;) {
        int c = console_read_character();
        if (c >= '1' && c <= '3') {
            area_operation.area_format = static_cast<uint16_t>(c);
            break;
        }
    }
    close_window();
}

// The file name is used whichever way the dialog ends.
void ask_write_file() { file_selection(" Input filename to write area to ", editor.aux_file_name); }
void ask_read_file() { file_selection(" Input filename to read area from ", editor.aux_file_name); }

void write_questions(bool with_instructions) {
    if (!with_instructions) {
        ask_write_file();
        ask_area_format();
        return;
    }
    window_puts("  To write an area to disk:\n");
    window_puts("    1.Input the filename :");
    ask_write_file();
    window_puts("\n    2.Enter format:");
    ask_area_format();
    window_puts("    3.Move to the top left hand corner of the area\n");
    window_puts("    4.Press 'b' again\n");
    window_puts("    5.Move to the bottom right hand corner of the area\n");
    window_puts("    6.Press 'b' a third time\n");
}

void read_questions(bool with_instructions) {
    if (!with_instructions) {
        ask_read_file();
        return;
    }
    window_puts("  To read an area from disk:\n");
    window_puts("    1.Input the filename :");
    ask_read_file();
    window_puts("\n    2.Move to the top left hand corner of the area\n");
    window_puts("    3.Press 'b' again\n");
}

void arm(const AreaCommand& command, bool with_instructions) {
    area_operation.steps_left = command.steps;
    area_operation.kind = static_cast<char>(command.letter + ('a' - 'A'));
    if (command.letter == 'W')
        write_questions(with_instructions);
    else if (command.letter == 'R')
        read_questions(with_instructions);
    else if (with_instructions)
        show_instructions(command);
}

// Records the cursor as an anchor, with the cell under it as it is now: read_key
// puts exactly these bytes back after each flicker of the marker.
void record_anchor(AreaAnchor& anchor) {
    anchor.x = editor.cursor_x;
    anchor.y = editor.cursor_y;
    CellPosition cell = cell_under(anchor.x, anchor.y);
    Cell under = cell_on_page(cell) ? page_cell(cell.col, cell.row) : Cell{0x20, 0x07};
    anchor.under_char = under.ch;
    anchor.under_attr = under.attr;
    ++area_operation.anchor_count;
}

PlotUnit distance(PlotUnit a, PlotUnit b) { return static_cast<PlotUnit>(std::abs(a - b)); }

void carry_out_operation() {
    const PlotUnit cx = editor.cursor_x, cy = editor.cursor_y;
    const AreaAnchor& s = area_operation.second_anchor;
    const AreaAnchor& f = area_operation.first_anchor;
    switch (area_operation.kind) {
        case 'l': draw_line(s.x, s.y, cx, cy); break;
        case 'f': fill_rectangle(cx, cy, s.x, s.y); break;
        case 'b': draw_box(cx, cy, s.x, s.y); break;
        case 'm': move_area(f.x, f.y, s.x, s.y, cx, cy); break;
        case 'w': write_area_file(s.x, s.y, cx, cy); break;
        case 'r': read_area_file(cx, cy); break;
        case 'e': draw_ellipse(s.x, s.y, distance(s.x, cx), distance(s.y, cy)); break;
        case 'g': fill_ellipse(s.x, s.y, distance(s.x, cx), distance(s.y, cy)); break;
        case 'j': flood_fill(cx, cy); break;
        default: break;
    }
}

}  // namespace

void bits_and_bobs_menu(bool with_instructions) {
    open_window(5, 2, 70, 20, ui_colour(UiSlot::bits_and_bobs), framed_window, " Bits and bobs ");
    window_puts("  Press: B. Draw a box\n");
    window_puts("         L. Draw a line\n");
    window_puts("         F. Fill a box\n");
    window_puts("         W. Write an area to disk\n");
    window_puts("         R. Read an area from disk\n");
    window_puts("         M. Move an area\n");
    window_puts("         E. Draw an ellipse\n");
    window_puts("         G. Fill an ellipse\n");
    window_puts("         J. Flood fill\n");
    window_puts("\n                 Please select one or escape to exit\n");

    const AreaCommand* command = area_command(menu_choice("BLFWRMEGJ", 8, 1, 1, 9, 28, 'B', false));
    if (command) arm(*command, with_instructions);
    // A new choice (or Escape) hides the markers until the next anchor is recorded.
    area_operation.anchor_count = 0;
    if (command && with_instructions) console_wait_any_key();
    close_window();
    area_operation.initial_steps = static_cast<uint8_t>(area_operation.steps_left);
}

void advance_area_operation() {
    // Only an armed operation has steps; a stray call must not leave the count
    // negative, where Enter would neither plot nor advance.
    if (area_operation.steps_left <= 0) return;
    --area_operation.steps_left;
    if (area_operation.steps_left == 2) record_anchor(area_operation.first_anchor);
    if (area_operation.steps_left == 1) record_anchor(area_operation.second_anchor);
    if (area_operation.steps_left != 0) return;
    area_operation.anchor_count = 0;
    carry_out_operation();
}
