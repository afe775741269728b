#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "KetrelRoiPair.h"
#include "LayoutResult.h"

// One frame's layout as the vision service hands it to the camera manager, written from the
// region records the manager is to hand on: the main picture's records in its first list, the
// small window's in the first small list. The record fields the engine carries come back as
// given (a main-picture record's type is its name-tag style, -1 to 2; a record's source-rectangle
// id is its region id; a name becomes the region's name tag).
inline LayoutResult LaidOutFrame(const std::vector<KetrelRoiPair>& output, const std::vector<KetrelRoiPair>& small) {
  roi_conversion::TagList tags;
  const auto engineRect = [](const KetrelRect& from) {
    const DictRect& r = from.rect();
    return rect{static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.width),
                static_cast<float>(r.height), static_cast<int32_t>(from.rect_id())};
  };
  const auto enginePair = [&](const KetrelRoiPair& record, bool mainPicture) {
    roi_pair pair;
    pair.src_rect = engineRect(record.src_rect());
    pair.dst_rect = engineRect(record.dst_rect());
    pair.scale = record.scale();
    pair.is_dashed_line = record.is_dashed_line();
    const auto& edges = record.edge_config();
    const std::uint32_t bits[] = {kEdgeTop, kEdgeBottom, kEdgeLeft, kEdgeRight};
    for (std::size_t i = 0; i < edges.size() && i < 4; ++i) {
      if (edges[i] != 0) pair.edge_flags |= bits[i];
    }
    if (record.has_pin_icon()) pair.icon_flags |= kIconPin;
    if (record.has_voice_indicator_icon()) pair.icon_flags |= kIconVoiceIndicator;
    if (record.has_anchor_point()) pair.icon_flags |= kIconAnchorPoint;
    if (record.has_banner_drag_icon()) pair.icon_flags |= kIconBannerDrag;
    if (record.has_ignore_icon()) pair.icon_flags |= kIconIgnore;
    const std::uint32_t shift =
        record.has_nametag_inside() ? kIconNameTagInsideShift : kIconNameTagOutsideShift;
    if (mainPicture) {
      if (record.type() >= 0 && record.type() <= 2) pair.icon_flags |= 1u << (shift + record.type());
    } else {
      pair.type = static_cast<int32_t>(record.type());
      if (record.has_nametag()) pair.icon_flags |= 1u << shift;
    }
    if (!record.name().empty()) {
      PersonInfo person;
      std::strncpy(person.name, record.name().c_str(), sizeof(person.name) - 1);
      tags.emplace_back(static_cast<int>(record.roi_id()), person);
    }
    return pair;
  };
  std::vector<roi_pair> outputPairs, smallPairs;
  for (const auto& record : output) outputPairs.push_back(enginePair(record, true));
  for (const auto& record : small) smallPairs.push_back(enginePair(record, false));
  LayoutResult result;
  for (const auto& pair : outputPairs) result.Add(LayoutResult::kMain1, pair, tags);
  for (const auto& pair : smallPairs) result.Add(LayoutResult::kSmall1, pair, tags);
  return result;
}
