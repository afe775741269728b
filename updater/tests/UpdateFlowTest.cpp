/*
 * Drives the whole update through MainController: camera search, version check, download, optional
 * audio phase, hand-off to the camera volume and status polling. FlowRig supplies the servers,
 * devices, volumes and a virtual clock, and a test arranges faults on them before or during the
 * run. RunUntil and RunUntilShown move the flow forward until a condition or a screen is reached.
 * Results are judged by the screen history, the system log lines and the writes the camera
 * received. The last test exercises ProgressModel on its own.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Controller/ProgressModel.h"
#include "FlowRig.h"

using ::testing::Contains;
using ::testing::ElementsAre;
using namespace std::chrono_literals;

TEST(UpdaterFlow, CameraOnlyPackageReachesTheCompleteScreen) {
  FlowRig rig;
  rig.controller->viewWillAppear();
  ASSERT_TRUE(rig.RunUntilShown("complete"));
  // The numbers are the types given to ProgressModel::showType: 4 is the download, 1 the start of
  // the camera update and 0 the update itself.
  EXPECT_THAT(rig.screens.history,
              ElementsAre("connect", "progress 4", "progress 1", "progress 0", "complete: Pano Cam"));
  // A run that succeeds writes nothing to the system log. front() is evaluated only if the check
  // fails, when there is a line to show.
  EXPECT_TRUE(rig.SystemLines().empty()) << rig.SystemLines().front();
  EXPECT_EQ(TempFolder::Read(rig.cameraVolume + "/update.img"), "CAMERA IMAGE");
  EXPECT_EQ(TempFolder::Read(rig.cameraVolume + "/qvo_app_update"), "APP");
  EXPECT_THAT(rig.cameraVolumes->Ejected(), ElementsAre(rig.cameraVolume));
  // ElementsAre also fixes the order and the count: a repeated, swapped or missing mode write
  // fails here.
  EXPECT_THAT(rig.camera->UpdateModeWrites(), ElementsAre(1, 2));
  // The rig records the requested waits; Contains leaves room for other waits in the list.
  EXPECT_THAT(rig.usbSleeps, Contains(10000ms));
  EXPECT_THAT(rig.usbSleeps, Contains(5000ms));
  EXPECT_THAT(rig.screens.uvc, Contains(80));
  EXPECT_EQ(rig.screens.uvc.back(), 100);
  EXPECT_THAT(rig.Messages(), Contains("Move update img to camera: true"));
  EXPECT_THAT(rig.Messages(), Contains("Reconnect camera: Pano Cam"));
  EXPECT_THAT(rig.Messages(), Contains("status:5, progress:100"));
  EXPECT_TRUE(rig.controller->isStartFwUpdate());
  rig.controller->viewWillAppear();  // shown again while updating: no second search
  // The condition never holds, so this runs the full three seconds, in which a second search would
  // have changed the last screen.
  rig.RunUntil([] { return false; }, 3s);
  EXPECT_EQ(rig.screens.last(), "complete: Pano Cam");
}

TEST(UpdaterFlow, TheAudioDeviceIsUpdatedFirst) {
  FlowRig rig(FlowRig::Package::withAudio);
  rig.controller->viewWillAppear();
  ASSERT_TRUE(rig.RunUntilShown("complete"));
  // The same number as the vid_audio default, so the audio device is looked up with the configured
  // vendor id.
  EXPECT_EQ(rig.audioVid, 11915);
  EXPECT_THAT(rig.screens.history, Contains("progress 3"));
  EXPECT_THAT(rig.screens.history, Contains("progress 2"));
  EXPECT_THAT(rig.printed, Contains("UAC update finished"));
  ASSERT_FALSE(rig.screens.uac.empty());
  EXPECT_EQ(rig.screens.history.front(), "connect");
  EXPECT_EQ(rig.screens.history[1], "progress 4");
  // The audio phase comes before anything is said to the camera about its update.
  const auto audioStart = std::find(rig.screens.history.begin(), rig.screens.history.end(), "progress 3");
  const auto cameraStart = std::find(rig.screens.history.begin(), rig.screens.history.end(), "progress 1");
  // Both iterators point into one vector, so the smaller one is the earlier screen.
  EXPECT_LT(audioStart, cameraStart);
  EXPECT_EQ(TempFolder::Read(rig.cameraVolume + "/update.img"), "CAMERA IMAGE");
}

TEST(UpdaterFlow, FirstStatusDecidesTheRoad) {
  // An empty systemLine means that the system log isn't checked for that case.
  struct Case {
    std::uint8_t status;
    std::string screen;
    std::string systemLine;
  };
  // Status 5 goes straight to the complete screen. Status 9 takes the same road as 6, with the
  // same screen and log line.
  const Case cases[] = {
      {5, "complete: Pano Cam", ""},
      {6, "install error: camera", "[Updater] checkFwUpdateFlow checkStatus error"},
      {9, "install error: camera", "[Updater] checkFwUpdateFlow checkStatus error"},
  };
  for (const Case& c : cases) {
    FlowRig rig;
    // A script entry is a pair of status and progress.
    rig.camera->SetUpdateScript(FlowRig::Script({{c.status, 0}}));
    rig.controller->viewWillAppear();
    ASSERT_TRUE(rig.RunUntilShown(c.screen)) << int(c.status) << " " << rig.screens.last();
    EXPECT_THAT(rig.screens.history, ElementsAre("connect", c.screen));
    if (!c.systemLine.empty()) {
      EXPECT_THAT(rig.SystemLines(), ElementsAre(c.systemLine));
    }
    // The first status settles these cases before anything is downloaded.
    EXPECT_TRUE(rig.packageServer.requests().empty());
  }
  FlowRig rig;  // already updating: polled from the connect screen to the end
  // Status 3 keeps the polling going, here at 50 and 60, until 5 ends it. No progress screen is
  // shown on the way.
  rig.camera->SetUpdateScript(FlowRig::Script({{3, 50}, {3, 60}, {5, 100}}));
  rig.controller->viewWillAppear();
  ASSERT_TRUE(rig.RunUntilShown("complete"));
  EXPECT_THAT(rig.screens.history, ElementsAre("connect", "complete: Pano Cam"));
}

TEST(UpdaterFlow, SearchAndCheckOutcomes) {
  {
    FlowRig rig;  // no camera: connect error about a second after start, try again searches again
    rig.devices.clear();
    rig.controller->viewWillAppear();
    rig.RunUntil([] { return false; }, 1s);
    ASSERT_EQ(rig.screens.last(), "connect error: Cannot find camera device.");
    rig.controller->restartCameraSearch();
    ASSERT_TRUE(rig.RunUntilShown("connect error"));
    // Connect, error, connect, error: the count proves that the second search really ran, since
    // the last screen reads the same as before it.
    EXPECT_EQ(rig.screens.history.size(), 4u);
  }
  {
    FlowRig rig;  // up to date: the result form names the camera and its button quits
    rig.hasNew = false;
    rig.controller->viewWillAppear();
    ASSERT_TRUE(rig.RunUntilShown("latest: Pano Cam"));
    // Holds the button callback of the screen shown last.
    rig.screens.action();
    EXPECT_EQ(rig.screens.terminated, 1);
  }
  {
    FlowRig rig;  // the service cannot be reached: a failure, not "latest version"
    // The loopback URL leads to no working service, so the request itself fails and there is no
    // answer to read.
    rig.package = std::make_unique<FirmwarePackage>(FirmwarePackage::Dependencies{
        &rig.http, rig.usb.get(), &rig.config, &rig.log, "Linux 6.1.0", "http://127.0.0.1:1/", "", rig.folder.path(), {}});
    // The controller holds the package as a raw pointer, so it must be built again once the
    // package is replaced, and before viewWillAppear starts any work.
    rig.controller = MainController::create({rig.main, rig.background, &rig.scheduler, &rig.log, {}, &rig.config, rig.usb,
                                             rig.finder.get(), rig.package.get(), rig.updateManager, {}, &rig.screens});
    rig.controller->viewWillAppear();
    ASSERT_TRUE(rig.RunUntilShown("check failed"));
    rig.screens.action();
    // Checked without running any time: the button itself must bring back the connect screen and
    // start over.
    EXPECT_EQ(rig.screens.last(), "connect");
  }
}

// "Latest version" only for an answer that says so; every other answer is a failed check, shown
// as one and logged with its reason.
TEST(UpdaterFlow, AnUnreadableVersionAnswerIsAFailedCheck) {
  // The padding alone is 300 * 1024 = 307200 bytes, above the bound of 262144. The answer is
  // otherwise well formed and says there is nothing newer, so size is the only ground for refusing
  // it.
  const std::string bigAnswer = R"({"data":{"hasNewFwVersion":false,"pad":")" + std::string(300 * 1024, 'x') + R"("}})";
  // A missing "data" and a "data" of the wrong type share one reason. The text "true" isn't
  // converted to a boolean, even with a package address beside it.
  const std::pair<std::string, std::string> cases[] = {
      {"{}", "the answer has no \"data\" object"},
      {R"({"data":[1,2,3]})", "the answer has no \"data\" object"},
      {R"({"data":{"hasNewFwVersion":"true","fwVersionObj":{"url":"https://h.example/a.zip"}}})",
       "\"hasNewFwVersion\" is not true or false"},
      {R"({"data":{"hasNewFwVersion":true}})", "newer firmware without a package address"},
      {bigAnswer, "the answer is larger than 262144 bytes"},
  };
  for (const auto& [body, reason] : cases) {
    FlowRig rig;
    rig.versionBody = body;
    rig.controller->viewWillAppear();
    // Cuts the body so that a failure of the oversized case doesn't print all of it.
    ASSERT_TRUE(rig.RunUntilShown("check failed")) << body.substr(0, 80) << ": " << rig.screens.last();
    EXPECT_THAT(rig.SystemLines(), ElementsAre("[Updater] checkFwUpdateFlow version check failed: " + reason));
    EXPECT_TRUE(rig.packageServer.requests().empty());
  }
}

// Servers that trickle, or send a package that unpacks to far more than it weighs, end on the
// failure screens within their bounds of virtual time.
TEST(UpdaterFlow, ServersCannotHoldTheUpdater) {
  {
    FlowRig rig;  // the version answer trickles in: the check's deadline ends it
    // The header promises 1000 bytes and only one follows. At one more byte a second the answer is
    // far from whole when the 30 seconds are over.
    rig.versionRaw = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n{";
    // A closed connection would end the request early and for another reason than the deadline.
    rig.versionServer.keepOpen = true;
    rig.controller->viewWillAppear();
    // Waits for the request to arrive, so that the time measured below starts with it.
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.versionServer.requests().empty(); }));
    rig.stalledServer = true;
    rig.eachSecond = [&rig] { rig.versionServer.Send(" "); };
    const auto asked = rig.scheduler.clock().Now();
    ASSERT_TRUE(rig.RunUntilShown("check failed", 60s)) << rig.screens.last();
    // The deadline is 30 seconds; the extra second allows for the steps in which the rig moves
    // time.
    EXPECT_LE(rig.scheduler.clock().Now() - asked, std::chrono::microseconds{31s});
    EXPECT_THAT(rig.SystemLines(), ElementsAre("[Updater] checkFwUpdateFlow version check failed: no whole answer within 30 s"));
  }
  {
    FlowRig rig;  // the package trickles: one byte every twenty seconds fails the lowest rate
    rig.packageAnswer = "HTTP/1.1 200 OK\r\nContent-Length: 5000000\r\nConnection: close\r\n\r\nPK";
    rig.packageServer.keepOpen = true;
    rig.controller->viewWillAppear();
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.packageServer.requests().empty(); }));
    rig.stalledServer = true;
    int seconds = 0;
    rig.eachSecond = [&] {
      // The first byte goes out after 20 seconds and the next would be due after 40, so within the
      // 31 seconds allowed below a single byte arrives.
      if (++seconds % 20 == 0) rig.packageServer.Send("x");
    };
    const auto asked = rig.scheduler.clock().Now();
    ASSERT_TRUE(rig.RunUntilShown("install error", 120s)) << rig.screens.last();
    EXPECT_LE(rig.scheduler.clock().Now() - asked, std::chrono::microseconds{31s});
    EXPECT_THAT(rig.SystemLines(), ElementsAre("[Updater] download response srror"));
    EXPECT_THAT(rig.printed, Contains(::testing::HasSubstr("slower than 16384 bytes a second")));
    // The partly written archive must not stay in the cache after the failure.
    EXPECT_FALSE(std::filesystem::exists(rig.folder.path() / "cache" / "update.zip"));
  }
  {
    FlowRig rig;  // a small archive with one entry beyond the entry bound
    // The entry unpacks to 3 << 20 = 3145728 bytes, while the limit set below is 2 << 20 =
    // 2097152.
    WriteZip(rig.folder.path() / "bomb.zip", {{"v2/fw_file/update.img", std::string(3 << 20, '\0')}});
    rig.packageBytes = TempFolder::Read(rig.folder.path() / "bomb.zip");
    UnpackLimits limits;
    limits.entryBytes = 2 << 20;
    // Must come before viewWillAppear, so that the download already runs under the new limit.
    rig.UsePackageLimits(limits);
    rig.controller->viewWillAppear();
    ASSERT_TRUE(rig.RunUntilShown("install error"));
    EXPECT_THAT(rig.SystemLines(), ElementsAre("[Updater] download something went wrong"));
    EXPECT_THAT(rig.printed, Contains(::testing::HasSubstr("refused entry of 3145728 bytes")));
    // Nothing of the refused package may remain unpacked, and the camera must not have been
    // switched to update mode.
    EXPECT_FALSE(std::filesystem::exists(rig.folder.path() / "cache" / "update"));
    EXPECT_TRUE(rig.camera->UpdateModeWrites().empty());
  }
}

TEST(UpdaterFlow, EveryFailureEndsOnItsScreen) {
  struct Case {
    const char* what;
    // Runs before the flow starts, for faults that have to be in place from the beginning.
    std::function<void(FlowRig&)> arrange;
    std::function<void(FlowRig&)> atCameraStart;  // once "Camera firmware is starting to update" shows
    std::string screen;
    std::string systemLine;
  };
  const auto nothing = [](FlowRig&) {};
  // The scripts follow the order of the status reads: the first entry answers the connect check,
  // the second the check before the update, and the rest the polling loop. So {0, 0}, {6, 0} fails
  // before the update, while a 6 in fourth place fails inside the loop. The last entry repeats,
  // which is why a script ending in {3, 10} never finishes. In InjectFault the last number is how
  // many transfers fail.
  const Case cases[] = {
      {"package missing (404)", [](FlowRig& r) { r.packageStatus = 404; }, nothing, "install error: camera",
       "[Updater] download response srror"},
      {"error page instead of a package", [](FlowRig& r) { r.packageBytes = "<html>busy</html>"; }, nothing,
       "install error: camera", "[Updater] download something went wrong"},
      {"camera status 6 before the update", [](FlowRig& r) { r.camera->SetUpdateScript(FlowRig::Script({{0, 0}, {6, 0}})); }, nothing,
       "install error: camera", "[Updater] UpdateUvcFw checkStatus srror"},
      // Both status reads fail (and count as status 0), then the mode switch itself.
      {"mode switch refused", [](FlowRig& r) { r.camera->InjectFault({kUsbErrorPipe, -1, 6, 3}); }, nothing,
       "install error: camera",
       "[Updater] startUpdate setUpdateMode srror"},
      {"no camera volume", [](FlowRig& r) { r.cameraVolumes->RemoveFromList(r.cameraVolume); }, nothing, "privacy", ""},
      {"eject refused", [](FlowRig& r) { r.cameraVolumes->failEject = true; }, nothing, "install error: camera",
       "[Updater] moveFileToCamera unmountDevice error"},
      {"camera gone after the eject", nothing, [](FlowRig& r) { r.connector->RemoveAll(); }, "install error: camera",
       "[Updater] moveFileToCamera reconnect camera error"},
      {"trigger refused", nothing, [](FlowRig& r) { r.camera->InjectFault({kUsbErrorPipe, -1, 6, 1}); },
       "install error: camera", "[Updater] triggerUpdate triggerUpdate srror"},
      {"status loop reports 6", [](FlowRig& r) { r.camera->SetUpdateScript(FlowRig::Script({{0, 0}, {0, 0}, {2, 10}, {6, 10}})); }, nothing,
       "install error: camera", "[Updater] startCheckStatusLoop startCheckStatusLoop srror"},
      {"status loop never ends", [](FlowRig& r) { r.camera->SetUpdateScript(FlowRig::Script({{0, 0}, {0, 0}, {3, 10}})); }, nothing,
       "install error: camera", "[Updater] startCheckStatusLoop timed out"},
  };
  for (const Case& c : cases) {
    FlowRig rig;
    c.arrange(rig);
    rig.controller->viewWillAppear();
    // A reference, so the condition below sees the screens added while the flow runs.
    const auto& history = rig.screens.history;
    // Stops at the camera phase or at the expected screen, since some cases fail before "progress
    // 1" is ever shown.
    rig.RunUntil([&] { return std::find(history.begin(), history.end(), "progress 1") != history.end() ||
                              rig.screens.last().starts_with(c.screen); });
    // The timing matters for the refused trigger: a single fault set at the start would be used up
    // by the first status read, which then just counts as status 0.
    c.atCameraStart(rig);
    // The generous limit of virtual time lets the status loop reach its own time-out.
    ASSERT_TRUE(rig.RunUntilShown(c.screen, std::chrono::hours{1})) << c.what << ": " << rig.screens.last();
    if (!c.systemLine.empty()) {
      EXPECT_THAT(rig.SystemLines(), ElementsAre(c.systemLine)) << c.what;
    }
    if (c.screen.starts_with("install error")) {
      rig.screens.action();  // reinstall starts over with the search
      // No time is run in between, so the button must show the connect screen directly.
      EXPECT_EQ(rig.screens.last(), "connect") << c.what;
    }
  }
}

TEST(UpdaterFlow, AudioPhaseFailures) {
  {
    FlowRig rig(FlowRig::Package::withAudio);  // no audio device: five checks over four seconds
    rig.audioPlugged = false;
    rig.controller->viewWillAppear();
    ASSERT_TRUE(rig.RunUntilShown("progress 4"));
    // Taken when the download screen appears, so the time measured includes the download.
    const auto downloaded = rig.scheduler.clock().Now();
    ASSERT_TRUE(rig.RunUntilShown("connect error"));
    const auto waited = rig.scheduler.clock().Now() - downloaded;
    // Five checks one second apart have four gaps, hence at least 4 seconds. Staying below 4.2
    // rules out a sixth check, which would come at 5.
    EXPECT_GE(waited, std::chrono::microseconds{std::chrono::seconds{4}});
    EXPECT_LT(waited, std::chrono::microseconds{std::chrono::milliseconds{4200}});
    EXPECT_EQ(rig.screens.last(), "connect error: Cannot find audio device.\nPlease check the power is plugged in.");
    // Giving up on the audio device leaves the update marked as not started.
    EXPECT_FALSE(rig.controller->isStartFwUpdate());
    EXPECT_THAT(rig.printed, Contains("Check UAC connect finished"));
  }
  {
    FlowRig rig(FlowRig::Package::withAudio);  // no audio updater at all: the wait ends at once
    rig.noAudioUpdater = true;
    rig.controller->viewWillAppear();
    ASSERT_TRUE(rig.RunUntilShown("progress 4"));
    const auto downloaded = rig.scheduler.clock().Now();
    ASSERT_TRUE(rig.RunUntilShown("connect error"));
    // Far less than one second, so not even one interval between checks was waited out.
    EXPECT_LT(rig.scheduler.clock().Now() - downloaded, std::chrono::microseconds{std::chrono::milliseconds{200}});
    EXPECT_EQ(rig.screens.last(), "connect error: Cannot find audio device.\nPlease check the power is plugged in.");
  }
  {
    FlowRig rig(FlowRig::Package::withAudio);  // the device fails its update
    rig.audioBehaviour.startUpdateAnswer = "NO";
    rig.controller->viewWillAppear();
    ASSERT_TRUE(rig.RunUntilShown("install error"));
    EXPECT_THAT(rig.SystemLines(), ElementsAre("[Updater] UAC update srror"));
    // A failed audio update ends the run before the camera is switched to update mode.
    EXPECT_TRUE(rig.camera->UpdateModeWrites().empty());
  }
  {
    FlowRig rig(FlowRig::Package::audioFolder);  // "update.swu" is a folder: refused before the device switches
    rig.controller->viewWillAppear();
    ASSERT_TRUE(rig.RunUntilShown("install error"));
    EXPECT_THAT(rig.SystemLines(), ElementsAre("[Updater] UAC update srror"));
    // Guards the dereference below and shows that a device was there, so the empty command list
    // comes from the refusal and not from a missing device.
    ASSERT_TRUE(rig.audioDevice);
    EXPECT_TRUE(rig.audioDevice->Commands().empty());
    EXPECT_TRUE(rig.camera->UpdateModeWrites().empty());
  }
  {
    FlowRig rig(FlowRig::Package::withAudio);  // the firmware cannot be put on its volume: privacy, no camera phase
    rig.audioVolumeBlocked = true;
    rig.controller->viewWillAppear();
    // Also stops on an install screen, so a wrong outcome shows up in the next check without
    // waiting for the limit.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.screens.last() == "privacy" || rig.screens.last().starts_with("install"); }));
    EXPECT_EQ(rig.screens.last(), "privacy");
    // Runs another minute to show that no camera phase starts behind the privacy screen.
    rig.RunUntil([] { return false; }, std::chrono::seconds{60});
    EXPECT_EQ(rig.screens.last(), "privacy");
    EXPECT_TRUE(rig.camera->UpdateModeWrites().empty());
  }
}

TEST(UpdaterProgress, TwoValuesRule) {
  ProgressModel model;
  model.setUacProgress(70);
  model.setUvcProgress(40);
  // The larger value is shown: 40 against 70 gives 70.
  EXPECT_EQ(model.shownValue, 70);
  model.setUacProgress(30);
  // A value given to setUacProgress reads back as iUvcProgress and acts as a floor for
  // setUvcProgress: 10 against 30 shows 30, and 50 against 30 shows 50.
  EXPECT_EQ(model.iUvcProgress, 30);
  model.setUvcProgress(10);
  EXPECT_EQ(model.shownValue, 30);
  // Type 4 sets the shown value back to 0 but keeps the floor of 30.
  model.showType(4);
  EXPECT_EQ(model.shownValue, 0);
  EXPECT_EQ(model.message, "Camera firmware is downloading");
  EXPECT_EQ(model.iUvcProgress, 30);
  model.setUvcProgress(50);
  EXPECT_EQ(model.shownValue, 50);
  model.spinnerAnimating = false;
  model.showType(1);  // after an audio phase the spinner is left alone
  EXPECT_FALSE(model.spinnerAnimating);
  // Unlike type 4, type 1 leaves the shown value as it was.
  EXPECT_EQ(model.shownValue, 50);
  EXPECT_EQ(model.message, "Camera firmware is starting to update");
  // Type 7 has no text of its own and gets the same one as type 0.
  const std::pair<int, const char*> messages[] = {{2, "Audio firmware is updating"}, {3, "Audio firmware is starting to update"},
                                                  {0, "Camera firmware is updating"}, {7, "Camera firmware is updating"}};
  for (const auto& [type, text] : messages) {
    model.showType(type);
    EXPECT_EQ(model.message, text) << type;
  }
}
