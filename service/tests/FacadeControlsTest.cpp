/*
 * Drives the facade against a fake engine that logs the calls it gets, and checks what reaches the
 * engine, what observers hear and what the getters answer. Many settings show up in the layout
 * calls of the next frame, so tests change a setting, clear the log, run Frame() and then compare
 * the lines of that one frame. Tests that need another size or folder build their own facade from
 * Dependencies, calling initManager before setup. The conversion and text tests call their
 * functions directly, without a facade.
 */
#include <gtest/gtest.h>

#include "FacadeFixture.h"
#include "PersonRecordConversion.h"
#include "RoiPairConversion.h"

#include <cmath>
#include <cstring>

using FacadeSetupTest = FacadeFixture;

TEST_F(FacadeSetupTest, SizesFixedRectanglesAndIdsFollowTheSource) {
  IKetrelServiceManage::Dependencies deps;
  deps.main_queue = &main, deps.clock = &clock, deps.engine = &engine, deps.ids = &ids;
  deps.system_log = [](const std::string&) {};
  RegionIdCounter fresh{0};
  // Replaces the fixture's counter with one starting at 0, so the ids below are predictable: the
  // focus rectangle draws 1 and the picture-in-picture one 2. The counter is declared before the
  // facade and so outlives it.
  deps.ids = &fresh;
  IKetrelServiceManage wide(std::move(deps));
  wide.initManager();
  wide.setup(3840, 1080, 1280, 720, 1280, 361, 3840, 1080, false, nullptr);
  const rect focus = wide.focusManualRect();
  // A quarter of the width and half the height, centred: 3840 / 4 = 960 and (3840 - 960) / 2 =
  // 1440 across, 1080 / 2 = 540 and (1080 - 540) / 2 = 270 down.
  EXPECT_EQ((std::vector<float>{focus.x, focus.y, focus.width, focus.height}),
            (std::vector<float>{1440, 270, 960, 540}));
  EXPECT_EQ(focus.id, 1);
  EXPECT_EQ(wide.pipManualRect().id, 2);
  const auto sizes = wide.sizes();
  // The odd height 361 passed to setup is rounded up to an even one.
  EXPECT_EQ(sizes.sub_video_height, 362);
  EXPECT_TRUE(sizes.enable_relayout);
  EXPECT_EQ(sizes.buffer_size, 3840u * 1080 * 3 / 2);
  // A 180-degree source with a 16:9 output loads the banner icon; the fake answers its rect in
  // edit-view pixels, which the facade turns into panorama pixels.
  const rect icon = wide.moveIconRect();
  // The fake's width of 30 edit-view pixels scales by 3840 / 1280 = 3, to 90.
  EXPECT_FLOAT_EQ(icon.width, 30.0f * 3840 / 1280);
}

TEST_F(FacadeSetupTest, SetupWiresTheEngineInOrderWithAbsoluteIconPaths) {
  const auto lines = engine.log.Lines();
  // Gives the position of a line's first occurrence. A line that was not logged gives
  // lines.size(), which is what the presence checks below compare against.
  auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  EXPECT_LT(at("detector.SetKetrelDetectorMode network"), at("detector.Initialize model=2 threshold=0.600000"));
  EXPECT_LT(at("detector.Initialize model=2 threshold=0.600000"), at("detector.SetFrameManager"));
  EXPECT_NE(at("corr.Initialize type=2"), static_cast<long>(lines.size()));
  EXPECT_NE(at("flow.Initialize type=1"), static_cast<long>(lines.size()));
  EXPECT_NE(at("layout.SetPinIcon /opt/corvalle/resources/icon-pin@2x.png"), static_cast<long>(lines.size()));
  EXPECT_NE(at("layout.SetIgnoreIcon /opt/corvalle/resources/icon_ignore_tag.png"), static_cast<long>(lines.size()));
}

