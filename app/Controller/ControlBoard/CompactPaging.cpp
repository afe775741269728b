/*
 * Does the page arithmetic for a flat list of display ids, with pages counted from 0.
 */
#include "Controller/ControlBoard/CompactPaging.h"

#include <algorithm>

#include "Controller/ControlBoard/DisplayModeCatalog.h"

namespace CompactPaging {

std::vector<int> withPlaceholders(std::vector<int> ids, int perPage) {
  if (perPage <= 0) return ids;
  const std::size_t extra = ids.size() % static_cast<std::size_t>(perPage);
  ids.insert(ids.end(), extra, DisplayId::placeholder);
  return ids;
}

int maxPage(std::size_t entries, int perPage) {
  if (perPage <= 0) return 0;
  return static_cast<int>((entries + 1) / static_cast<std::size_t>(perPage));
}

int pageOf(const std::vector<int>& entries, int id, int perPage) {
  if (perPage <= 0) return 0;
  const auto found = std::find(entries.rbegin(), entries.rend(), id);
  // Searching from the back finds the last occurrence: id 5 in {5, 7, 5} has index 2, which is
  // page 1 at two per page. A missing id gives page 0.
  const std::size_t index = found == entries.rend() ? 0 : static_cast<std::size_t>(entries.rend() - found - 1);
  return static_cast<int>(index / static_cast<std::size_t>(perPage));
}

Range pageRange(std::size_t entries, int page, int perPage) {
  if (perPage <= 0 || page < 0) return {};
  // Seven entries at four per page give {4, 7} for page 1; a page past the end gives an empty
  // range.
  const std::size_t first = std::min(entries, static_cast<std::size_t>(page) * static_cast<std::size_t>(perPage));
  const std::size_t last = std::min(entries, first + static_cast<std::size_t>(perPage));
  return {first, last};
}

}  // namespace CompactPaging
