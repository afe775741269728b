// One caller's frame sequence through the exported layout object: rects, pins, voice and a
// manual choice in, the compose and edit-view pair lists out.

#include <gtest/gtest.h>

#include <vector>

#include "IKetrel_inst.h"

namespace {

std::vector<roi_pair> Pairs(IKETREL_LAYOUT* layout, int type, bool edit) {
  int count = -1;
  EXPECT_TRUE(edit ? layout->GetSubwindowROIPairCount(type, &count) : layout->GetROIPairCount(type, &count));
  std::vector<roi_pair> pairs(static_cast<size_t>(count));
  if (count > 0) {
    EXPECT_TRUE(edit ? layout->GetSubwindowROIPairs(type, count, pairs.data())
                     : layout->GetROIPairs(type, count, pairs.data()));
  }
  return pairs;
}

TEST(ComposeInterfaceTest, CallerFrameSequence) {
  IKETREL_LAYOUT* layout = nullptr;
  ASSERT_TRUE(CreateIKetrelLayoutObject(&layout));
  layout->Initialize(true, 3840, 640, 1920, 1080, 1920, 320, false);
  layout->SetDisplayMode(0);
  layout->EnableBeamforming(true);

  const rect tracked[] = {{1880, 100, 80, 300, 1}, {3000, 100, 150, 300, 2}};
  const rect untracked[] = {{500, 100, 120, 300, 3}};
  const int pins[] = {2};
  for (int frame = 0; frame < 3; ++frame) {
    layout->SetRects(tracked, 2, untracked, 1);
    layout->SetPinIds(1, pins);
    layout->SetManualRect(3);
    layout->SetVADAndDOA(true, 360);  // one full turn: straight ahead, person 1
    layout->DoBufferLayout_ROIPairs();
    layout->SetSrcToSubwindow_ROIPairs(3840, 640, 1920, 320);
  }
  const auto display = Pairs(layout, 1, false);
  ASSERT_EQ(display.size(), 4u);  // banner, pinned 2, then 3 and 1 from the base position on
  EXPECT_EQ(display[1].tag_id, 2);
  EXPECT_EQ(display[1].icon_flags, kIconPin);
  EXPECT_EQ(display[2].tag_id, 3);
  EXPECT_EQ(display[3].tag_id, 1);
  EXPECT_EQ(display[3].edge_flags, kEdgeAll);  // the speaker's cell is framed
  EXPECT_EQ(display[2].edge_flags, 0u);

  const auto edit = Pairs(layout, 3, true);
  ASSERT_EQ(edit.size(), 3u);
  EXPECT_EQ(edit[0].type, 0);
  EXPECT_EQ(edit[1].type, 2);  // the speaker
  EXPECT_EQ(edit[2].icon_flags, kIconPin);
  EXPECT_EQ(Pairs(layout, 1, true).size(), 1u);

  layout->SetRects(nullptr, 0, nullptr, 0);
  layout->DoBufferLayout_ROIPairs();
  EXPECT_EQ(Pairs(layout, 1, false).size(), 1u);
  EXPECT_TRUE(ReleaseIKetrelLayoutObject(layout));
}

}  // namespace