// Each case sets an output size, asks for another and runs one frame. A refused size must leave
// both the engine and the delivered pairs as they were.
TEST_F(FacadeSetupTest, RelayoutRuleAndResetBounds) {
  struct Case {
    int out_w, out_h;
    double reset_w, reset_h;
    bool reinitialised;
    int main_pairs;  // of list 1 after the reset frame
  };
  const Case cases[] = {
      {1280, 720, 1920, 1080, true, 1},   // 16:9 to 16:9
      {1280, 720, 1024, 768, true, 0},    // to 4:3: the main picture is no longer laid out
      {1024, 768, 1280, 720, true, 1},    // and back
      {1280, 720, 1280, 720, false, 1},   // same size
      {1280, 720, 0, 720, false, 1},      // refused sizes keep the output in force
      {1280, 720, -1280, 720, false, 1},
      {1280, 720, 100000, 720, false, 1},
      {1280, 720, 1281, 720, false, 1},
      {1280, 720, std::nan(""), 720, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h) + " -> " + std::to_string(c.reset_w));
    Make(c.out_w, c.out_h);
    engine.layout->pairs[1] = {roi_pair{}};
    facade->reset(c.reset_w, c.reset_h);
    // Cleared after reset, so the ReInitialize counted below is one made while the frame runs, not
    // inside reset itself.
    engine.log.Clear();
    Frame();
    EXPECT_EQ(engine.log.With("layout.ReInitialize").size(), c.reinitialised ? 1u : 0u);
    EXPECT_EQ(static_cast<int>(last_main1.size()), c.main_pairs);
  }
}

using FacadeLayoutTest = FacadeFixture;

// The sum of direction and offset is folded into the range above -180 up to and including 180: 350
// + 20 = 370 becomes 10, 200 becomes -160, and -180 becomes 180.
TEST_F(FacadeLayoutTest, VoiceAngleReachesTheEngineWithinHalfATurn) {
  struct Case {
    int direction, offset, expected;
  };
  // The last case differs from a one-sided fold, which would hand the engine -200.
  const Case cases[] = {{350, 20, 10}, {200, 0, -160}, {180, 0, 180}, {90, -100, -10}, {0, -200, 160}, {-180, 0, 180}};
  facade->EnableBeamforming(true);
  for (const Case& c : cases) {
    facade->setAngle(c.direction, 1);
    facade->SetVoiceAngleOffset(c.offset);
    engine.log.Clear();
    Frame();
    // Comparing the whole vector also proves that the angle is sent exactly once per frame.
    EXPECT_EQ(engine.log.With("layout.SetVADAndDOA"), (std::vector<std::string>{"layout.SetVADAndDOA " +
                                                                                std::to_string(c.expected)}))
        << c.direction << " + " << c.offset;
  }
}

TEST_F(FacadeLayoutTest, RubberBandAndFixedRectRouting) {
  // Focus mode with the manual pattern: the fixed rect only, even while drawing.
  facade->setDisplayMode(11);
  // The rubber band is set once and stays in force through the mode changes below, so each step
  // shows where the same rectangle goes.
  facade->SetTempRect(0, 0, 20, 20);
  engine.log.Clear();
  Frame();
  EXPECT_EQ(engine.log.With("layout.SetFixedRect"), (std::vector<std::string>{"layout.SetFixedRect 1"}));
  EXPECT_EQ(engine.log.With("layout.SetRects"), (std::vector<std::string>{"layout.SetRects 0 0"}));
  // Grid picture-in-picture: its fixed rect and the rubber band as an untracked region.
  facade->setDisplayMode(13);
  engine.log.Clear();
  Frame();
  EXPECT_EQ(engine.log.With("layout.SetFixedRect"), (std::vector<std::string>{"layout.SetFixedRect 7"}));
  EXPECT_EQ(engine.log.With("layout.SetRects"), (std::vector<std::string>{"layout.SetRects 0 1"}));
  // While ignore areas are edited the rubber band is an obstacle.
  facade->StartIgnoreAreaEditing();
  engine.log.Clear();
  Frame();
  EXPECT_EQ(engine.log.With("layout.SetRects"), (std::vector<std::string>{"layout.SetRects 0 0"}));
  EXPECT_EQ(engine.log.With("layout.SetObstacleRects"), (std::vector<std::string>{"layout.SetObstacleRects 1"}));
}

