#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <limits>

#include "RectManagerFixture.h"

TEST_F(RectManagerTest, ThirtyRegionsAreTheLimitAlsoWhileEditingIgnoreAreas) {
  for (int i = 0; i < 29; ++i) AddManual(R(100.0f * i, 100, 10, 10));
  rm.SetTempRect(R(0, 0, 50, 50));
  EXPECT_TRUE(rm.AddManualRect(R(3000, 100, 10, 10)));  // the 30th
  rm.SetTempRect(R(0, 0, 50, 50));
  EXPECT_FALSE(rm.AddManualRect(R(3000, 500, 10, 10)));
  rect band;
  EXPECT_FALSE(rm.GetTempRect(band));  // refused, and the rubber band is gone
  rm.StartIgnoreAreaEditing();
  EXPECT_FALSE(rm.AddManualRect(R(3000, 500, 10, 10)));
  EXPECT_TRUE(rm.GetIgnoreAreas().empty());
  EXPECT_EQ(Regions().size(), 30u);
}

TEST_F(RectManagerTest, SmallRectanglesGrowToTheMinimumSide) {
  const int id = AddManual(R(1000, 400, 10, 10));
  const Extended_Rect region = Regions()[0];
  ExpectRect(region.display_rect, 845, 245, 320, 320);
  ExpectRect(region.track_rect, 845, 245, 320, 320);
  EXPECT_EQ(region.display_rect.id, id);
  EXPECT_EQ(region.source, Extended_Rect::kManual);
  EXPECT_FALSE(region.is_tracked);

  rm.StartIgnoreAreaEditing();
  rm.AddManualRect(R(1000, 400, 10, 10));
  ExpectRect(rm.GetIgnoreAreas().at(0), 980, 380, 50, 50);
}

TEST_F(RectManagerTest, RubberBandIsStoredInSourceCoordinatesUntilAdded) {
  rm.SetBasePositionOffset(100);
  rm.SetTempRect(R(3800, 10, 90, 20));
  rect band;
  ASSERT_TRUE(rm.GetTempRect(band));
  ExpectRect(band, 60, 10, 90, 20);  // (100 + 3800) modulo 3840
  rm.CancelTempRect();
  EXPECT_FALSE(rm.GetTempRect(band));
}

TEST_F(RectManagerTest, LatestManualIdIsHandedOutOnce) {
  const int id = AddManual(R(100, 100, 400, 400));  // takes it
  bool has_new = true;
  int again = 0;
  rm.GetLatestManulRectId(has_new, again);
  EXPECT_FALSE(has_new);
  EXPECT_EQ(again, -1);
  EXPECT_EQ(id, 1001);
}

TEST_F(RectManagerTest, DisplayToSourceConversions) {
  struct Case {
    const char* what;
    bool mirror;
    int offset;
    float display_x;
    float source_x;
  };
  const Case cases[] = {
      {"plain", false, 0, 100, 100},
      {"offset wraps", false, 3740, 200, 100},
      {"mirrored", true, 0, 100, 3420},
      {"mirrored with offset", true, 100, 100, 3520},
  };
  for (const Case& c : cases) {
    RectManager fresh(ids);
    fresh.SetVideoInfo(W, H, true);
    fresh.SetMirror(c.mirror);
    fresh.SetBasePositionOffset(c.offset);
    ASSERT_TRUE(fresh.AddManualRect(R(c.display_x, 100, 320, 320)));
    EXPECT_FLOAT_EQ(fresh.GetRegions().at(0).display_rect.x, c.source_x) << c.what;
  }
}

TEST_F(RectManagerTest, BaseOffsetWrapsOnlyForA360Source) {
  rm.SetBasePositionOffset(-100);
  EXPECT_EQ(rm.BasePositionOffset(), 3740);
  RectManager flat(ids);
  flat.SetVideoInfo(W, H, false);
  flat.SetBasePositionOffset(-100);
  EXPECT_EQ(flat.BasePositionOffset(), 0);
}

