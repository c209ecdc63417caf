// The last paste the editor got, as the terminal sent its bytes.
#include "app/pasted_text.hpp"

#include <utility>

namespace {
std::string kept;
}  // namespace

void keep_pasted_bytes(std::string_view bytes) { kept.assign(bytes); }

std::string take_pasted_bytes() { return std::exchange(kept, std::string()); }
