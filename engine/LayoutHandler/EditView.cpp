// Edit view: the small window over the whole panorama with borders and icons.
// Not built yet: the edit view adds no pairs.

#include "LayoutHandler/BufferLayoutHandler.h"

void BufferLayoutHandler::SetSrcToSubwindow_ROIPairs(int src_w, int src_h, int edit_w, int edit_h) {
  SetSrcToSubwindow(nullptr, src_w, src_h, nullptr, edit_w, edit_h, false);
}
void BufferLayoutHandler::SetSrcToSubwindow(const uint8_t*, int, int, uint8_t*, int, int, bool) {}