TEST_F(RectManagerTest, FindRectAnswersTheNewestRegionAndSeesAcrossTheSeam) {
  const int older = AddManual(R(100, 100, 400, 400));
  const int newer = AddManual(R(300, 100, 400, 400));
  const int seam = AddManual(R(3700, 100, 320, 320));
  bool tracked = true, detected = true;
  int id = 0;
  ASSERT_TRUE(rm.FindRect(350, 200, tracked, detected, id));
  EXPECT_EQ(id, newer);
  EXPECT_FALSE(tracked);
  EXPECT_FALSE(detected);
  ASSERT_TRUE(rm.FindRect(250, 200, tracked, detected, id));
  EXPECT_EQ(id, older);
  ASSERT_TRUE(rm.FindRect(50, 200, tracked, detected, id));
  EXPECT_EQ(id, seam);

  rm.SetMirror(true);  // display x 100 is source x 3740
  ASSERT_TRUE(rm.FindRect(100, 200, tracked, detected, id));
  EXPECT_EQ(id, seam);

  id = 7;
  EXPECT_FALSE(rm.FindRect(1500, 200, tracked, detected, id));
  EXPECT_EQ(id, 7);
}

TEST_F(RectManagerTest, WhileEditingFindRectLooksAtAreasOldestCommittedFirst) {
  AddManual(R(100, 100, 400, 400));
  rm.StartIgnoreAreaEditing();
  rm.AddManualRect(R(150, 150, 100, 100));
  rm.EndIgnoreAreaEditing(true);
  const int committed = rm.GetIgnoreAreas()[0].id;
  rm.StartIgnoreAreaEditing();
  rm.AddManualRect(R(150, 150, 100, 100));
  bool tracked = true, detected = true;
  int id = 0;
  ASSERT_TRUE(rm.FindRect(200, 200, tracked, detected, id));
  EXPECT_EQ(id, committed);
  EXPECT_FALSE(rm.FindRect(450, 450, tracked, detected, id));  // the region does not count
}

TEST_F(RectManagerTest, DraggedRegionFollowsLiveAndOnlyOneDragRuns) {
  const int a = AddManual(R(100, 100, 400, 400));
  const int b = AddManual(R(1000, 100, 400, 400));
  ASSERT_TRUE(rm.StartTransformRect(a));
  EXPECT_FALSE(rm.StartTransformRect(b));
  int dragged = 0;
  ASSERT_TRUE(rm.GetTransformRectId(dragged));
  EXPECT_EQ(dragged, a);

  rm.SetTransformingRect(200, 150, 500, 300);
  int x, y, w, h;
  rm.GetTransformingRect(x, y, w, h);
  EXPECT_EQ((std::vector<int>{x, y, w, h}), (std::vector<int>{200, 140, 500, 320}));
  rm.ValidateTrackedRect();  // applied on the next frame, before the drag ends
  ExpectRect(Regions()[0].display_rect, 200, 140, 500, 320);
  ExpectRect(Regions()[0].track_rect, 200, 140, 500, 320);
  EXPECT_EQ(Regions()[0].track_rect.id, a);

  rm.SetTransformingRect(250, 150, 500, 300);
  rm.EndTransformRect();
  EXPECT_FALSE(rm.GetTransformRectId(dragged));
  EXPECT_FLOAT_EQ(Regions()[0].display_rect.x, 250);
  EXPECT_TRUE(rm.StartTransformRect(b));
}

TEST_F(RectManagerTest, DraggedRectangleConvertsBothWaysUnderMirrorAndOffset) {
  rm.SetMirror(true);
  rm.SetBasePositionOffset(100);
  const int a = AddManual(R(500, 100, 400, 400));
  ASSERT_TRUE(rm.StartTransformRect(a));
  rm.SetTransformingRect(3700, 100, 400, 400);  // past the right edge of the display
  int x, y, w, h;
  rm.GetTransformingRect(x, y, w, h);
  EXPECT_EQ(x, 3700);
  rm.EndTransformRect();
  EXPECT_FLOAT_EQ(Regions()[0].display_rect.x, 3680);  // 100 - (400 + 3700) + 3840, wrapped
}

TEST_F(RectManagerTest, DraggingAnIgnoreAreaWhileEditing) {
  rm.StartIgnoreAreaEditing();
  rm.AddManualRect(R(1000, 100, 100, 100));
  const int area = rm.GetIgnoreAreas()[0].id;
  EXPECT_FALSE(rm.StartTransformRect(4242));
  ASSERT_TRUE(rm.StartTransformRect(area));
  rm.SetTransformingRect(1200, 100, 10, 10);
  rm.EndTransformRect();
  ExpectRect(rm.GetIgnoreAreas()[0], 1180, 80, 50, 50);
}

