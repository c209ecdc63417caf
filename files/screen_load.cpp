// Loading the current page from its file in any layout, guessing the layout from
// the file's length and first bytes (and, for files MORVEX would otherwise refuse,
// from their SAUCE record and content), and the access-code question of protected
// compressed files. A page changes only when its file was read in full.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "console/console.hpp"
#include "console/display.hpp"
#include "console/keys.hpp"
#include "files/codec.hpp"
#include "files/formats.hpp"
#include "files/screen_files.hpp"
#include "model/document.hpp"
#include "model/extended_plane.hpp"
#include "model/sauce.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"
#include "platform/file_stamps.hpp"
#include "platform/memory.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

constexpr int load_column = 10;

// What a load gave: the format to keep for the page, and whether the file was
// taken (a refused access code counts as taken: the page becomes Compressed).
struct LoadResult {
    FileFormat format;
    bool taken;
};

int page_size() { return page_size_of(editor.screen_width); }
int page_cell_count() { return page_cells_of(editor.screen_width); }
const char* current_file_name() { return current_page_record().file_name.c_str(); }

// The cells the load buffer held when the load began: the page as it was.
uint8_t original_cells[max_page_size];

// Closes the loading window and shows the load buffer on the page.
void finish(const uint8_t* cells) {
    close_window();
    document_put_page(cells, page_size());
}

// A failure: the error box, then the page as it was before the load.
LoadResult fail(FileFormat format, uint8_t* cells, const char* message) {
    std::memcpy(cells, original_cells, page_size());
    error_box(message);
    finish(cells);
    return {format, false};
}

void set_line_codes(const uint8_t* cells, int count) {
    for (int i = 0; i < count; ++i) set_line_code(i, cells[2 * i]);
}

// The end of every load that read its file: the file's cells go onto the page with
// line codes for the first `coded` cells.
LoadResult take(FileFormat format, const uint8_t* cells, int coded) {
    // What the page kept of an art file goes with the cells it came with.
    Page& page = current_page_record();
    page.cut = CutArtFile{};
    page.art_rows = 0;
    page.sauce = SauceInfo{};
    document_set_page_palette(editor.current_page, PagePalette{});
    set_line_codes(cells, coded);
    finish(cells);
    return {format, true};
}

// The end of a stream load: a read error fails it; otherwise the cells are taken.
LoadResult finish_stream(FileHandle& file, FileFormat format, uint8_t* cells) {
    if (const int error_number = file_error(file.get())) {
        file.reset();
        return fail(format, cells, file_error_message(error_number));
    }
    file_close(file.release());
    return take(format, cells, page_cell_count());
}

// Reads a whole file into `bytes`; 0, or the errno of a failed read. A file larger
// than any art MORVEX takes is cut at that size.
int read_whole(FileStream* file, std::vector<uint8_t>& bytes) {
    return file_read_rest(file, art_file_max_size, bytes);
}

// The next byte; past the end of a short file every byte reads as 255.
uint8_t next_byte(FileStream* file) {
    int c = file_getc(file);
    return c < 0 ? 255 : static_cast<uint8_t>(c);
}

// Normal: character and attribute of every cell. Character: the characters of all
// cells but the last, in the current colour; the last cell becomes a blank.
LoadResult load_cells(FileFormat format, uint8_t* cells) {
    FileHandle file(file_open(current_file_name(), "rb"));
    if (!file) return fail(format, cells, file_error_message(errno));
    window_puts("  Loaded: ");
    const int count = page_cell_count();
    const bool normal = format == format_normal;
    int last_shown = -1;
    for (int i = 0; i < (normal ? count : count - 1); ++i) {
        cells[2 * i] = next_byte(file.get());
        cells[2 * i + 1] = normal ? next_byte(file.get()) : editor.colour;
        show_file_progress(load_column, i * 100 / count, last_shown);
    }
    if (!normal) {
        cells[2 * (count - 1)] = ' ';
        cells[2 * (count - 1) + 1] = editor.colour;
    }
    return finish_stream(file, format, cells);
}

// A file's bytes read one at a time: -1 past the end.
struct ByteReader {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    int get() { return at < bytes.size() ? bytes[at++] : -1; }
    uint8_t next() {
        const int c = get();
        return c < 0 ? 255 : static_cast<uint8_t>(c);
    }
};

LoadResult load_art(const FileLayout& layout, FileFormat given, std::vector<uint8_t>& bytes, uint8_t* cells);

