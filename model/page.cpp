// The four page records, in one list.
#include "model/page.hpp"

namespace {
std::array<Page, page_count> records;
}  // namespace

Page& page_record(int page) { return records[static_cast<size_t>(page & 3)]; }

std::span<Page, page_count> document_pages() { return records; }

void page_records_reset() { records = {}; }
