#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LayoutResult.h"
#include "LayoutResultPool.h"

namespace {

PersonInfo Person(const char* name, const char* company = "", const char* title = "") {
  PersonInfo p;
  std::strcpy(p.name, name);
  std::strcpy(p.company, company);
  std::strcpy(p.title, title);
  return p;
}

roi_pair Pair(int src_id, int dst_id, std::uint32_t icons, std::uint32_t edges, int type = -1) {
  roi_pair p;
  p.src_rect = {10.25f, 20.5f, 300.0f, 400.75f, src_id};
  p.dst_rect = {1.5f, 2.0f, 640.0f, 360.0f, dst_id};
  p.scale = 0.625f;
  p.icon_flags = icons;
  p.edge_flags = edges;
  p.type = type;
  return p;
}

}  // namespace

// The application used to rebuild every region from the dictionary the layout step wrote; it
// now reads the frame's records. Both must give the same region, field for field.
TEST(LayoutResultTest, RecordsGiveTheRegionsTheirDictionariesGave) {
  const roi_conversion::TagList tags = {{7, Person("Ada")},
                                        {9, Person("Old name", "Old", "Old")},
                                        {9, Person("Grace", "Navy", "Rear admiral")},  // the later one counts
                                        {11, Person("", "", "")}};
  struct Row {
    LayoutResult::List list;
    roi_pair pair;
    int64_t roi_id, type;
    const char *name, *company, *title;
    std::vector<int64_t> edges;
    bool nametag, inside, outside, pin, ignore, anchor, banner, voice, border;
  };
  const std::uint32_t kTrackedInside = 0x400, kNormalOutside = 0x40, kSpeakingOutside = 0x100;
  const Row rows[] = {
      {LayoutResult::kMain1, Pair(7, 3, kTrackedInside | kIconPin, kEdgeTop | kEdgeRight), 7, 1, "Ada", "Company",
       "Title", {1, 0, 0, 1}, true, true, false, true, false, false, false, false, true},
      {LayoutResult::kMain2, Pair(-1, 9, kNormalOutside | kIconVoiceIndicator, 0), 9, 0, "Grace", "Navy",
       "Rear admiral", {0, 0, 0, 0}, true, false, true, false, false, false, false, true, false},
      {LayoutResult::kMain3, Pair(12, -1, kSpeakingOutside, kEdgeAll), 12, 2, "", "", "", {1, 1, 1, 1}, true, false,
       true, false, false, false, false, false, true},
      {LayoutResult::kMain3, Pair(-1, -1, 0, kEdgeBottom), -1, -1, "", "", "", {0, 1, 0, 0}, false, false, false,
       false, false, false, false, false, true},
      // The small window keeps the engine's type whatever the icon bits say.
      {LayoutResult::kSmall1, Pair(7, 4, kTrackedInside, kEdgeLeft, 5), 7, 5, "Ada", "Company", "Title",
       {0, 0, 1, 0}, true, true, false, false, false, false, false, false, true},
      {LayoutResult::kSmall3, Pair(11, 2, kIconIgnore | kIconAnchorPoint | (1u << 5), 0, 3), 11, 3, "", "Company",
       "Title", {0, 0, 0, 0}, false, false, false, false, true, true, true, false, false},
  };

  LayoutResult result;
  for (const Row& row : rows) result.Add(row.list, row.pair, tags);

  std::size_t seen = 0;
  for (int list = 0; list < LayoutResult::kListCount; ++list) {
    const auto which = static_cast<LayoutResult::List>(list);
    const std::vector<Dictionary> dictionaries = result.dictionaries(which);
    const auto records = result.pairs(which);
    ASSERT_EQ(dictionaries.size(), records.size());
    std::size_t index = 0;
    for (const Row& row : rows) {
      if (row.list != which) continue;
      SCOPED_TRACE("list " + std::to_string(list) + " pair " + std::to_string(index));
      const KetrelRoiPair record = result.roiPair(records[index]);
      // The old path: the pair's dictionary, read back by the application.
      const Dictionary old_dictionary = roi_conversion::Convert(row.pair, list <= LayoutResult::kMain3, tags).dictionary();
      EXPECT_EQ(dictionaries[index], old_dictionary);
      EXPECT_EQ(record, KetrelRoiPair(old_dictionary));
      EXPECT_EQ(record.roi_id(), row.roi_id);
      EXPECT_EQ(record.type(), row.type);
      EXPECT_EQ(record.name(), row.name);
      EXPECT_EQ(record.company(), row.company);
      EXPECT_EQ(record.title(), row.title);
      EXPECT_EQ(record.edge_config(), row.edges);
      EXPECT_EQ(record.src_rect().rect(), (DictRect{10.25, 20.5, 300.0, 400.75}));
      EXPECT_EQ(record.src_rect().rect_id(), row.pair.src_rect.id);
      EXPECT_EQ(record.dst_rect().rect_id(), row.pair.dst_rect.id);
      EXPECT_FLOAT_EQ(record.scale(), 0.625f);
      EXPECT_EQ((std::vector<bool>{record.has_nametag(), record.has_nametag_inside(), record.has_nametag_outside(),
                                   record.has_pin_icon(), record.has_ignore_icon(), record.has_anchor_point(),
                                   record.has_banner_drag_icon(), record.has_voice_indicator_icon(),
                                   record.has_border()}),
                (std::vector<bool>{row.nametag, row.inside, row.outside, row.pin, row.ignore, row.anchor, row.banner,
                                   row.voice, row.border}));
      EXPECT_FALSE(record.isThumbnail());
      ++index;
      ++seen;
    }
  }
  EXPECT_EQ(seen, std::size(rows));
}

// A result is refilled for later frames: nothing of an earlier frame may show through.
TEST(LayoutResultTest, ARefilledResultShowsOnlyItsOwnFrame) {
  LayoutResultPool pool;
  std::shared_ptr<LayoutResult> first = pool.Take();
  first->Add(LayoutResult::kMain1, Pair(7, 1, 0x40, 0), {{7, Person("Bartholomew", "Lighthouse Board", "Keeper")}});
  first->Add(LayoutResult::kSmall3, Pair(8, 1, 0, 0, 3), {});
  LayoutResult* reused = first.get();
  pool.Give(std::move(first));

  std::shared_ptr<LayoutResult> second = pool.Take();
  ASSERT_EQ(second.get(), reused);
  for (int list = 0; list < LayoutResult::kListCount; ++list)
    EXPECT_TRUE(second->pairs(static_cast<LayoutResult::List>(list)).empty());
  second->Add(LayoutResult::kMain1, Pair(7, 1, 0x40, 0), {{7, Person("Bo")}});
  second->Add(LayoutResult::kMain1, Pair(8, 1, 0x40, 0), {});
  const auto records = second->pairs(LayoutResult::kMain1);
  ASSERT_EQ(records.size(), 2u);
  const KetrelRoiPair bo = second->roiPair(records[0]);
  EXPECT_EQ(bo.name(), "Bo");
  EXPECT_EQ(bo.company(), "Company");
  EXPECT_EQ(bo.title(), "Title");
  EXPECT_EQ(second->roiPair(records[1]).name(), "");

  // While one is out, the next frame gets another.
  std::shared_ptr<LayoutResult> third = pool.Take();
  EXPECT_NE(third.get(), second.get());
}