// One escape sequence after its ESC: a byte taken as "[", then parameters of one
// character ('3' and '4' with a colour digit), each followed by a separator, up to
// the separator "m". False when the file ends inside it.
bool read_ansi_escape(ByteReader& file, uint8_t& attribute) {
    if (file.get() < 0) return false;
    for (;;) {
        const int parameter = file.get();
        if (parameter < 0) return false;
        if (parameter == '0') attribute = 0;
        if (parameter == '1') attribute |= 0x08;
        if (parameter == '5') attribute |= 0x80;
        if (parameter == '3' || parameter == '4') {
            const int digit = file.get();
            if (digit < 0) return false;
            // Digits other than 0 to 7 name no colour and leave the attribute.
            if (digit >= '0' && digit <= '7') {
                const uint8_t colour = ansi_colour_order[digit - '0'];
                attribute |= parameter == '3' ? colour : static_cast<uint8_t>(colour << 4);
            }
        }
        const int separator = file.get();
        if (separator < 0) return false;
        if (separator == 'm') return true;
    }
}

// ANSI colour: characters with escape sequences between them; the last cell
// becomes a blank in 07h. The byte after a sequence is always a character. A file
// that is not in the form MORVEX writes (line ends, 1Ah, a SAUCE record, other
// sequences) is ANSI art from another program and goes to the art reader.
LoadResult load_ansi(uint8_t* cells) {
    window_puts("  Loaded: ");
    FileHandle file(file_open(current_file_name(), "rb"));
    if (!file) return fail(format_ansi, cells, file_error_message(errno));
    static std::vector<uint8_t> bytes;
    if (const int error_number = read_whole(file.get(), bytes)) {
        file.reset();
        return fail(format_ansi, cells, file_error_message(error_number));
    }
    file_close(file.release());
    if (!is_ansi_colour_file(bytes))
        return load_art(*find_layout(text_art_layout(bytes)), format_ansi, bytes, cells);

    ByteReader in{bytes};
    const int count = page_cell_count();
    uint8_t attribute = 0;
    int last_shown = -1;
    for (int i = 0; i < count - 1; ++i) {
        uint8_t ch = in.next();
        if (ch == 27) {
            if (!read_ansi_escape(in, attribute)) {
                // The file ends inside a sequence: the cells left read as past the end.
                for (; i < count - 1; ++i) cells[2 * i] = 255, cells[2 * i + 1] = attribute;
                break;
            }
            ch = in.next();
        }
        cells[2 * i] = ch;
        cells[2 * i + 1] = attribute;
        show_file_progress(load_column, 2 * i * 100 / (page_size() - 2), last_shown);
    }
    cells[2 * (count - 1)] = ' ';
    cells[2 * (count - 1) + 1] = 0x07;
    return take(format_ansi, cells, count);
}

// Compressed: header, security and cells, after the access code when the file
// carries one. A refused code takes nothing over.
LoadResult load_compressed(uint8_t* cells) {
    window_puts("  Loading");
    static CompressedContent content;
    const int result = read_compressed_file(current_file_name(), content);
    if (result == 0) return fail(format_compressed, cells, file_error_message(errno));
    if (result < 0) return fail(format_compressed, cells, "Not a valid compressed screen file");
    if (content.security == 1) {
        open_window(20, 11, 40, 3, ui_colour(UiSlot::access_code), framed_window, nullptr);
        window_puts("\n  Enter access code :");
        if (!check_access_code(content.access_code)) {
            error_box("WRONG ACCESS CODE! ACCESS DENIED");
            close_window();
            close_window();
            return {format_compressed, true};
        }
        close_window();
    }
    Page& page = current_page_record();
    page.art_rows = 0;
    page.sauce = SauceInfo{};
    document_set_page_palette(editor.current_page, PagePalette{});
    HeaderBuffer& header = page.header;
    header.security = content.security;
    if (content.security == 1) std::memcpy(access_code, content.access_code, sizeof access_code);
    header.length = content.header_length;
    std::memcpy(header.bytes.data(), content.header, content.header_length);
    std::memcpy(cells, content.cells, page_size());
    set_line_codes(content.cells, max_page_cells);
    finish(cells);
    return {format_compressed, true};
}

// A message about a load that went through but left something out.
void load_notice(const char* message) {
    open_window(10, 9, 60, 5, ui_colour(UiSlot::loading_file), framed_window, " Notice ");
    window_printf("  %s", message);
    console_wait_any_key();
    close_window();
}

// The rows of the art from `first` on that a page holds, when fewer than a page; 0
// for a whole page. Art with no rows at all is one blank row.
int short_rows(const ArtImage& image, int first) {
    const int rows = image.kept_rows() - first;
    return rows < page_rows ? std::max(rows, 1) : 0;
}

