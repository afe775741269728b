/*
 * Steps the page index within its bounds, recording the direction of successful moves only.
 */
#include "Controller/TutorialPager.h"

bool TutorialPager::previous() {
  if (index_ == 0) return false;
  --index_;
  movedForward_ = false;
  return true;
}

bool TutorialPager::next() {
  if (isLastPage()) return false;
  ++index_;
  movedForward_ = true;
  return true;
}