// The main lists have different lengths, as do the small-window ones, so the five counts in the
// "layout" line reveal a swap within either group. The small-window lists sit at engine keys 11
// and 13.
TEST_F(FacadeLayoutTest, FiveArraysInOrderAndTheSmallWindowOnlyWhenAsked) {
  engine.layout->pairs[1] = {roi_pair{}};
  engine.layout->pairs[2] = {roi_pair{}, roi_pair{}};
  engine.layout->pairs[3] = {roi_pair{}, roi_pair{}, roi_pair{}};
  engine.layout->pairs[11] = {roi_pair{}};
  engine.layout->pairs[13] = {roi_pair{}, roi_pair{}};
  // The engine already has small-window pairs for this frame; the two zeros come from the window
  // not being enabled yet.
  Frame();
  facade->enableSmallVideoWindow(true);
  Frame();
  EXPECT_EQ(deliveries,
            (std::vector<std::string>{"layout 1 2 3 0 0", "complete", "layout 1 2 3 1 2", "complete"}));
}

// Compares two ways to the same frame: the records pushed to an observer and the dictionaries the
// pair queries write. Both must agree in all five lists while a region's person changes from frame
// to frame.
TEST_F(FacadeLayoutTest, DeliveredRegionsAreThoseThePairQueriesWriteAsDictionaries) {
  RectManager& regions = *facade->rectManager();
  ASSERT_TRUE(regions.AddManualRect(rect{4, 2, 20, 20, -1}));
  ASSERT_TRUE(regions.AddManualRect(rect{30, 2, 20, 20, -1}));
  const auto shown = regions.GetRegions();
  ASSERT_EQ(shown.size(), 2u);
  roi_pair a, b;
  a.src_rect = {4, 2, 20, 20, shown[0].id()};
  // 0x400 is a tracked tag bit, so `a` gets style 1 in the main lists.
  a.icon_flags = 0x400 | kIconPin;
  a.edge_flags = kEdgeAll;
  // With no source id the region id must come from the destination rectangle, which the check on
  // roi_id() below confirms.
  b.src_rect.id = -1;
  b.dst_rect = {0, 0, 640, 360, shown[1].id()};
  b.icon_flags = 0x40;
  // Tells the two type rules apart: in the small window `b` keeps the engine's 3, while in a main
  // list its icon bit 0x40 would give style 0.
  b.type = 3;
  engine.layout->pairs[1] = {a, b};
  engine.layout->pairs[3] = {b};
  engine.layout->pairs[11] = {a, b};
  engine.layout->pairs[13] = {b};
  facade->enableSmallVideoWindow(true);
  // One slot per list, indexed by the List value; each frame overwrites all of them.
  std::vector<std::vector<KetrelRoiPair>> heard(LayoutResult::kListCount);
  facade->addLayoutObservable([&](const LayoutResult& r) {
    for (int list = 0; list < LayoutResult::kListCount; ++list)
      heard[list] = r.roiPairs(static_cast<LayoutResult::List>(list));
  });
  PersonInfo person;
  person.person_id = 5;
  // A name that grows, one that shrinks, then a region that loses its person.
  for (const char* name : {"Ada", "Ada Lovelace of Ockham", "Al", ""}) {
    SCOPED_TRACE(name);
    std::strcpy(person.name, name);
    // The empty name stands for removal: the person is deleted by the id 5 set above instead of
    // being stored with a blank name.
    if (name[0] != '\0') ASSERT_TRUE(regions.SetPersonInfoByRectid(&person, shown[0].id()));
    else regions.DeletePerson(5);
    Frame();
    const struct {
      int type;
      bool small;
      LayoutResult::List list;
    } lists[] = {{1, false, LayoutResult::kMain1}, {2, false, LayoutResult::kMain2},
                 {3, false, LayoutResult::kMain3}, {1, true, LayoutResult::kSmall1},
                 {3, true, LayoutResult::kSmall3}};
    for (const auto& l : lists) {
      // Starts at a value that is not a count, so a query that writes nothing cannot look like a
      // filled list.
      int count = -11;
      IKetrelServiceManage::LayoutArrays written;
      if (l.small ? facade->GetSubwindowROIPairCount(l.type, &count) : facade->GetROIPairCount(l.type, &count)) {
        // An empty list is not queried further; `written` stays empty and has to match an empty
        // delivered list, as for main list 2.
        if (count > 0) {
          ASSERT_TRUE(l.small ? facade->GetSubwindowROIPairs(l.type, count, written)
                              : facade->GetROIPairs(l.type, count, written));
        }
      }
      ASSERT_EQ(heard[l.list].size(), written.size()) << l.list;
      // The dictionary is read back into a record, so the comparison covers the fields that record
      // compares rather than the text of the dictionary.
      for (std::size_t i = 0; i < written.size(); ++i) EXPECT_EQ(heard[l.list][i], KetrelRoiPair(written[i])) << l.list;
    }
    ASSERT_EQ(heard[LayoutResult::kMain1].size(), 2u);
    // After the shrink to "Al" nothing of the longer name may remain, and after the deletion the
    // name must be blank.
    EXPECT_EQ(heard[LayoutResult::kMain1][0].name(), name);
    EXPECT_EQ(heard[LayoutResult::kMain1][0].company(), "Company");  // every region has a tag, blank or not
    EXPECT_EQ(heard[LayoutResult::kSmall1][0].name(), name);
    EXPECT_EQ(heard[LayoutResult::kSmall1][1].roi_id(), shown[1].id());
    EXPECT_EQ(heard[LayoutResult::kSmall3][0].type(), 3);
  }
}