// Puts rows `first` to `first + 24` of the art on page `page`, with its line codes.
void put_art_rows(const ArtImage& image, int first, uint8_t* cells) {
    const int width = editor.screen_width;
    for (int row = 0; row < page_rows; ++row)
        for (int col = 0; col < width; ++col) {
            const Cell cell = image.at(first + row, col);
            cells[2 * (row * width + col)] = cell.ch;
            cells[2 * (row * width + col) + 1] = cell.attr;
        }
}

// The colours past the 16 of rows `first` on of the art, onto the page `width` wide
// that the cells already went onto.
void put_art_colours(const ArtImage& image, int first, int rows, int width) {
    if (image.colours.empty()) return;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < width; ++col)
            if (const CellColours c = image.colours_at(first + row, col); !c.empty())
                document_put_colours(row * width + col, c);
}

// Art that a page of the text mode cannot hold (taller than 25 rows, or wider than 80
// columns) makes the page a canvas as large as the art, up to the largest canvas.
void take_as_canvas(ArtImage& image, int width) {
    const int rows = std::max(image.kept_rows(), page_rows);
    close_window();
    document_set_page_size(editor.current_page, width, rows);
    const size_t cells = static_cast<size_t>(width) * rows;
    // Art as wide as the image is laid out as the page is: its cells go on as they
    // are, with blanks for the rows it never reached, and no copy is made of a canvas
    // of megabytes.
    std::vector<uint8_t> bytes;
    const uint8_t* page = nullptr;
    if (width == image.width) {
        image.cells.resize(cells, Cell{' ', 0x07});
        page = reinterpret_cast<const uint8_t*>(image.cells.data());
    } else {
        bytes.resize(2 * cells);
        for (int row = 0; row < rows; ++row)
            for (int col = 0; col < width; ++col) {
                const Cell cell = image.at(row, col);
                bytes[2 * (static_cast<size_t>(row) * width + col)] = cell.ch;
                bytes[2 * (static_cast<size_t>(row) * width + col) + 1] = cell.attr;
            }
        page = bytes.data();
    }
    document_put_page(page, static_cast<int>(2 * cells));
    set_line_codes(page, static_cast<int>(cells));
    put_art_colours(image, 0, rows, width);
}

// Scratch that a large file grew is given back once it is read: a piece of megabytes
// would keep its bytes and its decoded cells for the rest of the session otherwise.
void give_back_if_large(std::vector<uint8_t>& bytes) {
    if (bytes.capacity() > (size_t{1} << 20)) std::vector<uint8_t>().swap(bytes);
}
void give_back_if_large(ArtImage& image) {
    const size_t bytes =
        image.cells.capacity() * sizeof(Cell) + image.colours.capacity() * sizeof(CellColours);
    if (bytes <= (size_t{1} << 20)) return;
    image = ArtImage{};
    give_back_free_memory();
}

// Art of another program's layout, decoded from the file's bytes. At 80 columns it
// keeps every column and row it has, up to the largest canvas; at 40 columns the
// page's 40 columns. A failure keeps the format the page had (`given`).
LoadResult load_art(const FileLayout& layout, FileFormat given, std::vector<uint8_t>& bytes, uint8_t* cells) {
    static ArtImage image;
    SauceInfo sauce;
    std::string error;
    const bool forty = editor.screen_width == 40;
    const bool read = read_art(layout, bytes, forty ? 40 : art_max_columns, image, sauce, error);
    give_back_if_large(bytes);
    if (!read) {
        give_back_if_large(image);
        return fail(given, cells, error.c_str());
    }
    if (image.ice) {
        editor.bright_backgrounds = 1;
        console_set_bright_backgrounds(true);
    }
    const int width = forty ? 40 : std::max(image.used_columns, 80);
    LoadResult result{layout.format, true};
    Page& page = current_page_record();
    page.cut = CutArtFile{};
    page.art_rows = 0;
    if (image.kept_rows() > page_rows || width > 80) {
        take_as_canvas(image, width);
    } else {
        put_art_rows(image, 0, cells);
        result = take(layout.format, cells, page_cell_count());
        put_art_colours(image, 0, page_rows, editor.screen_width);
        page.art_rows = short_rows(image, 0);
    }
    page.sauce = sauce;
    document_set_page_palette(editor.current_page, image.palette);
    if (image.rows > art_max_rows) {
        // Cut at the largest canvas, and said so: a save must not replace the taller file.
        page.cut = CutArtFile{current_file_name(), image.rows};
        char message[200];
        std::snprintf(message, sizeof message,
                      "%.56s:\n  %d rows past the largest page (%d rows) were\n  left out.",
                      current_file_name(), image.rows - art_max_rows, art_max_rows);
        load_notice(message);
    }
    give_back_if_large(image);
    return result;
}

