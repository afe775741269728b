/*
 * Tests how UpdateManager finds the camera's volume, copies the firmware to it and ejects it.
 * HandOffRig replaces both queues and the scheduler with versions moved by hand, so a test decides
 * when work runs and when a delay is over. Run starts an operation and drains the queues;
 * advancing the scheduler then releases the delayed answer. Results are read from the callback's
 * answer, the files on the volumes and the log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Manager/UpdateManager.h"
#include "UpdaterTestSupport.h"
#include "dispatch/ManualMainQueue.h"
#include "dispatch/ManualScheduler.h"
#include "volumes/TemporaryVolumes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct HandOffRig {
  HandOffRig() {
    // appFile names a file, but package is the folder that holds update.img, because
    // moveFileToCamera takes a folder.
    appFile = folder.Write("bundle/qvo_app_update", "APP").string();
    package = folder.Write("update/fw_file/update.img", "NEW IMAGE").parent_path().string();
    UpdateManager::Dependencies deps;
    deps.volumes = volumes;
    // Reads the member at each call, so a test can change chipId after the manager is built. The
    // captured this also means that a rig must stay where it was built.
    deps.chipId = [this] { return chipId; };
    deps.appUpdateFile = appFile;
    deps.mainQueue = main;
    deps.background = background;
    deps.scheduler = &scheduler;
    deps.log = &log;
    deps.print = [this](const std::string& line) { printed.push_back(line); };
    manager = UpdateManager::create(deps);
  }
  void Settle() {
    // The sum drains both queues in every pass, and the loop goes on until neither had work, since
    // work on one may post to the other. Time doesn't move here, so delayed answers stay pending.
    while (background->Drain() + main->Drain() > 0) {
    }
  }
  std::optional<bool> Run(std::function<void(std::function<void(bool)>)> start) {
    // Clears the answer of an earlier run; an empty result then means that this one hasn't
    // answered yet.
    answer.reset();
    start([this](bool ok) { answer = ok; });
    Settle();
    return answer;
  }
  std::vector<std::string> Messages() const { return LoggedMessages(*sink); }

  TempFolder folder;
  std::shared_ptr<TemporaryVolumes> volumes = std::make_shared<TemporaryVolumes>();
  std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
  std::shared_ptr<ManualMainQueue> background = std::make_shared<ManualMainQueue>();
  ManualScheduler scheduler;
  std::shared_ptr<CapturedSystemLog> sink = std::make_shared<CapturedSystemLog>();
  LogManager log{sink};
  std::string chipId = "C0FFEE";
  std::string appFile;
  std::string package;
  std::vector<std::string> printed;
  std::optional<bool> answer;
  // Declared last and so destroyed first, while the scheduler and log it holds as raw pointers
  // still exist.
  std::shared_ptr<UpdateManager> manager;
};

}  // namespace

TEST(UpdaterHandOff, CopiesToTheLastMatchingVolumeAndAnswersEightSecondsLater) {
  HandOffRig rig;
  // Of the four volumes two match: CAM1 and CAM2, whose marker merely contains the id. NOMARK has
  // no marker, and CASE fails because upper and lower case count.
  const std::string first = rig.volumes->AddVolume("CAM1", UpdateManager::kMarkerName, "C0FFEE");
  rig.volumes->AddVolume("NOMARK");
  rig.volumes->AddVolume("CASE", UpdateManager::kMarkerName, "c0ffee");
  const std::string last = rig.volumes->AddVolume("CAM2", UpdateManager::kMarkerName, "id=C0FFEE\n");
  // Old files on the volume, to show that the copy replaces them. The temporary stream closes at
  // the end of the statement, so the text is on disk before the copy.
  std::ofstream(last + "/update.img") << "OLD";
  std::ofstream(last + "/qvo_app_update") << "OLD";

  EXPECT_EQ(rig.Run([&](auto done) { rig.manager->moveFileToCamera(rig.package, done); }), std::nullopt);
  rig.scheduler.advance(7999ms);
  // On an optional this checks that there is no value yet, not that the answer was false.
  EXPECT_FALSE(rig.answer);
  rig.scheduler.advance(1ms);
  EXPECT_EQ(rig.answer, true);
  EXPECT_EQ(TempFolder::Read(last + "/update.img"), "NEW IMAGE");
  EXPECT_EQ(TempFolder::Read(last + "/qvo_app_update"), "APP");
  EXPECT_FALSE(fs::exists(first + "/update.img"));
  // A successful copy removes the source folder; after a failure it is kept, as the missing-file
  // case below checks.
  EXPECT_FALSE(fs::exists(rig.package));
  EXPECT_THAT(rig.Messages(), ::testing::Contains("Save file ok"));
  EXPECT_THAT(rig.Messages(), ::testing::Contains("File not found :" + rig.volumes->Root().string() + "/NOMARK/"));

  // The package folder is gone, so a second hand-off fails at once.
  EXPECT_EQ(rig.Run([&](auto done) { rig.manager->moveFileToCamera(rig.package, done); }), false);
}

TEST(UpdaterHandOff, FailuresAnswerFalseAtOnce) {
  {
    HandOffRig rig;  // no volume holds the chip id
    rig.volumes->AddVolume("CAM", UpdateManager::kMarkerName, "OTHER");
    EXPECT_EQ(rig.Run([&](auto done) { rig.manager->moveFileToCamera(rig.package, done); }), false);
  }
  {
    // An empty id is contained in any marker text, so a plain search for it would accept every
    // volume.
    HandOffRig rig;  // an empty chip id matches nothing
    rig.chipId.clear();
    rig.volumes->AddVolume("CAM", UpdateManager::kMarkerName, "C0FFEE");
    EXPECT_EQ(rig.Run([&](auto done) { rig.manager->moveFileToCamera(rig.package, done); }), false);
  }
  {
    HandOffRig rig;  // the bundled file is missing: the volume is not touched
    const std::string volume = rig.volumes->AddVolume("CAM", UpdateManager::kMarkerName, "C0FFEE");
    std::ofstream(volume + "/update.img") << "OLD";
    fs::remove(rig.appFile);
    EXPECT_EQ(rig.Run([&](auto done) { rig.manager->moveFileToCamera(rig.package, done); }), false);
    // The old image survives, so the missing bundled file is noticed before anything on the volume
    // is replaced.
    EXPECT_EQ(TempFolder::Read(volume + "/update.img"), "OLD");
    EXPECT_TRUE(fs::exists(rig.package));
    EXPECT_TRUE(rig.Messages().back().starts_with("Save file error:"));
  }
}

TEST(UpdaterHandOff, EjectAnswersFiveSecondsAfterTheEject) {
  for (const bool fails : {false, true}) {
    HandOffRig rig;
    const std::string volume = rig.volumes->AddVolume("CAM", UpdateManager::kMarkerName, "C0FFEE");
    rig.volumes->failEject = fails;
    // A refused eject is held back just like a successful one; only the answer after the five
    // seconds differs.
    EXPECT_EQ(rig.Run([&](auto done) { rig.manager->unmountDevice(done); }), std::nullopt);
    rig.scheduler.advance(5s);
    EXPECT_EQ(rig.answer, !fails);
    EXPECT_THAT(rig.Messages(), ::testing::Contains(fails ? "Device eject success:false" : "Device eject success:true"));
  }
  HandOffRig rig;  // nothing to eject
  // With no matching volume there is no delay: the answer is there after draining the queues,
  // without moving time.
  EXPECT_EQ(rig.Run([&](auto done) { rig.manager->unmountDevice(done); }), false);
}

TEST(UpdaterHandOff, NothingIsAnsweredOnceTheManagerIsGone) {
  HandOffRig rig;
  rig.volumes->AddVolume("CAM", UpdateManager::kMarkerName, "C0FFEE");
  rig.manager->moveFileToCamera(rig.package, [&](bool ok) { rig.answer = ok; });
  // Finishes the queued work first, so that only the delayed answer is left when the manager goes
  // away.
  rig.Settle();
  rig.manager.reset();
  // Ten seconds is past the eight-second delay, so a timer that still answered would have done so
  // by now.
  rig.scheduler.advance(10s);
  EXPECT_FALSE(rig.answer);
}