// Runs one pair through both conversions: as a main-picture pair with a tag, then as a
// small-window pair without one.
TEST(RoiPairConversionTest, IdsTypesTagsAndFlags) {
  roi_pair pair;
  pair.src_rect.id = -1;
  // The fifth number is the id. The source has none, so 7 becomes the region id and finds the tag
  // listed under 7.
  pair.dst_rect = {1, 2, 3, 4, 7};
  pair.icon_flags = 0x400 | kIconPin;
  pair.edge_flags = kEdgeTop | kEdgeRight;
  pair.type = 5;
  PersonInfo person;
  std::strcpy(person.name, "Ada");
  roi_conversion::TagList tags = {{7, person}};

  const KetrelRoiPair main = roi_conversion::Convert(pair, true, tags);
  EXPECT_EQ(main.roi_id(), 7);
  EXPECT_EQ(main.type(), 1);  // tracked name-tag style
  EXPECT_TRUE(main.has_nametag());
  EXPECT_TRUE(main.has_nametag_inside());
  EXPECT_FALSE(main.has_nametag_outside());
  EXPECT_TRUE(main.has_pin_icon());
  EXPECT_TRUE(main.has_border());
  EXPECT_EQ(main.edge_config(), (std::vector<int64_t>{1, 0, 0, 1}));
  EXPECT_EQ(main.name(), "Ada");
  EXPECT_EQ(main.company(), "Company");
  EXPECT_EQ(main.title(), "Title");
  EXPECT_EQ(main.dst_rect().rect(), (DictRect{1, 2, 3, 4}));

  const KetrelRoiPair small = roi_conversion::Convert(pair, false, {});
  EXPECT_EQ(small.type(), 5);
  // With no tag the name must equal that of an untouched record, whatever that default is.
  EXPECT_EQ(small.name(), KetrelRoiPair().name());

  const struct {
    uint32_t bits;
    int style;
  } styles[] = {{0, -1}, {0x40, 0}, {0x200, 0}, {0x80, 1}, {0x100, 2}, {0x900 | 0x80, 1}, {0x240 | 0x100, 0}};
  for (const auto& s : styles) EXPECT_EQ(roi_conversion::NameTagStyle(s.bits), s.style) << s.bits;
}

TEST(RoiPairConversionTest, CornersToRect) {
  // The first corner lies to the right of the second, so x has to come from the smaller value, 40,
  // and the width from the distance, 60.
  const rect r = roi_conversion::CornersToRect(100, 80, 40, 200, 0);
  EXPECT_EQ((std::vector<float>{r.x, r.y, r.width, r.height}), (std::vector<float>{40, 80, 60, 120}));
  EXPECT_EQ(r.id, -1);
  const rect cut = roi_conversion::CornersToRect(0, 10, 5, 500, 300);
  EXPECT_EQ(cut.height, 290);
}

using FacadeControlsTest = FacadeFixture;

