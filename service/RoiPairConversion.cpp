/*
 * Turns one engine region pair into the record the application reads, in two steps. Record first
 * reads the pair into plain values and settles its type and region id; ToRoiPair then expands the
 * flag bits and copies in the texts. Convert joins both and looks up the person by the id that
 * Record settled, so the lookup has to come after it. The functions keep no state between calls.
 */
#include "RoiPairConversion.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "PersonRecordConversion.h"

namespace roi_conversion {

namespace {

// Each style mask pairs one bit of kOutsideTagBits with one of kInsideTagBits: 0x240 is 0x40
// outside and 0x200 inside. The three together cover the same bits as those two masks, so a pair
// has a name tag exactly when its style is not -1. Keep the five in step.
constexpr std::uint32_t kNormalTagBits = 0x240;
constexpr std::uint32_t kTrackedTagBits = 0x480;
constexpr std::uint32_t kSpeakingTagBits = 0x900;
constexpr std::uint32_t kOutsideTagBits = 0x1C0;
constexpr std::uint32_t kInsideTagBits = 0xE00;

KetrelRect ToRecord(const rect& r) {
  KetrelRect record;
  record.set_rect_id(r.id);
  record.set_rect({static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                   static_cast<double>(r.height)});
  return record;
}

// The result points into `field` or at the fallback, so a fallback must live as long as the
// result; the callers pass literals.
std::string_view TextOr(const char (&field)[kKetrelTextSize], std::string_view fallback) {
  const std::string_view text = person_records::FieldText(field);
  return text.empty() ? fallback : text;
}

}  // namespace

// The order of the tests decides mixed flags: 0x980 has a tracked and a speaking bit and gives 1.
int NameTagStyle(std::uint32_t icon_flags) {
  if (icon_flags & kNormalTagBits) return 0;
  if (icon_flags & kTrackedTagBits) return 1;
  if (icon_flags & kSpeakingTagBits) return 2;
  return -1;
}

NameTagText TagText(const PersonInfo& person) {
  return {TextOr(person.name, ""), TextOr(person.company, "Company"), TextOr(person.title, "Title")};
}

// The pointer refers into `tags` and is good only while the list is unchanged.
const PersonInfo* FindTag(const TagList& tags, int roi_id) {
  for (auto entry = tags.rbegin(); entry != tags.rend(); ++entry)
    if (entry->first == roi_id) return &entry->second;
  return nullptr;
}

RoiPairRecord Record(const roi_pair& pair, bool main_picture) {
  RoiPairRecord record;
  record.src_rect = pair.src_rect;
  record.dst_rect = pair.dst_rect;
  record.scale = pair.scale;
  record.type = main_picture ? NameTagStyle(pair.icon_flags) : pair.type;
  record.is_dashed_line = pair.is_dashed_line;
  record.edge_flags = pair.edge_flags;
  record.icon_flags = pair.icon_flags;
  record.roi_id = pair.src_rect.id != -1 ? pair.src_rect.id : pair.dst_rect.id;
  return record;
}

KetrelRoiPair ToRoiPair(const RoiPairRecord& pair, const NameTagText* tag) {
  KetrelRoiPair record;
  record.set_type(pair.type);
  record.set_src_rect(ToRecord(pair.src_rect));
  record.set_dst_rect(ToRecord(pair.dst_rect));
  record.set_scale(pair.scale);
  record.set_is_dashed_line(pair.is_dashed_line);
  const std::uint32_t edges = pair.edge_flags;
  // The order is top, bottom, left, right: top and right set gives {1, 0, 0, 1}.
  record.set_edge_config({(edges & kEdgeTop) ? 1 : 0, (edges & kEdgeBottom) ? 1 : 0, (edges & kEdgeLeft) ? 1 : 0,
                          (edges & kEdgeRight) ? 1 : 0});
  record.set_roi_id(pair.roi_id);
  // Without a tag the three texts keep the defaults of a fresh record, not "Company" and "Title".
  if (tag != nullptr) {
    record.set_name(std::string(tag->name));
    record.set_company(std::string(tag->company));
    record.set_title(std::string(tag->title));
  }
  const std::uint32_t icons = pair.icon_flags;
  record.set_has_border((edges & kEdgeAll) != 0);
  record.set_has_pin_icon((icons & kIconPin) != 0);
  record.set_has_voice_indicator_icon((icons & kIconVoiceIndicator) != 0);
  record.set_has_anchor_point((icons & kIconAnchorPoint) != 0);
  record.set_has_banner_drag_icon((icons & kIconBannerDrag) != 0);
  record.set_has_ignore_icon((icons & kIconIgnore) != 0);
  record.set_has_nametag((icons & (kOutsideTagBits | kInsideTagBits)) != 0);
  record.set_has_nametag_inside((icons & kInsideTagBits) != 0);
  record.set_has_nametag_outside((icons & kOutsideTagBits) != 0);
  return record;
}

KetrelRoiPair Convert(const roi_pair& pair, bool main_picture, const TagList& tags) {
  const RoiPairRecord record = Record(pair, main_picture);
  const PersonInfo* person = FindTag(tags, record.roi_id);
  const NameTagText text = person != nullptr ? TagText(*person) : NameTagText{};
  return ToRoiPair(record, person != nullptr ? &text : nullptr);
}

rect CornersToRect(int x1, int y1, int x2, int y2, int bottom_bound) {
  // Both corners are cut before the height is taken: y 10 to 500 with bound 300 gives 290, and two
  // corners below the bound give height 0.
  if (bottom_bound != 0) {
    y1 = std::min(y1, bottom_bound);
    y2 = std::min(y2, bottom_bound);
  }
  rect r;
  r.x = static_cast<float>(std::min(x1, x2));
  r.y = static_cast<float>(std::min(y1, y2));
  // Widened first, as the difference of two ints can overflow an int.
  r.width = static_cast<float>(std::abs(static_cast<long long>(x2) - x1));
  r.height = static_cast<float>(std::abs(static_cast<long long>(y2) - y1));
  r.id = -1;
  return r;
}

}  // namespace roi_conversion
