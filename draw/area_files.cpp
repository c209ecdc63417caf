// Area files: writing a rectangle of the current page in the standard form or as
// Character or ANSI colour text, with a progress window, and reading the standard
// form back onto the page at the cursor.
#include "draw/area_files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "console/display.hpp"
#include "files/screen_files.hpp"
#include "model/document.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

bool has_characters(int mode) { return mode == 0 || mode == 'S' || mode == 's'; }
bool has_attributes(int mode) { return mode == 0 || mode == 'C' || mode == 'c'; }

// A corner as a cell, kept on the page: anchors are recorded on the page, but a
// corner off it must never index past the snapshot.
CellPosition corner_cell(int x, int y) {
    CellPosition cell = cell_under(x, y);
    cell.col = std::clamp(cell.col, 0, editor.screen_width - 1);
    cell.row = std::clamp(cell.row, 0, editor.page_height - 1);
    return cell;
}

// The rectangle being written, the snapshot it is taken from and the progress shown.
struct AreaWriter {
    FileStream* file;
    const Cell* snapshot;
    int x1, y1, x2, y2;
    long cells_written = 0;
    int last_progress = 1;

    long cell_count() const {
        if (x2 < x1 || y2 < y1) return 0;
        return static_cast<long>(x2 - x1 + 1) * (y2 - y1 + 1);
    }
    const Cell& cell(int x, int y) const { return snapshot[editor.screen_width * y + x]; }

    void count_cell() {
        ++cells_written;
        show_progress(editor.aux_file_name.c_str(), 9, static_cast<int>(cells_written * 100 / cell_count()),
                      last_progress);
    }

    void write_standard() {
        const int mode = static_cast<uint8_t>(editor.paint_flag);
        file_putc(file, mode);
        file_putc(file, static_cast<uint8_t>(x2 - x1));
        file_putc(file, static_cast<uint8_t>(y2 - y1));
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                if (has_characters(mode)) file_putc(file, cell(x, y).ch);
                if (has_attributes(mode)) file_putc(file, cell(x, y).attr);
                count_cell();
            }
    }

    // Character and ANSI colour text: a colour sequence wherever the attribute
    // changes. The ANSI form also sets a black background at each row end, which
    // does not count as a change. A full-width row needs no newline: the
    // terminal's own wrap ends it.
    void write_text(bool ansi) {
        uint8_t last = cell(x1, y1).attr;
        write_ansi_attribute(last, file);
        const bool full_width = x1 == 0 && x2 == editor.screen_width - 1;
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                const Cell& c = cell(x, y);
                if (c.attr != last) {
                    last = c.attr;
                    write_ansi_attribute(last, file);
                }
                file_putc(file, ansi_text_character(c.ch));
                count_cell();
            }
            if (ansi) file_puts(file, "\x1b[40m");
            if (!full_width) file_putc(file, '\n');
        }
    }
};

const char* area_format_name(int format) {
    if (format == '1') return ".BIT standard";
    if (format == '2') return "Character";
    return "ANSI";
}

// Reads a standard-form area from `next_byte` onto the page at cell (col, row).
// A rectangle wider than the room to the right continues on the following rows;
// cells that fall before the page or past its end are read and dropped.
template <typename NextByte>
void read_area_cells(NextByte next_byte, int col, int row) {
    const int mode = next_byte();
    const int w = static_cast<int8_t>(next_byte());
    const int h = static_cast<int8_t>(next_byte());
    const int page_size = page_cell_total();
    if (!has_characters(mode) && !has_attributes(mode)) return;
    for (int r = 0; r <= h; ++r)
        for (int c = 0; c <= w; ++c) {
            const int index = (row + r) * editor.screen_width + (col + c);
            const bool on_page = index >= 0 && index < page_size;
            if (has_characters(mode)) {
                const uint8_t ch = next_byte();
                if (on_page) document_put_char(index, ch);
            }
            if (has_attributes(mode)) {
                const uint8_t attr = next_byte();
                if (on_page) document_put_attr(index, attr);
            }
        }
}

}  // namespace

void write_area_file(PlotUnit x1, PlotUnit y1, PlotUnit x2, PlotUnit y2) {
    const CellPosition first = corner_cell(x1, y1), last = corner_cell(x2, y2);
    // Every byte comes from this copy of the page as it was when the save began.
    const std::vector<Cell> snapshot(editor.page_cells, editor.page_cells + page_cell_total());

    const int format = area_operation.area_format;
    // The standard form keeps each side in a byte that reads back signed: a larger
    // area of a canvas would read back as another one.
    if (format == '1' && (std::abs(last.col - first.col) > 127 || std::abs(last.row - first.row) > 127)) {
        error_box("A standard area file holds at most\n  128 x 128 cells");
        return;
    }
    open_window(20, 10, 40, 6, ui_colour(UiSlot::saving_area), framed_window, " Saving area ");
    window_printf("  Filename: %s\n", editor.aux_file_name.c_str());
    window_printf("  Format: %s\n", area_format_name(format));
    window_puts("  Saved: ");

    FileStream* file = file_open(editor.aux_file_name.c_str(), "wb");
    if (!file) {
        error_box(file_error_message(errno));
    } else {
        AreaWriter writer{file, snapshot.data(), first.col, first.row, last.col, last.row};
        if (format == '1')
            writer.write_standard();
        else
            writer.write_text(format != '2');
        if (int error = file_close(file)) error_box(file_error_message(error));
    }
    close_window();
}

// The largest standard-form area: its three opening bytes, then 128 x 128 cells of
// a character and an attribute.
constexpr size_t largest_area_file = 3 + 128 * 128 * 2;

void read_area_file(PlotUnit x, PlotUnit y) {
    const CellPosition origin = cell_under(x, y);
    // The whole file is read first: a read that fails shows its error and leaves the
    // page as it was.
    std::vector<uint8_t> bytes;
    if (const int error_number = file_read_bytes(editor.aux_file_name.c_str(), largest_area_file, bytes)) {
        error_box(file_error_message(error_number));
        return;
    }
    read_area_data(bytes.data(), bytes.size(), origin.col, origin.row);
}

void read_area_data(const uint8_t* data, size_t size, int col, int row) {
    size_t pos = 0;
    read_area_cells([&]() -> uint8_t { return pos < size ? data[pos++] : 255; }, col, row);
}
