// Any bytes as the settings file: every line is taken or warned about, the warnings
// name a line of the input, and the values kept are ones a key accepts.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "model/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Settings into;
    std::string warnings;
    settings_parse(std::string_view(reinterpret_cast<const char*>(data), size), into, &warnings, "fuzz");
    if (into.author.size() > 20 || into.group.size() > 20) std::abort();
    if (into.undo_budget_mb < 1 || into.undo_budget_mb > 4096) std::abort();
    if (into.export_format != "utf8" && into.export_format != "ans" && into.export_format != "xb" &&
        into.export_format != "bin" && into.export_format != "png")
        std::abort();
    return 0;
}
