// The exported layout objects: every one of them drives the one handler of the process.

#include <gtest/gtest.h>

#include "CapturingLogSink.h"
#include "IKetrel_inst.h"

namespace {

// Checks the exported create and release functions, and that the objects they hand out all reach
// one handler: a value set through one layout object is read back through the other, and the
// setting object changes the same state. Each test gets two layout objects and one setting object
// from SetUp. The sink is attached before they are created and detached after they are released,
// so their log lines can be asserted and no pointer to sink_ outlives the fixture.
class LayoutFactoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogSink(&sink_);
    ASSERT_TRUE(CreateIKetrelLayoutObject(&first_));
    ASSERT_TRUE(CreateIKetrelLayoutObject(&second_));
    ASSERT_TRUE(CreateIKetrelLayoutSettingObject(&setting_));
  }
  void TearDown() override {
    // gtest runs TearDown even when an assertion ended SetUp early. A pointer that is still null
    // is then refused with false, so these expectations fail as well.
    EXPECT_TRUE(ReleaseIKetrelLayoutObject(first_));
    EXPECT_TRUE(ReleaseIKetrelLayoutObject(second_));
    EXPECT_TRUE(ReleaseIKetrelLayoutSettingObject(setting_));
    SetLogSink(nullptr);
  }

  CapturingLogSink sink_;
  IKETREL_LAYOUT* first_ = nullptr;
  IKETREL_LAYOUT* second_ = nullptr;
  IKETREL_LAYOUT_SETTING* setting_ = nullptr;
};

TEST_F(LayoutFactoryTest, ObjectsShareOneHandler) {
  first_->Initialize(true, 3840, 640, 1920, 1080, 1920, 320, false);
  first_->SetDisplayMode(7);
  EXPECT_EQ(second_->GetDisplayMode(), 7);  // before any frame
  second_->SetDisplayBannerOffset(10);
  EXPECT_EQ(first_->GetDiplayBannerHeight(), 640);

  first_->SetDisplayMode(0);
  second_->DoBufferLayout_ROIPairs();
  int out = 0;
  EXPECT_FALSE(first_->GetDataInt(0, &out));
  EXPECT_TRUE(sink_.Contains("[Layout] Failed to get data. Incorrect display mode(0)\n"));

  setting_->SetEnlargeScaleLimit(0.0f);  // refused, the frame keeps a usable limit
  setting_->SetAnimationUpdateWeight(5.0f);
  const rect tracked[1] = {{1000, 100, 200, 400, 5}};
  first_->SetRects(tracked, 1, nullptr, 0);
  second_->SetRects(nullptr, -1, nullptr, 0);  // clears what the first one set
  first_->SetPinIds(-3, nullptr);
  first_->SetObstacleRects(nullptr, 4);
  second_->DoBufferLayout_ROIPairs();
  // Starts at a value no count can have, so a call that returned true without writing would be
  // noticed.
  int count = -1;
  EXPECT_TRUE(first_->GetROIPairCount(1, &count));
  EXPECT_EQ(count, 1);  // compose mode's banner alone: no person is left
}

TEST_F(LayoutFactoryTest, NullArgumentsAreRefusedBeforeTheHandler) {
  EXPECT_FALSE(first_->SetDefaultLogo(nullptr));
  EXPECT_FALSE(first_->SetPinIcon(nullptr));
  EXPECT_FALSE(first_->SetDisplayBannerDragIcon(nullptr, 40, 40, 6));
  EXPECT_FALSE(first_->SetNameTagBackground(nullptr, 0));
  first_->SetNameTag(3, nullptr, "c", "t");
  EXPECT_FALSE(first_->GetROIPairCount(1, nullptr));
  EXPECT_FALSE(first_->GetSubwindowROIPairs(1, 1, nullptr));
  EXPECT_FALSE(first_->GetDisplayBannerDragIconRect(nullptr, 2));
  EXPECT_TRUE(ReleaseIKetrelLayoutObject(nullptr) == false);
  EXPECT_FALSE(CreateIKetrelLayoutSettingObject(nullptr));
  // The sink holds the lines of the whole test, so this proves that at least one refusal was
  // logged, not which one.
  EXPECT_TRUE(sink_.Contains("parameters are nullptr"));
}

}  // namespace
