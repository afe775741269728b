#pragma once

#include <cstddef>

// The tutorial's page state: the current page, and which controls show. Page 0 has no back
// arrow; the last page shows Start in place of Skip and no forward arrow. Moves past either end
// do nothing and answer false.
class TutorialPager {
 public:
  static constexpr double kDimmedDot = 0.3;

  explicit TutorialPager(std::size_t pageCount) : pageCount_(pageCount) {}

  bool previous();
  bool next();

  std::size_t pageCount() const { return pageCount_; }
  std::size_t tutorialIndex() const { return index_; }
  bool isLastPage() const { return pageCount_ == 0 || index_ + 1 == pageCount_; }
  double prevAlpha() const { return index_ == 0 ? 0.0 : 1.0; }
  double nextAlpha() const { return isLastPage() ? 0.0 : 1.0; }
  bool skipShown() const { return !isLastPage() || !movedForward_; }
  bool startShown() const { return !skipShown(); }
  double dotAlpha(std::size_t dot) const { return dot == index_ ? 1.0 : kDimmedDot; }

 private:
  std::size_t pageCount_;
  std::size_t index_ = 0;
  // On a one-page tutorial the first page is also the last, but Start comes only with a step
  // forward; Skip stays until then.
  bool movedForward_ = false;
};
