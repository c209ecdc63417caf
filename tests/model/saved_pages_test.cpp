#include "model/saved_pages.hpp"

#include <cstring>
#include <vector>

#include "document_test_support.hpp"

namespace {

using Image = std::vector<uint8_t>;

class SavedPagesTest : public DocumentTest {};

// A run of one byte at `offset`, from what `image` holds there to `value`, which it
// then holds.
Image set_byte(Image& image, size_t offset, uint8_t value) {
    Image run(8);
    const auto o = static_cast<uint32_t>(offset), length = uint32_t{1};
    std::memcpy(run.data(), &o, 4);
    std::memcpy(run.data() + 4, &length, 4);
    run.push_back(image[offset]);
    run.push_back(value);
    image[offset] = value;
    return run;
}

// A look stops at the first block that differs. A block it did not reach still
// counts once the block that it stopped at is put back, whichever of two changed in
// one pass is put back first.
TEST_F(SavedPagesTest, BlocksALookDidNotReachStillCount) {
    document_set_page_size(0, 80, 700);
    Image files;
    document_capture(files);
    const size_t cells = document_image_layout(files.data(), files.size()).pages[0];
    const size_t near = cells + 1, far = cells + 600 * 160 + 1;  // attributes of rows 0 and 600
    for (const bool near_first : {true, false}) {
        SCOPED_TRACE(near_first ? "the first row put back first" : "row 600 put back first");
        SavedPages saved;
        Image image = files;
        saved.take_all(image.data(), image.size());
        Image runs = set_byte(image, near, 0x1E);
        const Image second = set_byte(image, far, 0x1E);
        runs.insert(runs.end(), second.begin(), second.end());
        saved.note_runs(runs, image.data(), image.size());
        EXPECT_TRUE(saved.differs(0, image.data(), image.size()));
        const size_t first = near_first ? near : far, last = near_first ? far : near;
        saved.note_runs(set_byte(image, first, files[first]), image.data(), image.size());
        EXPECT_TRUE(saved.differs(0, image.data(), image.size()));
        saved.note_runs(set_byte(image, last, files[last]), image.data(), image.size());
        EXPECT_FALSE(saved.differs(0, image.data(), image.size()));
    }
}

}  // namespace
