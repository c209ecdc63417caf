// The export writers against readers no one here wrote: pyte for UTF-8 ANSI, the
// ansilove command for ANSI art, XBin and binary text, and their SAUCE records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/cp437.hpp"
#include "export_test_support.hpp"
#include "files/codec.hpp"
#include "files/export_convert.hpp"
#include "files/formats.hpp"
#include "model/file_format.hpp"
#include "platform/file_layer.hpp"

namespace {

class ExportTest : public FileTest {};

std::string utf8_of(char32_t c) {
    std::string s;
    if (c < 0x80) return std::string(1, static_cast<char>(c));
    if (c < 0x800) {
        s += static_cast<char>(0xC0 | (c >> 6));
    } else {
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        return s + static_cast<char>(0x80 | (c & 0x3F));
    }
    return s + static_cast<char>(0x80 | (c & 0x3F));
}

int ansi_digit(int pc_colour) { return (pc_colour & 1) << 2 | (pc_colour & 2) | (pc_colour & 4) >> 2; }

// What pyte shows of `file`, cell by cell, compared with the page; returns the number
// of cells that differ (reporting the first few).
int pyte_mismatches(const std::string& file, const std::vector<Cell>& cells, int width, bool bright) {
    const std::string command = "/usr/bin/python3 " MORVEX_SOURCE_DIR "/tests/files/utf8_pyte_screen.py " +
                                file + " " + std::to_string(width);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return -1;
    int mismatches = 0;
    for (size_t i = 0; i < cells.size(); ++i) {
        int code = -1, fg = -2, bg = -2, bold = -1, blink = -1;
        if (std::fscanf(pipe, "%d %d %d %d %d", &code, &fg, &bg, &bold, &blink) != 5) {
            ++mismatches;
            break;
        }
        const Cell cell = cells[i];
        // A trimmed blank shows the terminal's default colours, which look the same.
        if (export_blank_on_black(cell) && code == 32 && fg == -1) continue;
        const int want_bg = ansi_digit((cell.attr >> 4) & 7) + (bright && (cell.attr & 0x80) ? 8 : 0);
        const bool want_blink = !bright && (cell.attr & 0x80);
        // Bright foregrounds come as 90-97 and bright backgrounds as 100-107, which
        // pyte takes for bold as well (aixterm's meaning): bold says nothing here.
        const int want_fg = ansi_digit(cell.attr & 7) + (cell.attr & 8 ? 8 : 0);
        const bool same = code == static_cast<int>(cp437_to_unicode(cell.ch)) && fg == want_fg &&
                          bg == want_bg && (blink == -1 || blink == want_blink);
        if (!same && ++mismatches <= 5)
            ADD_FAILURE() << "cell " << i << ": shows U+" << std::hex << code << std::dec << " fg " << fg
                          << " bg " << bg << " bold " << bold << " blink " << blink << "; page has "
                          << int(cell.ch) << " attribute " << std::hex << int(cell.attr);
    }
    pclose(pipe);
    return mismatches;
}

TEST_F(ExportTest, Utf8ShowsEveryCellOnAnIndependentTerminal) {
    if (!have_program("/usr/bin/python3 -c 'import pyte' >/dev/null 2>&1")) GTEST_SKIP() << "no python3-pyte";
    for (int width : {80, 40})
        for (bool bright : {false, true}) {
            SCOPED_TRACE(testing::Message() << width << " columns, bright backgrounds " << bright);
            const std::vector<Cell> cells = busy_cells(width);
            write_file("page.utf8.ans", export_utf8(page_of(cells, width, bright)));
            EXPECT_EQ(pyte_mismatches("page.utf8.ans", cells, width, bright), 0);
        }
}

TEST_F(ExportTest, Utf8HoldsNoControlCodeButEscapeAndLineEnd) {
    std::vector<Cell> cells = busy_cells(80);
    for (int i = 0; i < 256; ++i) cells[i].ch = static_cast<uint8_t>(i);
    const std::string text = export_utf8(page_of(cells, 80, false));
    for (unsigned char c : text) EXPECT_TRUE(c >= 0x20 ? c != 0x7F : c == 0x1B || c == '\n') << int(c);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25);
    EXPECT_EQ(text.substr(text.size() - 5), "\x1b[0m\n");
}

