// Any bytes as the end of a file with a SAUCE record. The content found before a
// record never reaches past the bytes, and a record that was read writes back to
// one that reads the same.
#include <cstdlib>
#include <vector>

#include "model/sauce.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    size_t content_length = 0;
    const SauceInfo info = sauce_read(bytes, &content_length);
    if (content_length > size) std::abort();
    if (!info.present) return 0;
    if (size - content_length < sauce_record_size) std::abort();
    if (info.comments.size() > sauce_max_comments) std::abort();

    std::vector<uint8_t> again(data, data + content_length);
    sauce_append(info, again);
    size_t again_length = 0;
    const SauceInfo back = sauce_read(again, &again_length);
    if (!back.present || again_length != content_length) std::abort();
    if (back.title != info.title || back.author != info.author || back.group != info.group ||
        back.date != info.date || back.comments != info.comments || back.width() != info.width() ||
        back.height() != info.height() || back.ice() != info.ice())
        std::abort();
    (void)sauce_description(info);
    return 0;
}
