/*
 * Maps the sparse rect type numbers onto dense colour table indexes. Types 3 to 9 have no slot,
 * and the -1 they yield must not index the table.
 */
#include "LayoutHandler/LayoutSettings.h"

int RectColorSlotOf(Ketrel_RectType type) {
  switch (type) {
    case 0: return static_cast<int>(RectColorSlot::kNormal);
    case 1: return static_cast<int>(RectColorSlot::kTracked);
    case 2: return static_cast<int>(RectColorSlot::kSpeaking);
    case 10: return static_cast<int>(RectColorSlot::kBanner);
    case 11: return static_cast<int>(RectColorSlot::kFocus);
    case 12: return static_cast<int>(RectColorSlot::kPip);
    case 13: return static_cast<int>(RectColorSlot::kIgnore);
    default: return -1;
  }
}