// Amiga art is ISO 8859-1: its letters come out as Latin-1's, and its control codes
// still as CP437 glyphs.
TEST_F(ExportTest, Utf8OfAmigaArtIsLatin1) {
    std::vector<Cell> cells(2000, Cell{' ', 0x07});
    const uint8_t codes[] = {'A', 0xE9, 0xC4, 0xA0, 0x85, 0x01, 0x7F};
    for (int x = 0; x < 7; ++x) cells[x].ch = codes[x];
    ExportPage page = page_of(cells, 80, false);
    const auto first_line = [&] {
        const std::string text = export_utf8(page);
        return text.substr(0, text.find('\n'));
    };
    page.metadata.font = "Amiga Topaz 1+";
    EXPECT_EQ(first_line(), "\x1b[0;37;40mA\u00e9\u00c4\u00a0\u00e0\u263a\u2302\x1b[0m");
    page.metadata.font = "IBM VGA";
    EXPECT_EQ(first_line(), "\x1b[0;37;40mA\u0398\u2500\u00e1\u00e0\u263a\u2302\x1b[0m");
}

// What the terminal view can follow of a page's font: CP437 for the IBM VGA and EGA
// fonts of code page 437, Latin-1 for the Amiga's, and for any other font (another
// code page, or a file's own) only CP437 in place of it.
TEST_F(ExportTest, APageFontIsWhatTheTerminalViewCanShow) {
    const std::pair<const char*, PageFont> names[] = {
        {"", PageFont::cp437},
        {"IBM VGA", PageFont::cp437},
        {"IBM VGA50", PageFont::cp437},
        {"IBM EGA43 437", PageFont::cp437},
        {"IBM VGA 850", PageFont::other},
        {"Amiga Topaz 1+", PageFont::latin1},
        {"Amiga MicroKnight", PageFont::latin1},
        {"C64 PETSCII unshifted", PageFont::other},
    };
    for (const auto& [name, font] : names) {
        page_record(1).sauce = SauceInfo{};
        page_record(1).sauce.font = name;
        EXPECT_EQ(export_page_font(1), font) << name;
    }
    page_record(1).sauce.font = "IBM VGA";
    page_record(1).sauce.file_font.assign(256 * 16, 0);
    EXPECT_EQ(export_page_font(1), PageFont::other);
    page_record(1).sauce = SauceInfo{};
}

TEST_F(ExportTest, Utf8ColoursChangeOnlyWhereTheAttributeDoes) {
    // One row: three cells in 1Eh, two in 1Eh again after a 4Fh cell; the rest
    // blanks on black, which are left out, and a blank row on blue, which is kept.
    std::vector<Cell> cells(2000, Cell{' ', 0x07});
    for (int x = 0; x < 6; ++x) cells[x] = Cell{'A', static_cast<uint8_t>(x == 3 ? 0x4F : 0x1E)};
    for (int x = 0; x < 80; ++x) cells[80 + x] = Cell{' ', 0x10};
    const std::string text = export_utf8(page_of(cells, 80, false));
    const std::string first_line = text.substr(0, text.find('\n'));
    EXPECT_EQ(first_line, "\x1b[0;93;44mAAA\x1b[0;97;41mA\x1b[0;93;44mAA\x1b[0m");
    const size_t second = text.find('\n') + 1;
    EXPECT_EQ(text.substr(second, text.find('\n', second) - second),
              "\x1b[0;30;44m" + std::string(80, ' ') + "\x1b[0m");
    EXPECT_EQ(text.substr(text.find('\n', second) + 1, 5), "\x1b[0m\n");
    // Bright foregrounds are 90-97, not bold; bright backgrounds use 100-107 instead of blink.
    cells[0].attr = 0x9E;
    EXPECT_EQ(export_utf8(page_of(cells, 80, true)).substr(0, 12), "\x1b[0;93;104mA");
    EXPECT_EQ(export_utf8(page_of(cells, 80, false)).substr(0, 13), "\x1b[0;5;93;44mA");
    EXPECT_EQ(utf8_of(cp437_to_unicode(0xDB)), "\xe2\x96\x88");
}

}  // namespace

