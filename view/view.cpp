// The view onto the current page: where it starts, what it paints and what the editor
// shows over it. The screen's top left shows the view's origin; display memory's
// windows are composed over the painted view by the console.
#include "view/view.hpp"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/cp437.hpp"
#include "model/document.hpp"
#include "model/file_format.hpp"
#include "model/sauce.hpp"

namespace {

struct View {
    ViewOrigin origin;
    bool editor_marks = false;
    bool (*page_unsaved)(int page) = nullptr;
    std::array<uint8_t, 10> (*character_set)() = nullptr;
    bool selection = false;
    CellPosition selection_anchor{0, 0};
    ViewFloating floating;
    int rows_shown = page_rows;
    // The cursor the view last followed, and the view's size then: the view scrolls
    // only when the cursor moves or the terminal's size changes, so that a view the
    // wheel scrolled stays where it is.
    int followed_col = -1, followed_row = -1;
    int followed_columns = -1, followed_rows = -1;
};
View view;

const uint8_t status_attribute = 0x70;

int page_height() { return editor.page_height; }

PageFont page_font() { return sauce_font_glyphs(current_page_record().sauce); }

// The rows of the page a terminal of `rows` shows, leaving one for the status line
// when there is a row more than the page needs.
struct Layout {
    int view_columns, view_rows;
    bool status;
};
Layout layout_for(int columns, int rows) {
    const int width = editor.screen_width;
    const int height = page_height();
    Layout l{};
    l.view_columns = std::clamp(width, 1, std::max(columns, 1));
    // A terminal taller than the text mode's screen keeps its last row for the status.
    l.status = rows > page_rows;
    l.view_rows = std::clamp(height, 1, std::max(l.status ? rows - 1 : rows, 1));
    return l;
}

// Scrolls so that the cursor is in sight, when it has moved since the last frame or
// the view has another size (a smaller terminal would otherwise leave it out of sight).
void follow_cursor(const Layout& l) {
    const int col = console_state.view_cursor_col, row = console_state.view_cursor_row;
    if (col != view.followed_col || row != view.followed_row || l.view_columns != view.followed_columns ||
        l.view_rows != view.followed_rows) {
        if (col < view.origin.col) view.origin.col = col;
        if (col >= view.origin.col + l.view_columns) view.origin.col = col - l.view_columns + 1;
        if (row < view.origin.row) view.origin.row = row;
        if (row >= view.origin.row + l.view_rows) view.origin.row = row - l.view_rows + 1;
        view.followed_col = col;
        view.followed_row = row;
        view.followed_columns = l.view_columns;
        view.followed_rows = l.view_rows;
    }
}

void clamp_origin(const Layout& l) {
    view.origin.col = std::clamp(view.origin.col, 0, std::max(editor.screen_width - l.view_columns, 0));
    view.origin.row = std::clamp(view.origin.row, 0, std::max(page_height() - l.view_rows, 0));
}

// The half-block cursor as the screen shows it: the cell rewritten as the mode's half
// glyph, the way plotting would see it, with the cursor's half inverted.
Cell half_block_cursor(Cell cell, int h) {
    const int mode = editor.half_block_mode;
    if (cell.ch == glyph::right_half || cell.ch == glyph::upper_half) h = 1 - h;
    const bool own_half_glyph = mode == 1 ? (cell.ch == glyph::lower_half || cell.ch == glyph::upper_half)
                                          : (cell.ch == glyph::left_half || cell.ch == glyph::right_half);
    if (!own_half_glyph) {
        uint8_t attr = 0;
        if (cell.ch == glyph::full_block)
            attr = static_cast<uint8_t>((cell.attr & 0x0F) * 0x11);
        else if (cell.ch == glyph::space)
            attr = static_cast<uint8_t>((cell.attr >> 4) * 0x11);
        cell = Cell{mode == 1 ? glyph::lower_half : glyph::left_half, attr};
    }
    cell.attr ^= static_cast<uint8_t>(0x07 << (4 * h));
    return cell;
}

// Draws a page cell's mark into the image where the view shows that cell, in the
// extended colours given (none: the mark's attribute alone).
void mark(ScreenImage& image, const Layout& l, CellPosition p, Cell shown, CellColours colours = {}) {
    const int col = p.col - view.origin.col, row = p.row - view.origin.row;
    if (col >= 0 && col < l.view_columns && row >= 0 && row < l.view_rows && cell_on_page(p)) {
        image.at(col, row) = shown;
        if (!image.colours.empty()) image.colours[static_cast<size_t>(row) * image.columns + col] = colours;
    }
}

// The extended colours of the page's cells in the view; nothing to look at for a
// page of the 16 in the PC's palette.
void paint_page_colours(ScreenImage& image, const Layout& l) {
    const ExtendedPlane& plane = document_page_colours(editor.current_page);
    if (plane.empty()) {
        image.colours.clear();
        return;
    }
    // The cells in view, not the plane's: a canvas in colour can be far larger than
    // the screen.
    image.colours.assign(image.cells.size(), CellColours{});
    const auto width = static_cast<size_t>(editor.screen_width);
    for (int row = 0; row < l.view_rows; ++row) {
        const size_t first = static_cast<size_t>(view.origin.row + row) * width + view.origin.col;
        const size_t at = static_cast<size_t>(row) * image.columns;
        for (int col = 0; col < l.view_columns; ++col) image.colours[at + col] = plane.at(first + col);
    }
}

CellColours page_colours_at(CellPosition p) {
    const int page = editor.current_page;
    return document_colours(page, p.row * editor.screen_width + p.col);
}

// A mark the editor draws over a page shown in ISO 8859-1 is a CP437 glyph.
void show_cp437(ScreenImage& image, const Layout& l, CellPosition p) {
    const int col = p.col - view.origin.col, row = p.row - view.origin.row;
    if (image.latin1.empty() || col < 0 || col >= l.view_columns || row < 0 || row >= l.view_rows) return;
    image.latin1[static_cast<size_t>(row) * image.columns + col] = 0;
}

// The page's cells of the image as ISO 8859-1 glyphs where its font is an Amiga one;
// nothing marked (and nothing to look at) for every other page.
void mark_latin1_cells(ScreenImage& image, const Layout& l) {
    if (page_font() != PageFont::latin1) {
        image.latin1.clear();
        return;
    }
    image.latin1.assign(image.cells.size(), 0);
    for (int row = 0; row < l.view_rows; ++row)
        std::fill_n(&image.latin1[static_cast<size_t>(row) * image.columns], l.view_columns, uint8_t{1});
}

// One steady frame of what the PC's flicker shows most of the time: a move shows its
// source top-left from the first press; every operation shows the second anchor once
// it is recorded. The markers are drawn after the cursor, over it.
void paint_editor_marks(ScreenImage& image, const Layout& l) {
    if (editor.half_block_mode != 0) {
        const CellPosition p = cell_under(editor.cursor_x, editor.cursor_y);
        const int h = editor.half_block_mode == 2 ? (editor.cursor_x & 1) : 1 - (editor.cursor_y & 1);
        if (cell_on_page(p)) {
            mark(image, l, p, half_block_cursor(page_cell(p.col, p.row), h));
            show_cp437(image, l, p);
        }
    }
    if (area_operation.anchor_count > 0) {
        const AreaAnchor* shown[2] = {nullptr, nullptr};
        if (area_operation.initial_steps == 3) shown[0] = &area_operation.first_anchor;
        if (area_operation.anchor_count == 2 || area_operation.initial_steps < 3)
            shown[1] = &area_operation.second_anchor;
        for (const AreaAnchor* anchor : shown)
            if (anchor) mark(image, l, cell_under(anchor->x, anchor->y), Cell{'X', 0x07});
    }
}

// The selected rectangle, from the anchor to the cursor's cell.
struct SelectionBox {
    int col0, row0, col1, row1;
};
SelectionBox selection_box() {
    const CellPosition b = cell_under(editor.cursor_x, editor.cursor_y);
    const CellPosition a = view.selection_anchor;
    return {std::min(a.col, b.col), std::min(a.row, b.row), std::max(a.col, b.col), std::max(a.row, b.row)};
}

// The selection shows the page's own cells with foreground and background swapped
// (blink and intensity kept), so that the art stays readable inside it.
void paint_selection(ScreenImage& image, const Layout& l) {
    const SelectionBox box = selection_box();
    for (int row = box.row0; row <= box.row1; ++row)
        for (int col = box.col0; col <= box.col1; ++col) {
            const CellPosition p{col, row};
            if (!cell_on_page(p)) continue;
            Cell cell = page_cell(col, row);
            const CellColours colours = page_colours_at(p);
            cell.attr =
                static_cast<uint8_t>((cell.attr & 0x88) | (cell.attr & 0x07) << 4 | (cell.attr >> 4 & 0x07));
            mark(image, l, p, cell, CellColours{colours.bg, colours.fg});
        }
}

// The floating paste over the page, from the cursor's cell.
void paint_floating(ScreenImage& image, const Layout& l) {
    const ViewFloating& f = view.floating;
    const CellPosition at = cell_under(editor.cursor_x, editor.cursor_y);
    for (int row = 0; row < f.rows; ++row)
        for (int col = 0; col < f.columns; ++col) {
            const Cell cell = f.cells[static_cast<size_t>(row) * f.columns + col];
            if (f.transparent && cell.ch == glyph::space) continue;
            mark(image, l, {at.col + col, at.row + row}, cell);
        }
}

// "256:30", "#008080", or "-" for a side that shows the attribute's colour.
std::string pen_colour_text(ExtendedColour c) {
    char text[16] = "-";
    if (colour_is_256(c)) std::snprintf(text, sizeof text, "256:%u", static_cast<unsigned>(c & 0xFF));
    if (colour_is_rgb(c)) std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
    return text;
}

// The pen's colours past the 16 after the symbol that shows them: its foreground,
// and its background after a slash where it has one.
std::string pen_colours_text() {
    const CellColours& pen = editor.pen_colours;
    if (pen.empty()) return "";
    return " " + pen_colour_text(pen.fg) + (pen.bg != colour_none ? "/" + pen_colour_text(pen.bg) : "");
}

// The status line's text, and where in it the symbol and the F-key glyphs go.
struct StatusText {
    std::string text;
    size_t symbol_at = 0;
    size_t glyphs_at = std::string::npos;
};
StatusText status_text() {
    const int page = editor.current_page;
    const CellPosition at = cell_under(editor.cursor_x, editor.cursor_y);
    std::string modes = pen_colours_text();
    if (editor.draw_flag) modes += " draw";
    if (editor.erase_flag) modes += " erase";
    if (editor.half_block_mode) modes += editor.half_block_mode == 1 ? " half-rows" : " half-columns";
    if (editor.line_draw_mode) modes += " line" + std::to_string(editor.line_draw_mode);
    if (editor.paint_flag != PaintFlag::off)
        modes += std::string(" paint:") + paint_flag_name(editor.paint_flag);
    if (editor.copy_page >= 0) modes += " copy:p" + std::to_string(editor.copy_page);
    if (view.selection) {
        const SelectionBox box = selection_box();
        modes +=
            " sel:" + std::to_string(box.col1 - box.col0 + 1) + "x" + std::to_string(box.row1 - box.row0 + 1);
    }
    if (view.floating.cells)
        modes += std::string(" paste:") + std::to_string(view.floating.columns) + "x" +
                 std::to_string(view.floating.rows) + (view.floating.transparent ? " transparent" : "");
    // The terminal has only CP437's glyphs (and Latin-1's) for a font of the page's own.
    if (page_font() == PageFont::other) modes += " font shown as CP437";
    char head[96];
    std::snprintf(head, sizeof head, " p%d  %d,%d  %dx%d  %02X ", page, at.col, at.row, editor.screen_width,
                  page_height(), editor.colour);
    StatusText status{head, 0};
    status.symbol_at = status.text.size();
    status.text += ' ';
    // The file's own name: a long path would push the rest past the screen.
    const std::string path = page_record(page).file_name.c_str();
    const std::string name = path.substr(path.find_last_of('/') + 1);
    status.text += modes + "  " + name + " (" + format_name(page_record(page).file_format) + ")";
    if (view.page_unsaved && view.page_unsaved(page)) status.text += " modified";
    if (view.character_set) {
        status.text += "  F:";
        status.glyphs_at = status.text.size();
        status.text += std::string(10, ' ');
    }
    return status;
}

// The status line: the page, the cursor, the page's size, the colour and symbol (shown
// in the colour), the drawing modes, the file, its layout and whether it is unsaved.
void paint_status(ScreenImage& image, int row) {
    const StatusText status = status_text();
    for (int col = 0; col < image.columns; ++col) {
        const size_t i = static_cast<size_t>(col);
        const uint8_t ch = i < status.text.size() ? static_cast<uint8_t>(status.text[i]) : glyph::space;
        image.at(col, row) = Cell{ch, status_attribute};
    }
    if (status.symbol_at < static_cast<size_t>(image.columns)) {
        const int col = static_cast<int>(status.symbol_at);
        image.at(col, row) = Cell{editor.symbol, editor.colour};
        if (!editor.pen_colours.empty()) {
            if (image.colours.empty()) image.colours.assign(image.cells.size(), CellColours{});
            image.colours[static_cast<size_t>(row) * image.columns + col] = editor.pen_colours;
        }
    }
    // The ten glyphs that Shift-F1 to Shift-F10 plot, as they are.
    if (status.glyphs_at != std::string::npos) {
        const std::array<uint8_t, 10> glyphs = view.character_set();
        for (size_t k = 0; k < glyphs.size() && status.glyphs_at + k < static_cast<size_t>(image.columns);
             ++k)
            image.at(static_cast<int>(status.glyphs_at + k), row).ch = glyphs[k];
    }
}

}  // namespace

