// What an ANSI art file costs to read: the cells written, erased and moved stay
// within a small multiple of the file's length whatever sequences repeat in it.
// A clear that blanked the whole image would cost thousands of cells a byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/ansi_art.hpp"
#include "files/formats.hpp"

namespace {

// A file of a hundred rows of art followed by `unit` over and over up to `size` bytes.
std::vector<uint8_t> art_then(const std::string& unit, size_t size) {
    std::string art;
    for (int row = 0; row < 100; ++row)
        art += "\x1b[1;3" + std::to_string(row % 8) + "m" + std::string(80, '#');
    while (art.size() < size) art += unit;
    return {art.begin(), art.end()};
}

TEST(AnsiArtCost, MovesAndClearsCostWhatWasDrawn) {
    const char* units[] = {
        "\x1b[2J",
        "X\x1b[2J",
        "\x1b[J",
        "\x1b[1J",
        "\x1b[K",
        "\x1b[H",
        "\x1b[L",
        "\x1b[M",
        "\x1b[S",
        "\x1b[T",
        "\x1b[P",
        "\x1b[@",
        "\x1b[99X",
        "\x1b[99B",
        "X\x1b[S",
        "\x1b[44mX\x1b[L",
        "\x1b[13;1H\x1b[9M",
        "\x1b[u",
    };
    for (const char* unit : units) {
        for (const bool utf8 : {false, true}) {
            SCOPED_TRACE(std::string(unit + 1) + (utf8 ? " in UTF-8" : ""));
            const std::vector<uint8_t> bytes = art_then(unit, 200'000);
            static ArtImage image;
            image = ArtImage{};
            AnsiArtCost cost;
            play_ansi_art(bytes, SauceInfo{}, image, utf8, cost);
            EXPECT_LE(cost.cells_touched, 30 * bytes.size());
        }
    }
}

}  // namespace