namespace {

// The picture the page should give: its Normal file drawn by ansilove as binary text.
void draw_reference(const std::vector<Cell>& cells, int width, bool bright, const std::string& png) {
    std::ofstream("reference.bin", std::ios::binary) << normal_bytes(cells);
    ASSERT_TRUE(
        ansilove_draw("reference.bin", png, "-t bin -c " + std::to_string(width) + (bright ? " -i" : "")));
}

struct OracleCase {
    const char* name;
    const char* file;  // the extension tells ansilove the layout
    std::string (*write)(const ExportPage&);
};

std::string xbin_plain(const ExportPage& page) { return export_xbin(page, false); }
std::string xbin_compressed(const ExportPage& page) { return export_xbin(page, true); }

const OracleCase oracle_cases[] = {
    {"ANSI art", "page.ans", export_ansi_art},
    {"XBin", "page.xb", xbin_plain},
    {"compressed XBin", "page.xb", xbin_compressed},
    {"binary text", "page.bin", export_binary},
};

}  // namespace

TEST_F(ExportTest, AnsiloveDrawsEachExportAsTheNormalFile) {
    if (!have_ansilove() || !have_pil()) GTEST_SKIP() << "no ansilove or python3-pil";
    for (const OracleCase& layout : oracle_cases)
        for (int width : {80, 40})
            for (bool bright : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << layout.name << ", " << width << " columns, bright backgrounds " << bright);
                std::vector<Cell> cells = busy_cells(width);
                // Viewers differ on blinking cells (XBin viewers brighten their
                // backgrounds whatever the header says), so a page with blinking
                // on has none here.
                if (!bright)
                    for (Cell& cell : cells) cell.attr &= 0x7F;
                // A few rows end in blanks on black, which ANSI art leaves out.
                for (int x = width - 9; x < width; ++x) cells[3 * width + x] = Cell{' ', 0x0F};
                for (int x = 0; x < width; ++x) cells[7 * width + x] = Cell{0, 0x07};
                write_file(layout.file, layout.write(page_of(cells, width, bright)));
                // -S: ansilove takes the width and iCE colours from the SAUCE record,
                // except for binary text, whose record it does not read for them.
                const bool binary = std::string(layout.file) == "page.bin";
                const std::string options =
                    binary ? "-c " + std::to_string(width) + (bright ? " -i" : "") : std::string("-S");
                ASSERT_TRUE(ansilove_draw(layout.file, "export.png", options));
                // ANSI art writes the codes an ANSI driver acts on as nearby glyphs.
                if (std::string(layout.file) == "page.ans")
                    for (Cell& cell : cells) cell.ch = export_ansi_art_glyph(cell.ch);
                draw_reference(cells, width, bright, "reference.png");
                EXPECT_EQ(pixel_difference("export.png", "reference.png"), "");
            }
}

namespace {

// What `ansilove -s` says about a file's SAUCE record.
std::string sauce_report(const std::string& file) {
    FILE* pipe = popen(("ansilove -s " + file + " 2>&1").c_str(), "r");
    std::string report;
    char line[256];
    while (pipe && std::fgets(line, sizeof line, pipe)) report += line;
    if (pipe) pclose(pipe);
    return report;
}

}  // namespace