TEST_F(FacadeControlsTest, DisplayModesFitPatternsAndMasks) {
  const std::pair<int64_t, int> modes[] = {{10, 0}, {11, 1}, {12, 3}, {13, 7}, {14, 5},
                                           {15, 9}, {16, 2}, {17, 6}, {18, 8}};
  for (const auto& [id, engine_mode] : modes) {
    facade->setDisplayMode(id);
    EXPECT_EQ(engine.layout->mode, engine_mode) << id;
  }
  // Ids outside 10 to 18 fall back to engine mode 8, the one 18 also maps to, yet currentMode
  // still answers with the id as given.
  for (int64_t other : {19, 9, 90}) {
    facade->setDisplayMode(other);
    EXPECT_EQ(engine.layout->mode, 8);
    EXPECT_EQ(facade->currentMode(), other);
  }
  // 12 and 11 have patterns of their own; the other values tried here, 13 and 0, both give pattern
  // 1.
  const std::pair<int64_t, int> fits[] = {{12, 3}, {11, 2}, {13, 1}, {0, 1}};
  for (const auto& [fit, pattern] : fits) {
    facade->setFitMode(fit);
    EXPECT_EQ(engine.layout->pattern, pattern);
    EXPECT_EQ(facade->focusModePolicy(), pattern);
  }
  facade->enableDrawRect(false);
  // Hiding the rectangles clears bits 0 to 2 and 10 to 13 (0x3C07). The ignore-area switch below
  // clears bit 13 alone (0x2000), so the two overlap in that bit.
  EXPECT_EQ(engine.layout->visible_mask, 0xFFFFC3F8u);
  facade->enableDrawRect(true);
  EXPECT_EQ(engine.layout->visible_mask, 0xFFFFFFFFu);
  facade->DrawIgnoreRect(false);
  EXPECT_EQ(engine.layout->visible_mask, 0xFFFFDFFFu);
  facade->enableDrawRect(false);
  facade->StartIgnoreAreaEditing();
  // Editing brings bit 13 back although both switches are off; bits 0 to 2 and 10 to 12 stay
  // cleared.
  EXPECT_EQ(engine.layout->visible_mask, 0xFFFFE3F8u);
  facade->EndIgnoreAreaEditing(true);
  // Once editing ends, bit 13 is cleared again, as DrawIgnoreRect(false) asked, while the other
  // rectangle bits are back on despite the earlier enableDrawRect(false).
  EXPECT_EQ(engine.layout->visible_mask, 0xFFFFDFFFu);

  int count = 42;
  EXPECT_FALSE(facade->GetROIPairCount(0, &count));
  EXPECT_FALSE(facade->GetROIPairCount(4, &count));
  EXPECT_FALSE(facade->GetSubwindowROIPairCount(2, &count));
  // A refused list type must leave the caller's variable untouched.
  EXPECT_EQ(count, 42);
  EXPECT_FALSE(facade->IsRectFocusedInPIPMode(1));
}

TEST_F(FacadeControlsTest, TuningValuesAndStoredChoices) {
  engine.log.Clear();
  // Only 2 may reach the engine; 0 and 4 are dropped without a call.
  for (int64_t size : {0, 4, 2}) facade->SetPIPSmallWindowSize(size);
  EXPECT_EQ(engine.log.With("layout.SetPIPSmallWindowSize"), (std::vector<std::string>{"layout.SetPIPSmallWindowSize 2"}));
  for (int64_t type : {5, -1}) {
    // Starting from 0 shows that an unsupported type selects 1, rather than keeping the type in
    // force.
    facade->SetTrackerType(0);
    facade->SetTrackerType(type);
    EXPECT_EQ(facade->trackerType(), 1);
  }
  facade->EnableAccumulateDetection(true);
  EXPECT_TRUE(facade->GetAccumulateDetectionStatus());
  facade->SetDetectModelType(1);
  // Unlike the tracker type, a refused model type keeps the earlier choice, 1. The console line is
  // still written.
  facade->SetDetectModelType(3);
  EXPECT_EQ(facade->detectModelType(), 1);
  EXPECT_EQ(console.With("[backdoor]").back(), "[backdoor] SetDetectModelType 3");
  facade->SetMinRectSideLength(150);
  EXPECT_EQ(engine.log.With("detector.SetMinRectSideLength"), (std::vector<std::string>{"detector.SetMinRectSideLength 150"}));

  engine.log.Clear();
  // An empty path changes nothing and makes no engine call. Of the two below, the absolute path
  // goes through as it is and the relative one is joined to the resource folder.
  facade->replacePinIconPath("");
  EXPECT_EQ(facade->pinIconPath(), "icon-pin@2x.png");
  EXPECT_TRUE(engine.log.With("layout.SetPinIcon").empty());
  facade->replacePinIconPath("/abs/pin.png");
  EXPECT_EQ(engine.log.With("layout.SetPinIcon"), (std::vector<std::string>{"layout.SetPinIcon /abs/pin.png"}));
  facade->replaceNormalTagPath("tag.png");
  EXPECT_EQ(engine.log.With("layout.SetNameTagBackground").back(), "layout.SetNameTagBackground /opt/corvalle/resources/tag.png");
  EXPECT_EQ(system_log.With("replaceNormalTagPath"),
            (std::vector<std::string>{"replaceNormalTagPath:tag.png", "replaceNormalTagPath 1"}));
}