TEST_F(RectManagerTest, NewIdsSkipThoseStillInUseAfterTheCounterWraps) {
  RegionIdCounter near_wrap(65533);
  RectManager fresh(near_wrap);
  fresh.SetVideoInfo(W, H, true);
  std::vector<int> got;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(fresh.AddManualRect(R(500.0f * i, 100, 400, 400)));
    bool has_new = false;
    int id = 0;
    fresh.GetLatestManulRectId(has_new, id);
    got.push_back(id);
  }
  EXPECT_EQ(got, (std::vector<int>{-2, 1, 2}));  // -1 and 0 skipped
  for (int i = 0; i < 65533; ++i) near_wrap.Next();  // around once more: 1 and 2 are live
  ASSERT_TRUE(fresh.AddManualRect(R(2000, 100, 400, 400)));
  bool has_new = false;
  int id = 0;
  fresh.GetLatestManulRectId(has_new, id);
  EXPECT_EQ(id, 3);
  EXPECT_TRUE(fresh.IsIdInUse(-2));
  EXPECT_FALSE(fresh.IsIdInUse(4));
}

TEST_F(RectManagerTest, PersonTagsFollowTheirRegions) {
  const int a = AddManual(R(100, 100, 400, 400));
  const int b = AddManual(R(1000, 100, 400, 400));
  PersonInfo ada;
  ada.person_id = 5;
  std::strcpy(ada.name, "Ada");
  EXPECT_FALSE(rm.SetPersonInfoByPersonid(&ada, 5));  // nobody shows person 5 yet
  EXPECT_FALSE(rm.SetPersonInfoByPersonid(nullptr, -1));
  EXPECT_TRUE(rm.SetPersonInfoByRectid(&ada, a));
  EXPECT_TRUE(rm.SetPersonInfoByRectid(&ada, b));  // a's copy becomes "Unknown"

  std::vector<std::pair<int, PersonInfo>> tags;
  rm.GetAllTagPairs(tags);
  ASSERT_EQ(tags.size(), 2u);
  EXPECT_EQ(tags[0].first, a);
  EXPECT_STREQ(tags[0].second.name, "Unknown");
  EXPECT_EQ(tags[0].second.person_id, -1);
  EXPECT_STREQ(tags[1].second.name, "Ada");

  std::strcpy(ada.title, "Countess");
  EXPECT_TRUE(rm.SetPersonInfoByPersonid(&ada, 5));
  rm.SetPersonHidden(5, true);
  EXPECT_TRUE(Regions()[1].person_info.is_hidden);
  EXPECT_STREQ(Regions()[1].person_info.title, "Countess");
  rm.DeletePerson(5);
  EXPECT_EQ(Regions()[1].person_info.person_id, -1);
  EXPECT_STREQ(Regions()[1].person_info.name, "");
}

TEST_F(RectManagerTest, PersonTextWithoutATerminatorIsCutAndTerminated) {
  AddManual(R(100, 100, 400, 400));
  PersonInfo noisy;
  noisy.person_id = -1;
  std::memset(noisy.company, 'x', sizeof(noisy.company));
  ASSERT_TRUE(rm.SetPersonInfoByPersonid(&noisy, -1));
  EXPECT_EQ(std::strlen(Regions()[0].person_info.company), 1023u);
}

