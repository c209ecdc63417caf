// Colours past the 16 in the document: the sparse plane, the writes that set or drop
// them, and the history and image that carry them.
#include <vector>

#include "../model/document_test_support.hpp"
#include "app/main_loop.hpp"
#include "model/history.hpp"

namespace {

constexpr CellColours teal{colour_rgb(0x00, 0x80, 0x80), colour_256(17)};

TEST(ExtendedPlaneTest, KeepsOnlyTheCellsThatHaveColours) {
    ExtendedPlane plane;
    plane.set(5, teal);
    plane.set(70000, CellColours{colour_256(200), colour_none});
    plane.set(9, {});  // nothing to drop
    EXPECT_EQ(plane.count(), 2u);
    EXPECT_EQ(plane.at(5), teal);
    EXPECT_TRUE(plane.at(6).empty());
    EXPECT_TRUE(plane.at(1u << 30).empty()) << "past the last block";
    ExtendedPlane copy = plane;
    EXPECT_TRUE(copy == plane);
    plane.set(5, {});
    EXPECT_EQ(plane.count(), 1u);
    EXPECT_FALSE(copy == plane);
    plane.clear(0, 100000);
    EXPECT_TRUE(plane.empty());
    std::vector<size_t> seen;
    copy.for_each([&](size_t i, CellColours) { seen.push_back(i); });
    EXPECT_EQ(seen, (std::vector<size_t>{5, 70000}));
}

TEST(CellColoursTest, NearestColours) {
    EXPECT_EQ(nearest_vga(0x00AAAA), 3);
    EXPECT_EQ(nearest_vga(0xFFFF50), 14);
    EXPECT_EQ(nearest_vga(0xFFFF50, 8), 7) << "a background without bright backgrounds";
    EXPECT_EQ(nearest_xterm256(0x008080), 30);
    EXPECT_EQ(xterm256_rgb(1), 0xAA0000u) << "xterm's red is the VGA's";
    EXPECT_EQ(xterm256_rgb(231), 0xFFFFFFu);
    EXPECT_EQ(nearest_attribute(teal, 0x87, false), 0x93) << "bit 7 stays; blue nearest to 00005F";
}

class ExtendedColoursTest : public DocumentTest {};

// Which writes keep a cell's extended colours, which drop them and which set them.
TEST_F(ExtendedColoursTest, WritesSetOrDropTheColours) {
    struct Case {
        const char* name;
        void (*write)(int index);
        CellColours want;
    };
    const Case cases[] = {
        {"a character keeps them", [](int i) { document_put_char(i, 'x'); }, teal},
        {"an attribute alone drops them", [](int i) { document_put_attr(i, 0x1F); }, {}},
        {"a cell alone drops them",
         [](int i) {
             document_put_cell(i, Cell{'a', 7});
         },
         {}},
        {"an attribute with colours sets them",
         [](int i) {
             document_put_attr(i, 0x1F, CellColours{colour_256(99), colour_none});
         },
         {colour_256(99), colour_none}},
        {"a page put drops them",
         [](int) { document_put_page(reinterpret_cast<const uint8_t*>(editor.page_cells), 8); },
         {}},
        {"a clear drops them", [](int) { document_clear_page(); }, {}},
    };
    for (const Case& c : cases) {
        document_put_cell(3, Cell{'#', 0x03}, teal);
        c.write(3);
        EXPECT_EQ(document_colours(0, 3), c.want) << c.name;
    }
}

// A document without extended colours has the image it had before there were any; one
// with them captures and restores them, and a resized canvas keeps them at their row
// and column.
TEST_F(ExtendedColoursTest, TheImageCarriesColoursOnlyWhenThereAreSome) {
    EXPECT_EQ(document_image_size(), static_cast<size_t>(document_image::start_size));
    document_set_page_size(0, 100, 40);
    document_put_cell(100 * 30 + 90, Cell{'#', 0x03}, teal);
    PagePalette palette;
    palette.present = true;
    palette.rgb[3] = 0x123456;
    document_set_page_palette(1, palette);
    const std::vector<uint8_t> image = document_image_now();
    const ImageLayout layout = document_image_layout(image.data(), image.size());
    ASSERT_TRUE(layout.valid);
    EXPECT_NE(layout.colour_part, 0u);
    EXPECT_EQ(layout.plane_cells[0], 4000u);

    document_reset();
    document_restore(image.data(), image.size());
    EXPECT_EQ(document_colours(0, 100 * 30 + 90), teal);
    EXPECT_TRUE(document_page_palette(1) == palette);
    EXPECT_TRUE(document_matches(image.data(), image.size()));

    document_set_page_size(0, 95, 31);
    EXPECT_EQ(document_colours(0, 95 * 30 + 90), teal);
    document_set_page_size(0, 80, 25);
    EXPECT_TRUE(document_page_colours(0).empty()) << "the cell was cut off";
}

// Drawing with the pen's extended colours, then undo and redo; a fill, and Restore.
TEST_F(ExtendedColoursTest, PenColoursGoThroughUndoRedoAndRestore) {
    editor.pen_colours = teal;
    keys("Space Right Space");
    const int at = editor.screen_width * 12 + 40;
    EXPECT_EQ(document_colours(0, at), teal);
    EXPECT_EQ(document_colours(0, at + 1), teal);
    keys("Ctrl-Z");
    EXPECT_TRUE(document_page_colours(0).empty());
    keys("Ctrl-Y");
    EXPECT_EQ(document_colours(0, at + 1), teal);

    editor.pen_colours = {};
    keys("*");
    EXPECT_TRUE(document_page_colours(0).empty()) << "a 16-colour fill drops them";
    keys("u");
    EXPECT_EQ(document_colours(0, at + 1), teal) << "Restore brings back the page's colours";
    keys("Ctrl-Z Ctrl-Z");
    EXPECT_EQ(document_page_colours(0).count(), 2u) << "undone to before the fill";
}

// On a page that has colours, each key is compared only where it wrote, the colours
// too: a change of colour alone is undone, and undo and redo give back exactly the
// document each step left.
TEST_F(ExtendedColoursTest, ColourChangesInTheStretchAreUndone) {
    document_set_page_size(0, 80, 300);
    editor.cursor_y = 250;
    editor.pen_colours = teal;
    keys("Space F2 Space");  // F2 between: the next plot is a step of its own
    const CellColours other{colour_rgb(0x008888), colour_256(17)};  // the same nearest 16
    editor.pen_colours = other;
    keys("Space");
    ASSERT_EQ(document_colours(0, 80 * 250 + 40), other);
    keys("Down F6 Right Right F6");
    const std::vector<uint8_t> last = document_image_now();
    keys("Ctrl-Z");
    keys("Ctrl-Z");
    EXPECT_NE(document_colours(0, 80 * 250 + 40), other) << "a change of colour alone is not a quiet one";
    keys("Ctrl-Y Ctrl-Y");
    EXPECT_TRUE(document_image_now() == last);
}

TEST_F(ExtendedColoursTest, AColourFromTheSixteenDropsThePens) {
    editor.pen_colours = teal;
    keys("F3 1 e");  // the hex colour entry
    EXPECT_TRUE(editor.pen_colours.empty());
}

}  // namespace