LoadResult load_as(FileFormat format, uint8_t* cells);

// Guess: the decision of guess_layout on the whole file. MORVEX's own layouts are
// then read as a stream, exactly as when the page names them; art layouts from the
// bytes already read. A file no layout fits is reported as not a valid compressed
// file, as it always was.
LoadResult load_guessed(uint8_t* cells) {
    FileHandle file(file_open(current_file_name(), "rb"));
    if (!file) {
        error_box(file_error_message(errno));
        close_window();
        return {format_guess, false};
    }
    static std::vector<uint8_t> bytes;
    if (const int error_number = read_whole(file.get(), bytes)) {
        file.reset();
        return fail(format_guess, cells, file_error_message(error_number));
    }
    file_close(file.release());

    const FileFormat format = guess_layout(bytes, editor.screen_width);
    const FileLayout* layout = find_layout(format);
    const LoadResult result = layout && layout->read && format != format_guess
                                  ? load_art(*layout, format_guess, bytes, cells)
                                  : load_as(format == format_guess ? format_compressed : format, cells);
    // A file that could not be read leaves a Guess page guessing.
    return result.taken ? result : LoadResult{format_guess, false};
}

// Art layouts named by the page read the whole file.
LoadResult load_art_file(const FileLayout& layout, uint8_t* cells) {
    window_puts("  Loaded: ");
    FileHandle file(file_open(current_file_name(), "rb"));
    if (!file) return fail(layout.format, cells, file_error_message(errno));
    static std::vector<uint8_t> bytes;
    if (const int error_number = read_whole(file.get(), bytes)) {
        file.reset();
        return fail(layout.format, cells, file_error_message(error_number));
    }
    file_close(file.release());
    return load_art(layout, layout.format, bytes, cells);
}

LoadResult load_as(FileFormat format, uint8_t* cells) {
    switch (format) {
        case format_normal:
        case format_character: return load_cells(format, cells);
        case format_ansi: return load_ansi(cells);
        case format_compressed: return load_compressed(cells);
        case format_guess: return load_guessed(cells);
        default: break;
    }
    const FileLayout* layout = find_layout(format);
    return layout && layout->read ? load_art_file(*layout, cells) : load_guessed(cells);
}

}  // namespace

namespace {
bool last_load_taken = false;
}  // namespace

FileFormat load_screen_file(FileFormat format, uint8_t* cells) {
    std::memcpy(original_cells, cells, page_size());
    const LoadResult result = load_as(format, cells);
    last_load_taken = result.taken;
    return result.format;
}

void load_page() {
    keep_page_for_restore();
    // A canvas becomes a page of the text mode while a file loads onto it (the file
    // sets its size); a load that takes nothing gives the canvas back whole.
    const int page = editor.current_page;
    const PageSize before = document_page_size(page);
    const ExtendedPlane colours = document_page_colours(page);
    std::vector<uint8_t> canvas;
    if (before.canvas) {
        const auto* bytes = reinterpret_cast<const uint8_t*>(editor.page_cells);
        canvas.assign(bytes, bytes + 2 * static_cast<size_t>(before.width) * before.height);
        document_set_page_size(page, columns_of_mode(editor.text_mode), page_rows);
    }
    static uint8_t cells[max_page_size];
    std::memcpy(cells, editor.page_cells, page_size());

    const FileFormat format = current_page_record().file_format;
    open_window(20, 9, 40, 6, ui_colour(UiSlot::loading_file), framed_window, " Loading file ");
    window_printf("  Filename: %s\n", current_file_name());
    window_printf("  Format: %s\n", format_name(format));
    current_page_record().file_format = load_screen_file(format, cells);
    if (before.canvas && !last_load_taken && !document_page_size(page).canvas) {
        document_set_page_size(page, before.width, before.height);
        document_put_page(canvas.data(), static_cast<int>(canvas.size()));
        rebuild_line_draw_map();
    }
    // The page as it was keeps its colours past the 16 too.
    if (!last_load_taken)
        colours.for_each([](size_t i, CellColours c) { document_put_colours(static_cast<int>(i), c); });
    file_stamp_note(current_file_name(), FileSeen::loaded);
}

bool check_access_code(const uint8_t* code) {
    bool result = true;
    for (int i = 0; i < access_code_length; ++i) {
        const int c = console_getch();
        if (c == key::enter || c == key::line_feed)
            return (code[i] == key::enter || code[i] == key::line_feed) && result;
        if (c != code[i]) result = false;
        window_putc('*');
    }
    return result;
}