ViewOrigin view_origin() { return view.origin; }

CellPosition view_cell_at(int screen_col, int screen_row) {
    return {screen_col + view.origin.col, screen_row + view.origin.row};
}

void view_place_cursor(int col, int row) { console_set_view_cursor(col, row); }

void view_scroll(int columns, int rows) {
    view.origin.col += columns;
    view.origin.row += rows;
}

int view_rows() { return view.rows_shown; }

void view_show_editor_marks(bool on) { view.editor_marks = on; }

void view_show_selection(bool on, CellPosition anchor) {
    view.selection = on;
    view.selection_anchor = anchor;
}

void view_show_floating(const ViewFloating& floating) { view.floating = floating; }

void view_set_unsaved_source(bool (*page_unsaved)(int page)) { view.page_unsaved = page_unsaved; }

void view_set_character_set_source(std::array<uint8_t, 10> (*glyphs)()) { view.character_set = glyphs; }

void view_paint(ScreenImage& image, int columns, int rows) {
    const Layout l = layout_for(columns, rows);
    if (console_state.cursor_in_view) follow_cursor(l);
    clamp_origin(l);
    view.rows_shown = l.view_rows;

    // Never smaller than the text mode's screen, which display memory covers.
    image.columns = std::max(l.view_columns, console_columns());
    const int picture_rows = std::max(l.view_rows, page_rows);
    image.rows = picture_rows + (l.status ? 1 : 0);
    image.page_rows_shown = picture_rows;
    // Cells the page does not reach are blanks; where it reaches every one (and the
    // status line is painted whole), each frame's copy writes them all anyway.
    const size_t cells = static_cast<size_t>(image.columns) * image.rows;
    if (l.view_columns == image.columns && l.view_rows == picture_rows)
        image.cells.resize(cells);
    else
        image.cells.assign(cells, Cell{glyph::space, 0x07});
    const int width = editor.screen_width;
    for (int row = 0; row < l.view_rows; ++row) {
        const Cell* from =
            editor.page_cells + static_cast<size_t>(view.origin.row + row) * width + view.origin.col;
        std::copy(from, from + l.view_columns, &image.at(0, row));
    }
    mark_latin1_cells(image, l);
    paint_page_colours(image, l);
    if (view.editor_marks) {
        if (view.selection) paint_selection(image, l);
        if (view.floating.cells) paint_floating(image, l);
        paint_editor_marks(image, l);
    }
    if (l.status) paint_status(image, picture_rows);
    image.cursor_col = console_state.view_cursor_col - view.origin.col;
    image.cursor_row = console_state.view_cursor_row - view.origin.row;
}

void view_install() { console_set_view_painter(view_paint); }

void view_reset() {
    bool (*const page_unsaved)(int) = view.page_unsaved;
    std::array<uint8_t, 10> (*const character_set)() = view.character_set;
    view = View{};
    view.page_unsaved = page_unsaved;
    view.character_set = character_set;
    view_install();
}
