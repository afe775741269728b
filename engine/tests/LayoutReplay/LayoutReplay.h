#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "IKETREL_LAYOUT.h"
#include "IKETREL_LAYOUT_SETTING.h"

// One line of a recording (LayoutCallText.h).
struct LayoutCall {
  int line = 0;
  int64_t ms = 0;
  std::string method;
  std::vector<std::string> args;
};

// Reads a recording; false with `error` ("line N: ...") when a line is not a call.
bool ReadLayoutCalls(std::istream& in, std::vector<LayoutCall>& calls, std::string& error);

// Every published list of `layout`, field by field, and the focused id of grid
// picture-in-picture; queries only, so the layout is left as it was.
void WritePublishedLists(IKETREL_LAYOUT& layout, std::ostream& out);

// Replays a recording into a fresh layout handler on a manual clock that is set to each call's
// stamp before the call. Writes the answer of every call that answers, and after each frame
// (layout or edit view) every published list. Paths recorded below the resource folder are
// looked up in `resource_dir`.
class LayoutReplay {
 public:
  explicit LayoutReplay(std::string resource_dir) : resource_dir_(std::move(resource_dir)) {}

  // False with `error` ("line N: ...") at the first call it cannot make; what was written so far
  // stays written.
  bool Run(const std::vector<LayoutCall>& calls, std::ostream& out, std::string& error) const;

  struct Totals {
    int calls = 0;
    int frames = 0;
  };
  const Totals& totals() const { return totals_; }

 private:
  std::string resource_dir_;
  mutable Totals totals_;
};
