// Saving and exporting a page with colours past the 16: the layouts that keep only
// the 16 say so once, in a box the user dismisses, and then write what they always
// wrote; the others write the colours without a word. Export's ANSI art asks which
// form only of a page that has such colours.
#include <gtest/gtest.h>

#include "export_test_support.hpp"
#include "files/codec.hpp"
#include "files/screen_files.hpp"

namespace {

class SaveColoursTest : public FileTest {
protected:
    void SetUp() override {
        FileTest::SetUp();
        draw_test_page();
    }
    std::string save_as(const char* name, FileFormat format) {
        page_record(0).file_name = name;
        page_record(0).file_format = format;
        console->keys("Space");  // dismisses a box, if one comes
        run([] { save_page(); });
        console->queue.clear();
        return format == format_compressed ? compressed_cells(read_file(name)) : read_file(name);
    }
    // A Compressed file's cells: its bytes hold noise that differs from save to save.
    static std::string compressed_cells(const std::string& bytes) {
        static CompressedContent content;
        if (!compressed_decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), content))
            return "";
        return std::string(reinterpret_cast<const char*>(content.cells), sizeof content.cells);
    }
    // Colours past the 16 on the cells of the top row, over the attributes they have.
    static void colour_top_row(int colours) {
        for (int x = 0; x < 80; ++x)
            document_put_colours(x, {colour_rgb(0x101010 * (x % colours) + 0x010203), colour_none});
    }
};

constexpr const char* loss_text = "colours past the 16";
constexpr const char* xbin_loss_text = "XBin holds 16";

TEST_F(SaveColoursTest, LayoutsOfThe16SaySoAndWriteAsBefore) {
    const struct {
        const char* name;
        FileFormat format;
        const char* said;  // what the box says of a page in 20 colours past the 16
        bool as_before;    // the file is what the page without them gives
    } cases[] = {
        {"N.SCN", format_normal, loss_text, true},   {"P.SCN", format_compressed, loss_text, true},
        {"A.ANS", format_ansi, loss_text, true},     {"G.SCN", format_guess, loss_text, true},
        {"B.BIN", format_bin, loss_text, true},      {"X.XB", format_xbin, xbin_loss_text, true},
        {"C.TXT", format_character, nullptr, true},  {"T.ANS", format_ansi_art, nullptr, false},
        {"U.ANS", format_utf8_ansi, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        console->frames.clear();
        document_fill_page(Cell{'x', 0x1E});
        draw_test_page();
        const std::string plain = save_as(c.name, c.format);
        EXPECT_FALSE(some_frame_shows(*console, "MORVEX error:"));
        colour_top_row(20);
        console->frames.clear();
        const std::string coloured = save_as(c.name, c.format);
        EXPECT_EQ(some_frame_shows(*console, "MORVEX error:"), c.said != nullptr);
        EXPECT_TRUE(!c.said || some_frame_shows(*console, c.said));
        EXPECT_FALSE(plain.empty());
        EXPECT_EQ(coloured == plain, c.as_before);
        EXPECT_EQ(window_stack.top, -1);
    }
}

// XBin keeps up to 16 colours as a palette of its own, without a word.
TEST_F(SaveColoursTest, XBinSaysNothingOfColoursItKeeps) {
    document_fill_page(Cell{'x', 0x07});
    colour_top_row(4);
    save_as("X.XB", format_xbin);
    EXPECT_FALSE(some_frame_shows(*console, "MORVEX error:"));
}

TEST_F(SaveColoursTest, AnsiArtExportAsksTheFormOnlyOfAPageWithColours) {
    page_record(0).file_name = "ART.SCN";
    const auto exported = [&](const char* keys) {
        console->frames.clear();
        console->keys(keys);
        run_editor();
        const std::string bytes = read_file("ART.ANS");
        std::filesystem::remove("ART.ANS");
        return bytes;
    };
    // Without colours past the 16 the popup asks what it always asked.
    const std::string plain = exported("g a Enter Enter Enter Enter");
    EXPECT_FALSE(some_frame_shows(*console, "(T/2)"));
    EXPECT_NE(plain.find("\x1b[0;"), std::string::npos);
    colour_top_row(3);
    EXPECT_NE(exported("g a 2 Enter Enter Enter Enter").find("\x1b[38;2;1;2;3m"), std::string::npos);
    EXPECT_TRUE(some_frame_shows(*console, "(T/2)"));
    EXPECT_NE(exported("g a t Enter Enter Enter Enter").find("\x1b[1;1;2;3t"), std::string::npos);
    // Escape there writes nothing.
    EXPECT_EQ(exported("g a Esc"), "");
}

}  // namespace
