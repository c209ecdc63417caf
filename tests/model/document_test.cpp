/*
 * Plants known cells and line codes, runs one document call, then checks that glyphs, attributes
 * and codes still agree after single-cell writes and a whole-page swap.
 */
#include "model/document.hpp"

#include "../support.hpp"

namespace {

class DocumentTest : public MorvexTest {};

// Each write leaves the cell and its line code as the glyph it ends with shows.
TEST_F(DocumentTest, WritesKeepTheLineCodeInStep) {
    // The write member is a plain function pointer, so the lambdas in the table cannot capture.
    struct Case {
        const char* name;
        void (*write)(int index);
        Cell want;
        uint8_t want_code;
    };
    const Case cases[] = {
        {"box glyph", [](int i) { document_put_char(i, 0xB3); }, {0xB3, 0x1E}, 36},
        {"letter over a box glyph", [](int i) { document_put_char(i, 'a'); }, {'a', 0x1E}, 0},
        {"attribute keeps the code", [](int i) { document_put_attr(i, 0x4F); }, {0xC4, 0x4F}, 4},
        {"cell",
         [](int i) {
             document_put_cell(i, Cell{0xC5, 0x07});
         },
         {0xC5, 0x07},
         40},
        {"chosen code", [](int i) { document_put_char_with_code(i, 0xC4, 1); }, {0xC4, 0x1E}, 1},
    };
    for (const Case& c : cases) {
        // Each case restarts from code 4, so a stale code shows: writing 'a' must turn it into 0.
        fixture_cell(7) = Cell{0xC4, 0x1E};
        line_draw_map[7] = 4;
        c.write(7);
        EXPECT_EQ(page_cell(7).ch, c.want.ch) << c.name;
        EXPECT_EQ(page_cell(7).attr, c.want.attr) << c.name;
        EXPECT_EQ(line_draw_map[7], c.want_code) << c.name;
    }
}

TEST_F(DocumentTest, SwapExchangesTheSlotAndRederivesCodes) {
    uint8_t other[4000];
    clear_page_buffer(other);
    // A cell is two bytes, glyph first, so cell 1999 starts at byte 3998 of 4000.
    other[2 * 1999] = 0xBA;  // the last cell of an 80-column page
    fixture_cell(0) = Cell{0xB3, 0x07};
    line_draw_map[0] = 36;
    document_swap_page(other, 4000);
    EXPECT_EQ(page_cell(1999).ch, 0xBA);
    EXPECT_EQ(line_draw_map[1999], 72);
    // The old code 36 must leave with its glyph.
    EXPECT_EQ(line_draw_map[0], 0);
    EXPECT_EQ(other[0], 0xB3);
}

}  // namespace
