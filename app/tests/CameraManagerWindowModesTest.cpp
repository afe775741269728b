// The camera manager as the window modes and the launch screen see it, over the real manager on
// the simulated camera.
#include "Binding/CameraManagerWindowModes.h"
#include "CameraFixture.h"

using namespace std::chrono_literals;

namespace {

class CameraManagerWindowModesTest : public CameraFixture {};

TEST_F(CameraManagerWindowModesTest, ConnectsAndHandsTheWindowsOutputSizeToThePipeline) {
  PlugCamera();
  Make();
  std::pair<int, int> asked{1280, 720};
  CameraManagerWindowModes view(*manager, *usb, *main, [&] { return asked; });
  EXPECT_FALSE(view.isConnected());
  view.connectCamera();
  Advance(2100ms);
  ASSERT_TRUE(view.isConnected());
  EXPECT_EQ(view.cameraFormat().width, manager->cameraFormat().width);
  EXPECT_EQ(view.cameraFormat().height, manager->cameraFormat().height);

  // The size the window draws at reaches the vision service before the next frame.
  Service()->ClearCalls();
  asked = {1920, 1080};
  view.setResolutionChange(true);
  capture.deliver(Frame(4992, 1248, 3));
  EXPECT_THAT(Service()->Calls(), testing::IsSupersetOf({"reset(1920,1080)", "frame(4992x1248#3)"}));
  view.setResolutionChange(false);
  EXPECT_EQ(manager->outputResolution().width, 1920) << "false asks for nothing";

  // The frame rates follow the manager's, in the window's type.
  manager->FPS->setValue(std::int64_t{1} << 40);
  manager->ketrelFPS->setValue(29);
  RunAll();
  EXPECT_EQ(view.FPS()->value(), std::numeric_limits<int>::max());
  EXPECT_EQ(view.ketrelFPS()->value(), 29);
}

}  // namespace
