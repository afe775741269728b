#pragma once

#include <cstddef>
#include <vector>

// The compact board's pages over its list of buttons: the button ids followed by placeholder
// entries (-1), `perPage` buttons a page. Counted on the buttons themselves, so the combined
// speaker button (one button for two modes) shifts neither the pages nor the page of a mode.
namespace CompactPaging {

// The ids with (count mod perPage) placeholders appended, as the board lays them out.
std::vector<int> withPlaceholders(std::vector<int> ids, int perPage);
// The number of pages of a list that already holds its placeholders.
int maxPage(std::size_t entries, int perPage);
// The page holding the last entry equal to `id`; page 0 when none is.
int pageOf(const std::vector<int>& entries, int id, int perPage);
// Indices [first, last) of the entries on `page`, cut to the list.
struct Range {
  std::size_t first = 0, last = 0;
};
Range pageRange(std::size_t entries, int page, int perPage);

}  // namespace CompactPaging