TEST_F(ExportTest, AnsiloveReadsTheSauceRecords) {
    if (!have_ansilove()) GTEST_SKIP() << "no ansilove";
    struct Case {
        int width;
        bool bright;
        const char* file;
        std::string (*write)(const ExportPage&);
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {80,
         true,
         "page.ans",
         export_ansi_art,
         {"Datatype: 1", "Filetype: 1", "Tinfo1: 80", "Tinfo2: 25", "Flags: 0b00000001"}},
        {40, false, "page.ans", export_ansi_art, {"Datatype: 1", "Tinfo1: 40", "Tinfo2: 25"}},
        {40, true, "page.bin", export_binary, {"Datatype: 5", "Filetype: 20", "Flags: 0b00000001"}},
        {80, false, "page.xb", xbin_compressed, {"Datatype: 6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " at " << c.width << " columns");
        const std::vector<Cell> cells = busy_cells(c.width);
        ExportPage page = page_of(cells, c.width, c.bright);
        page.metadata.title = "Sunrise over the bay, a long title cut";
        page.metadata.author = "Ada Lovelace";
        page.metadata.group = "MORVEX";
        page.metadata.comments = {"drawn in one evening"};
        write_file(c.file, c.write(page));
        const std::string report = sauce_report(c.file);
        for (const std::string& line : c.lines)
            EXPECT_NE(report.find(line + "\n"), std::string::npos) << report;
        EXPECT_NE(report.find("Title: Sunrise over the bay, a long title \n"), std::string::npos) << report;
        EXPECT_NE(report.find("Author: Ada Lovelace        \n"), std::string::npos) << report;
        EXPECT_NE(report.find("Group: MORVEX"), std::string::npos) << report;
        EXPECT_NE(report.find("Date: 19930305"), std::string::npos) << report;
        EXPECT_NE(report.find("Comments: drawn in one evening"), std::string::npos) << report;
        EXPECT_EQ(report.find("Flags") != std::string::npos, c.bright) << report;
    }
}

namespace {

// The cell a reader should give back for `cell`: ANSI art writes the codes an ANSI
// driver acts on as nearby glyphs; text layouts may leave out blanks on black.
// UTF-8 gives 00h, FFh and the space the same glyph.
bool same_look(Cell got, Cell want, FileFormat layout) {
    if (layout == format_ansi_art) want.ch = export_ansi_art_glyph(want.ch);
    if (export_blank_on_black(want)) return export_blank_on_black(got);
    if (layout == format_utf8_ansi)
        return cp437_to_unicode(got.ch) == cp437_to_unicode(want.ch) && got.attr == want.attr;
    return got.ch == want.ch && got.attr == want.attr;
}

}  // namespace

TEST_F(ExportTest, MorvexReadsItsExportsBack) {
    const struct {
        const char* name;
        FileFormat layout;
        std::string (*write)(const ExportPage&);
    } cases[] = {
        {"ANSI art", format_ansi_art, export_ansi_art},    {"XBin", format_xbin, xbin_plain},
        {"compressed XBin", format_xbin, xbin_compressed}, {"binary text", format_bin, export_binary},
        {"UTF-8 ANSI", format_utf8_ansi, export_utf8},
    };
    for (const auto& c : cases)
        for (int width : {80, 40})
            for (bool bright : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << ", " << width << " columns, bright " << bright);
                std::vector<Cell> cells = busy_cells(width);
                for (int x = width - 9; x < width; ++x) cells[3 * width + x] = Cell{' ', 0x0F};
                ExportPage page = page_of(cells, width, bright);
                page.metadata.title = "Dawn";
                page.metadata.author = "Ada";
                const std::string text = c.write(page);
                const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()),
                                                     text.size());
                EXPECT_EQ(guess_layout(bytes, width), c.layout);
                static ArtImage image;
                SauceInfo sauce;
                std::string error;
                ASSERT_TRUE(read_art(*find_layout(c.layout), bytes, width, image, sauce, error)) << error;
                EXPECT_EQ(image.kept_rows(), 25);
                int mismatches = 0;
                for (int i = 0; i < width * 25; ++i) {
                    const Cell got = image.at(i / width, i % width);
                    if (!same_look(got, cells[i], c.layout) && ++mismatches <= 3)
                        ADD_FAILURE() << "cell " << i << " reads " << int(got.ch) << "/" << std::hex
                                      << int(got.attr) << ", page has " << std::dec << int(cells[i].ch) << "/"
                                      << std::hex << int(cells[i].attr);
                }
                EXPECT_EQ(mismatches, 0);
                if (c.layout == format_utf8_ansi) continue;  // no record in text for terminals
                EXPECT_EQ(image.ice, bright);
                EXPECT_EQ(sauce.title, "Dawn");
                EXPECT_EQ(sauce.author, "Ada");
            }
}

TEST_F(ExportTest, TheLayoutTableWritesTheExportFormats) {
    std::vector<Cell> cells = busy_cells(80);
    SauceInfo sauce;
    sauce.present = true;
    sauce.title = "Kept";
    sauce.date = "19930305";
    PageImage image;
    image.cells = reinterpret_cast<const uint8_t*>(cells.data());
    image.sauce = &sauce;
    ExportPage page = page_of(cells, 80, false);
    page.metadata.title = "Kept";
    const struct {
        FileFormat layout;
        std::string (*write)(const ExportPage&);
    } cases[] = {{format_utf8_ansi, export_utf8},
                 {format_ansi_art, export_ansi_art},
                 {format_xbin, xbin_compressed},
                 {format_bin, export_binary}};
    for (const auto& c : cases) {
        FileStream* file = file_open("out", "wb");
        ASSERT_TRUE(find_layout(c.layout)->write(file, image));
        ASSERT_EQ(file_close(file), 0);
        EXPECT_TRUE(read_file("out") == c.write(page)) << format_name(c.layout);
    }
    // PNG needs the program's writer, which this test binary does not link.
    export_install_png_writer(nullptr);
    FileStream* file = file_open("out", "wb");
    EXPECT_FALSE(find_layout(format_png)->write(file, image));
    file_discard(file);
}