TEST_F(RectManagerTest, AKeptTagListIsRewrittenToTheFreshOneByteForByte) {
  const int a = AddManual(R(100, 100, 400, 400));
  const int b = AddManual(R(1000, 100, 400, 400));
  AddManual(R(2000, 100, 400, 400));
  const auto person = [](int id, const char* name, const char* company) {
    PersonInfo p;
    p.person_id = id;
    std::snprintf(p.name, sizeof(p.name), "%s", name);
    std::snprintf(p.company, sizeof(p.company), "%s", company);
    return p;
  };
  const std::string unterminated(sizeof(PersonInfo::title), 'x');
  // Texts that grow, shrink, vanish and run to the field's end, then a region that goes.
  const std::function<void()> steps[] = {
      [] {},
      [&] {
        const PersonInfo p = person(7, "Bartholomew Featherstonehaugh", "Northern Lighthouse Board");
        rm.SetPersonInfoByRectid(&p, a);
      },
      [&] {
        PersonInfo p = person(7, "Bo", "");
        std::memcpy(p.title, unterminated.data(), sizeof(p.title));
        rm.SetPersonInfoByRectid(&p, a);
      },
      [&] {
        const PersonInfo p = person(8, "Maximiliana Ottoline", "Orbital Ironworks and Sons");
        rm.SetPersonInfoByRectid(&p, b);
      },
      [&] {
        const PersonInfo p = person(8, "Max", "");
        rm.SetPersonInfoByPersonid(&p, 8);
        rm.DeletePerson(7);
      },
      [&] {
        rm.RemoveRect(false, a);
        rm.ValidateTrackedRect();
      },
  };
  std::vector<std::pair<int, PersonInfo>> kept;
  for (std::size_t step = 0; step < std::size(steps); ++step) {
    steps[step]();
    rm.CopyAllTagPairs(kept);
    std::vector<std::pair<int, PersonInfo>> fresh;
    rm.GetAllTagPairs(fresh);
    ASSERT_EQ(kept.size(), fresh.size()) << "step " << step;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      const PersonInfo& k = kept[i].second;
      const PersonInfo& f = fresh[i].second;
      EXPECT_EQ(kept[i].first, fresh[i].first) << "step " << step;
      EXPECT_EQ(std::tie(k.person_id, k.thumbnail_face_id, k.timestamp, k.is_hidden),
                std::tie(f.person_id, f.thumbnail_face_id, f.timestamp, f.is_hidden));
      EXPECT_EQ(std::memcmp(k.name, f.name, sizeof(k.name)), 0) << "step " << step << " region " << i;
      EXPECT_EQ(std::memcmp(k.company, f.company, sizeof(k.company)), 0) << "step " << step << " region " << i;
      EXPECT_EQ(std::memcmp(k.title, f.title, sizeof(k.title)), 0) << "step " << step << " region " << i;
    }
  }
  EXPECT_EQ(kept.size(), 2u);
}

TEST(RectManagerSetupTest, RefusesSizesThatAreNotPositiveAndSurvivesUseWithoutOne) {
  RegionIdCounter ids;
  RectManager rm(ids);
  EXPECT_FALSE(rm.SetVideoInfo(0, 1080, true));
  EXPECT_FALSE(rm.SetVideoInfo(3840, -1, true));
  // Nothing divides by the missing width.
  rm.SetBasePositionOffset(-100);
  EXPECT_TRUE(rm.AddManualRect(rect{10, 10, 10, 10, -1}));
  bool tracked, detected;
  int id;
  rm.FindRect(10, 10, tracked, detected, id);
  rm.SetDetectedRects({rect{3000, 10, 100, 100, 1}});
  EXPECT_FALSE(rm.GetRegions().empty());
}

TEST_F(RectManagerTest, ExtremeInputsNeitherCrashNorOverflow) {
  constexpr int kBig = std::numeric_limits<int>::max();
  constexpr int kSmall = std::numeric_limits<int>::min();
  constexpr float kHuge = std::numeric_limits<float>::max();
  for (bool mirror : {false, true}) {
    rm.SetMirror(mirror);
    rm.SetBasePositionOffset(kSmall);
    rm.AddManualRect(R(kHuge, -kHuge, kHuge, 1));
    rm.AddManualRect(R(-kHuge, 0, -5, -5));
    rm.SetTempRect(R(kHuge, 0, kHuge, kHuge));
    bool tracked, detected;
    int id;
    rm.FindRect(kBig, kSmall, tracked, detected, id);
    rm.FindRect(kSmall, kBig, tracked, detected, id);
    if (rm.StartTransformRect(Ids().at(0))) {
      rm.SetTransformingRect(kBig, kBig, kBig, kBig);
      int x, y, w, h;
      rm.GetTransformingRect(x, y, w, h);
      rm.SetTransformingRect(kSmall, kSmall, kSmall, kSmall);
      rm.GetTransformingRect(x, y, w, h);
      rm.EndTransformRect();
    }
    rm.SetDetectedRects({R(kHuge, kHuge, kHuge, kHuge, 1), R(std::nanf(""), 0, 10, 10, 2)});
    rm.SetTrackedRects({R(-kHuge, kHuge, 1, 1, Ids().at(0))});
  }
  for (const Extended_Rect& region : Regions()) EXPECT_LE(region.display_rect.width, static_cast<float>(W));
}
