// What the pages' files hold, as far as the journal needs it to tell a page that is as
// saved: each page's size, header and a hash of each block of its cells, never the
// cells themselves. The image it is compared with (the history's) is followed pass by
// pass through the runs that changed it, so a look costs what changed since the last,
// not the canvas.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "console/display.hpp"
#include "model/page.hpp"

class SavedPages {
public:
    // Whether the files are known at all; while not, no page differs from its file.
    bool known() const { return known_; }
    void forget() { *this = SavedPages{}; }
    // Every page as `image` holds it, which is also the image that is followed.
    void take_all(const uint8_t* image, size_t size);
    // Every page as `files` holds it; `image` is compared whole at the next look.
    void take_files(const uint8_t* files, size_t files_size);
    // Page 0..3 as `image`, the image followed, holds it (the page was saved).
    void take_page(int page, const uint8_t* image, size_t size);
    // The image followed was changed by `runs` (offset, length, old and new bytes,
    // as the history hands them on) and is now `image`.
    void note_runs(std::span<const uint8_t> runs, const uint8_t* image, size_t size);
    // It changed in a way that no runs describe: every page is compared at the next look.
    void note_replaced();
    // Whether page 0..3 of `image`, the image followed, differs from its file: its
    // size, its header or a cell.
    bool differs(int page, const uint8_t* image, size_t size);

    // The bytes of cells that one hash covers.
    static constexpr size_t block_bytes = 4096;

private:
    // What is compared besides the cells: the page's size, header, the header's length
    // and its security flag, as the image's fixed part holds them.
    static constexpr size_t facts_size = 4 + header_size + 2 + 1;
    using Facts = std::array<uint8_t, facts_size>;
    enum class Block : uint8_t { same, differs, unknown };
    struct Page {
        // As the file holds it; `valid` is false when the image it came from was not one.
        bool valid = false;
        Facts facts{};
        size_t bytes = 0;
        std::vector<uint64_t> hashes;
        // The image followed, as its blocks were last compared: where the page lies in
        // it, and each block against the file's.
        size_t at = 0, live_bytes = 0;
        std::vector<Block> blocks;
        std::vector<uint32_t> unknown;  // the blocks not compared since they changed
        bool all_unknown = true;
        size_t differing = 0;
    };
    static Facts facts_of(int page, const uint8_t* image);
    void take_from(int page, const uint8_t* image, size_t size, bool followed);
    static void mark_unknown(Page& p, size_t first_block, size_t last_block);
    static bool any_block_differs(Page& p, const uint8_t* image);

    std::array<Page, page_count> pages_;
    bool known_ = false;
};

// A 64-bit hash of `size` bytes (the pages' blocks; for this process only).
uint64_t saved_pages_hash(const uint8_t* data, size_t size);
