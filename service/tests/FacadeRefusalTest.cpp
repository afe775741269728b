// The facade driven from outside: bad dependencies and sizes, a source size that changes, ids
// past 16 bits, icon changes and release during frames, and the translated-run default.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <future>
#include <thread>
#include <stdexcept>

#include "FacadeFixture.h"
#include "FreshProcess.h"
#include "IDetector.h"

namespace {

using FacadeRefusalTest = FacadeFixture;

TEST_F(FacadeRefusalTest, MissingMainQueueIsRefusedAtConstruction) {
  IKetrelServiceManage::Dependencies deps;
  deps.engine = &engine;
  deps.system_log = [](const std::string&) {};
  EXPECT_THROW(IKetrelServiceManage{std::move(deps)}, std::invalid_argument);
}

struct SetupCase {
  const char* name;
  double src_w, src_h, out_w, out_h, control_w, control_h, process_w, process_h;
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class FacadeSetupSizeTest : public FacadeFixture, public ::testing::WithParamInterface<SetupCase> {};

TEST_P(FacadeSetupSizeTest, BadSizeIsRefusedAndTheFacadeKeepsWorking) {
  const SetupCase& c = GetParam();
  engine.log.Clear();
  facade->setup(c.src_w, c.src_h, c.out_w, c.out_h, c.control_w, c.control_h, c.process_w, c.process_h, true, "");
  EXPECT_FALSE(system_log.With("setup refused").empty());
  EXPECT_TRUE(engine.log.Lines().empty());
  const auto sizes = facade->sizes();
  EXPECT_EQ(sizes.video_width, kW);
  EXPECT_EQ(sizes.video_height, kH);
  EXPECT_EQ(sizes.buffer_size, static_cast<unsigned>(kW * kH * 3 / 2));
  Frame();
  EXPECT_TRUE(system_log.With("imageProcessWithPixelBuffer refused").empty());
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Sizes, FacadeSetupSizeTest,
    ::testing::Values(SetupCase{"OddSourceWidth", 65, 32, 1280, 720, 32, 16, 65, 32},
                      SetupCase{"OddSourceHeight", 64, 33, 1280, 720, 32, 16, 64, 33},
                      SetupCase{"HugeSource", 1e300, 32, 1280, 720, 32, 16, 64, 32},
                      SetupCase{"WrappingSource", 65536, 65536, 1280, 720, 32, 16, 64, 32},
                      SetupCase{"NaNSource", kNaN, 32, 1280, 720, 32, 16, 64, 32},
                      SetupCase{"InfiniteOutput", 64, 32, kInf, 720, 32, 16, 64, 32},
                      SetupCase{"OutputPastTheLimit", 64, 32, 7682, 720, 32, 16, 64, 32},
                      SetupCase{"OddOutput", 64, 32, 1281, 720, 32, 16, 64, 32},
                      SetupCase{"NegativeControl", 64, 32, 1280, 720, -32, 16, 64, 32},
                      SetupCase{"HugeControl", 64, 32, 1280, 720, 32, 1e12, 64, 32},
                      SetupCase{"ZeroProcess", 64, 32, 1280, 720, 32, 16, 0, 32},
                      SetupCase{"ProcessPastTheSource", 64, 32, 1280, 720, 32, 16, 64, 1e9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FacadeRefusalTest, SecondSetupWithANewSourceSizeRestartsThePool) {
  Frame();
  engine.log.Clear();
  constexpr int kW2 = 128, kH2 = 64;
  facade->setup(kW2, kH2, 1280, 720, 32, 16, kW2, kH2, true, "");
  EXPECT_EQ(engine.log.With("pool."), (std::vector<std::string>{"pool.Initialize 128x64", "pool.Stop",
                                                                "pool.Initialize 128x64"}));
  EXPECT_FALSE(system_log.With("frame pool restarted").empty());
  engine.log.Clear();
  std::vector<uint8_t> pixels(kW2 * kH2 * 3 / 2, 3);
  facade->imageProcessWithPixelBuffer(ServicePixelBuffer::PackedNV12(pixels, kW2, kH2),
                                      [this] { deliveries.push_back("complete"); });
  WaitForQueue();
  // The pool took the frame (a refused one would give id -1).
  EXPECT_EQ(engine.log.With("pool.ObtainFrame"), (std::vector<std::string>{"pool.ObtainFrame 2"}));

  // The same size again keeps the running pool.
  engine.log.Clear();
  facade->setup(kW2, kH2, 1280, 720, 32, 16, kW2, kH2, true, "");
  EXPECT_EQ(engine.log.With("pool."), (std::vector<std::string>{"pool.Initialize 128x64"}));
}

TEST_F(FacadeRefusalTest, PersonAndFaceIdsStayWhole) {
  FaceInfo face;
  face.person_id = 70000, face.face_id = 40000, face.rect_id = 32768;
  engine.recognizer->faces = {face};
  std::vector<KetrelFaceInfo> faces;
  facade->GetAllFaceInfosContentByPerson(faces, 70000);
  EXPECT_EQ(engine.recognizer->lookups.back(), 70000);
  ASSERT_EQ(faces.size(), 1u);
  EXPECT_EQ(faces[0].person_id(), 70000);
  EXPECT_EQ(faces[0].face_id(), 40000);
  EXPECT_EQ(faces[0].rect_id(), 32768);
  facade->ChangePersonThumbnailFace(40000, 99999);
  facade->mergePerson(32768, 65536);
  EXPECT_EQ(engine.log.With("recognizer.ChangePersonThumbnailFace"),
            (std::vector<std::string>{"recognizer.ChangePersonThumbnailFace 40000 99999"}));
  EXPECT_EQ(engine.log.With("recognizer.MergePerson"), (std::vector<std::string>{"recognizer.MergePerson 32768 65536"}));

  engine.recognizer->has_person = true;
  engine.recognizer->person.person_id = 123456;
  KetrelPersonInfo person;
  facade->getPersonInfo(123456, person);
  EXPECT_EQ(person.person_id(), 123456);
}

// An observer on the processing queue changes icons and releases mid-frame; both land after
// the frame's own engine calls.
TEST_F(FacadeRefusalTest, IconChangeAndReleaseFromAnObserverWaitForTheEndOfTheFrame) {
  facade->addDetectObservable([this] {
    facade->replacePinIconPath("/abs/pin.png");
    facade->releaseKetrelInst();
  });
  facade->detectOnce();
  engine.log.Clear();
  Frame();
  // The frame's completion reaches this thread before the processing queue runs the release it
  // put off; wait for the release's last line (bounded).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (engine.log.With("release layout").empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const auto lines = engine.log.Lines();
  const auto at = [&](const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) - lines.begin();
  };
  ASSERT_LT(at("layout.DoBufferLayout_ROIPairs"), static_cast<long>(lines.size()));
  ASSERT_LT(at("release detector"), static_cast<long>(lines.size()));
  EXPECT_LT(at("detector.Detect 1 detect"), at("release detector"));
  EXPECT_LT(at("pool.ReleaseFrame 1"), at("release detector"));
  EXPECT_LT(at("layout.DoBufferLayout_ROIPairs"), at("layout.SetPinIcon /abs/pin.png"));
  EXPECT_LT(at("layout.SetPinIcon /abs/pin.png"), at("release layout"));
}

TEST_F(FacadeRefusalTest, IconChangeFromAnotherThreadWaitsForTheFrameInFlight) {
  std::promise<void> go = HoldFrameInDetector(1);
  engine.log.Clear();
  auto replaced = std::async(std::launch::async, [&] { facade->replaceDefaultLogoPath("/abs/logo.png"); });
  EXPECT_EQ(replaced.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  go.set_value();
  replaced.get();
  engine.detector->on_detect = nullptr;
  WaitForQueue();
  const auto lines = engine.log.Lines();
  const auto logo = std::find(lines.begin(), lines.end(), "layout.SetDefaultLogo /abs/logo.png");
  const auto frame_end = std::find(lines.begin(), lines.end(), "pool.ReleaseFrame 1");
  ASSERT_NE(logo, lines.end());
  EXPECT_LT(frame_end, logo);
}

TEST(FacadeDefaults, TranslatedRunUsesTheSharedFaceDetector) {
  InFreshProcess([] {
    setenv("CORVALLE_FORCE_TRANSLATED", "1", 1);
    ManualMainQueue main;
    FakeEngine engine;
    IKetrelServiceManage::Dependencies deps;
    deps.main_queue = &main;
    deps.engine = &engine;
    deps.resource_folder = "/opt/corvalle/resources";
    deps.system_log = [](const std::string&) {};
    deps.console = [](const std::string&) {};
    IKetrelServiceManage facade(std::move(deps));
    facade.initManager();
    facade.setup(64, 32, 1280, 720, 32, 16, 64, 32, true, "");
    EXPECT_EQ(engine.log.With("detector.SetKetrelDetectorMode"),
              (std::vector<std::string>{"detector.SetKetrelDetectorMode caller"}));
    EXPECT_TRUE(IDetector::shared().runningWithRosetta());
    EXPECT_TRUE(IDetector::shared().srcType());
    facade.releaseKetrelInst();
  });
}

}  // namespace