TEST_F(FacadeControlsTest, FocusRectangleSetAndGet) {
  // Set up at 3840 x 640, 180-degree, as the main window would use it.
  IKetrelServiceManage::Dependencies deps;
  deps.main_queue = &main, deps.clock = &clock, deps.engine = &engine, deps.ids = &ids;
  deps.system_log = [](const std::string&) {};
  deps.console = [](const std::string&) {};
  facade = std::make_unique<IKetrelServiceManage>(std::move(deps));
  facade->initManager();
  facade->setup(3840, 640, 1280, 720, 1280, 214, 3840, 640, true, nullptr);
  const rect before = facade->focusManualRect();
  facade->setDisplayMode(10);
  // Sent in mode 10 first, to show that the same call that works in mode 11 has no effect here.
  facade->SetFocusModeManualRect(3800, 10, 100, 81);
  EXPECT_EQ(facade->focusManualRect().x, before.x);  // compose mode: nothing changes

  facade->setDisplayMode(11);
  facade->SetFocusModeManualRect(3800, 10, 100, 81);
  const rect r = facade->focusManualRect();
  // The right edge would be 3800 + 100 = 3900, past the width of 3840, so x moves back to 3740.
  // The odd height 81 grows to 82 and the top goes from 10 to 9, which keeps the bottom edge at
  // 91.
  EXPECT_EQ((std::vector<float>{r.x, r.y, r.width, r.height}), (std::vector<float>{3740, 9, 100, 82}));
  EXPECT_EQ(r.id, before.id);

  facade->setMirror(true);
  facade->SetFocusModeManualRect(100, 0, 200, 200);
  // With the mirror on, the getter has to undo what the setter did, so the caller reads back its
  // own 100 and 200.
  int x = -1, y = -1, w = -1, h = -1;
  facade->GetFocusModeManualRect(&x, &y, &w, &h);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(w, 200);
}

TEST_F(FacadeControlsTest, ContentOffsetWrapsForAPanoramaOnly) {
  facade->setContentOffset(-10);
  // A negative offset wraps into the width, and the region manager must receive the same wrapped
  // value.
  EXPECT_EQ(facade->offset(), kW - 10);
  EXPECT_EQ(facade->rectManager()->BasePositionOffset(), kW - 10);
  // Makes the current offset the base for the next one: kW - 10 + 20 wraps round to 10, where
  // without it the result would be 20.
  facade->setDatumPoint();
  facade->setContentOffset(20);
  EXPECT_EQ(facade->offset(), (kW - 10 + 20) % kW);

  Make(1280, 720, false);
  facade->setContentOffset(-10);
  EXPECT_EQ(facade->offset(), 0);
}

using FacadePersonTest = FacadeFixture;