// A loaded record's letter spacing, aspect ratio and font go back into the text
// layouts' records; the iCE bit is the page's. Only a record of text says them.
TEST_F(ExportTest, TheLoadedRecordsLooksGoBackIntoTheRecord) {
    const struct {
        SauceDataType data_type;
        uint8_t flags;
        const char* font;
        bool bright;
        uint8_t want_flags;
        const char* want_font;
    } cases[] = {
        {SauceDataType::character, 0x13, "IBM VGA", true, 0x13, "IBM VGA"},
        {SauceDataType::character, 0x13, "IBM VGA", false, 0x12, "IBM VGA"},
        {SauceDataType::character, 0x04, "IBM VGA50", true, 0x05, "IBM VGA50"},
        {SauceDataType::binary_text, 0x0A, "Amiga Topaz 2+", false, 0x0A, "Amiga Topaz 2+"},
        {SauceDataType::character, 0xE0, "", false, 0x00, "IBM VGA"},  // no font; unused bits
        {SauceDataType::xbin, 0x1E, "Amiga Topaz 2+", false, 0x00, "IBM VGA"},
    };
    const std::vector<Cell> cells = busy_cells(80);
    for (const auto& c : cases)
        for (auto write : {export_ansi_art, export_binary}) {
            SauceInfo loaded;
            loaded.present = true;
            loaded.data_type = c.data_type;
            loaded.flags = c.flags;
            loaded.font = c.font;
            ExportPage page = page_of(cells, 80, c.bright);
            page.metadata = export_metadata_of(loaded);
            const std::string text = write(page);
            size_t content = 0;
            const SauceInfo sauce =
                sauce_read({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, &content);
            SCOPED_TRACE(testing::Message()
                         << c.font << " flags " << int(c.flags) << " as data type " << int(sauce.data_type));
            EXPECT_EQ(sauce.flags, c.want_flags);
            EXPECT_EQ(sauce.font, c.want_font);
        }
    // XBin's record has no flags or font, but repeats the size.
    SauceInfo loaded;
    loaded.data_type = SauceDataType::character;
    loaded.flags = 0x13;
    loaded.font = "IBM VGA50";
    ExportPage page = page_of(cells, 40, true);
    page.rows = 23;
    page.metadata = export_metadata_of(loaded);
    const std::string text = export_xbin(page);
    size_t content = 0;
    const SauceInfo sauce =
        sauce_read({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, &content);
    EXPECT_EQ(sauce.flags, 0);
    EXPECT_EQ(sauce.font, "");
    EXPECT_EQ(sauce.tinfo[0], 40);
    EXPECT_EQ(sauce.tinfo[1], 23);
}

// A Compressed page with an access code is converted only without one: the editor
// asks for the code before it takes such a page over, and the converter asks nothing.
TEST_F(ExportTest, TheConverterLeavesPagesProtectedByAnAccessCode) {
    for (const bool secured : {false, true}) {
        SCOPED_TRACE(secured);
        static CompressedContent content;
        content = CompressedContent{};
        content.security = secured ? 1 : 0;
        std::memcpy(content.access_code, "secret\r", 7);
        for (int i = 0; i < max_page_cells; ++i) {
            content.cells[2 * i] = 'A';
            content.cells[2 * i + 1] = 0x1E;
        }
        ASSERT_TRUE(write_compressed_file("PAGE.SCN", content));
        ConvertSource source;
        std::string error;
        EXPECT_EQ(export_convert_read("PAGE.SCN", "compressed", nullptr, source, error), !secured) << error;
        if (secured) {
            EXPECT_NE(error.find("access code"), std::string::npos) << error;
        } else {
            EXPECT_EQ(source.cells[0].ch, 'A');
        }
    }
}