// With no person to find, the record keeps its -1 ids, paths and lists come back empty, and
// failures are told on the console.
TEST_F(FacadePersonTest, ClosedStoreAnswersNothing) {
  KetrelPersonInfo person;
  facade->getPersonInfo(3, person);
  EXPECT_EQ(person.person_id(), -1);
  EXPECT_EQ(person.thumbnail_face_id(), -1);
  EXPECT_FALSE(facade->getPersonInfoByPersonID(3));
  EXPECT_EQ(facade->GetFaceImgPathByPersonID(3), "");
  EXPECT_EQ(console.With("GetFaceImgPathByFaceID").back(), "GetFaceImgPathByFaceID person_id: 3 invalid");
  facade->updatePersonInfo(3, person);
  EXPECT_EQ(console.With("UpdatePersonInfo").back(), "UpdatePersonInfo for person id 3 failed, id not found.");
  std::vector<KetrelPersonInfo> all;
  facade->getAllPersonInfosContent(all);
  EXPECT_TRUE(all.empty());
  std::vector<KetrelFaceInfo> faces;
  // 65537 is 0x10001 and would turn into 1 if the id were cut to 16 bits on its way.
  facade->GetAllFaceInfosContentByPerson(faces, 65537);
  EXPECT_EQ(engine.recognizer->lookups.back(), 65537);  // ids go to the engine whole
}

TEST_F(FacadePersonTest, UpdateKeepsEmptyFieldsAndCutsLongNames) {
  engine.recognizer->has_person = true;
  engine.recognizer->person.person_id = 4;
  engine.recognizer->person.thumbnail_face_id = -1;
  std::strcpy(engine.recognizer->person.company, "Stored Co");
  KetrelPersonInfo update;
  // Longer than a stored field: 1023 characters remain, with room for the terminating zero. The
  // company is left unset in the update and so must not erase the stored one.
  update.set_name(std::string(2000, 'n'));
  update.set_title("Chief");
  facade->updatePersonInfo(4, update);
  EXPECT_EQ(std::strlen(engine.recognizer->person.name), 1023u);
  EXPECT_STREQ(engine.recognizer->person.company, "Stored Co");
  EXPECT_STREQ(engine.recognizer->person.title, "Chief");

  EXPECT_TRUE(facade->getPersonInfoByPersonID(4));
  // The second read of the same person must not list id 4 twice.
  EXPECT_TRUE(facade->getPersonInfoByPersonID(4));
  EXPECT_EQ(facade->allPersonIds(), (std::vector<int>{4}));
  EXPECT_EQ(facade->GetRecgnizedPersonTitle(), "Chief");
  engine.log.Clear();
  // The thumbnail id is -1, so the answer is empty before the engine is asked for a face.
  EXPECT_EQ(facade->GetFaceImgPathByPersonID(4), "");  // no thumbnail: no face lookup
  EXPECT_TRUE(engine.log.With("recognizer.GetFaceInfo").empty());
}

TEST(PersonRecordsTest, TextIsCutOnACharacterBoundary) {
  char field[kKetrelTextSize];
  // With the two bytes added below the text is 1024 bytes long. Cutting at 1023 would leave half a
  // character, so the cut falls back to 1022.
  std::string text(1022, 'a');
  text += "\xC3\xA9";  // a two-byte character across the 1023-byte limit
  person_records::CopyText(field, text);
  EXPECT_EQ(std::strlen(field), 1022u);
}

// Passes no icon folder in the dependencies, so the paths have to come from DefaultResourceFolder.
TEST_F(FacadeSetupTest, IconsComeFromAnAbsoluteFolderByDefault) {
  IKetrelServiceManage::Dependencies deps;
  deps.main_queue = &main, deps.clock = &clock, deps.engine = &engine, deps.ids = &ids;
  deps.system_log = [](const std::string&) {};
  engine.log.Clear();
  IKetrelServiceManage plain(std::move(deps));
  plain.initManager();
  plain.setup(kW, kH, 1280, 720, 32, 16, kW, kH, true, nullptr);
  // The log was cleared before this facade was built, so the single load found here is its own.
  const auto loads = engine.log.With("layout.SetPinIcon ");
  ASSERT_EQ(loads.size(), 1u);
  const std::filesystem::path pin = loads[0].substr(std::string("layout.SetPinIcon ").size());
  EXPECT_TRUE(pin.is_absolute()) << pin;
  EXPECT_EQ(pin.filename(), "icon-pin@2x.png");
  EXPECT_EQ(pin.parent_path(), IKetrelServiceManage::DefaultResourceFolder());
}
