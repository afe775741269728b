#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "FirmwareRig.h"

namespace {

using S = HIDUPDATE_FLOW;
using Bytes = std::vector<std::uint8_t>;
using Strings = std::vector<std::string>;

const std::vector<int> kFlag0Road{2, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};

void ExpectPassed(const FirmwareRig& rig) {
  EXPECT_EQ(rig.manager->flowStatus, S::UAC_UPDATE_FLOW_FINISH);
  EXPECT_TRUE(rig.Errors().empty()) << rig.Errors().front();
  EXPECT_EQ(rig.Count(HIDManagerStartUpdate), 1);
  EXPECT_EQ(rig.Count(HIDManagerCompleteUpdate), 1);
  EXPECT_EQ(FirmwareRig::ReadFile(rig.volumePath + "/update.swu"), rig.firmwareBytes);
  EXPECT_EQ(rig.volumes.Ejected(), Strings{rig.volumePath});
  EXPECT_EQ(rig.loop.ActiveTimers(), 0u) << "nothing ticks after the end";
}

TEST(UpdateFlowRoad, FlagZeroSwitchesModesCopiesAndInstalls) {
  FirmwareRig rig;
  rig.Start();
  rig.Seconds(12);
  ExpectPassed(rig);
  EXPECT_EQ(rig.CommandsAfterIdentity(),
            (Strings{"get_update_flag", "kernel_1", "start_update", "get_state", "get_state", "reboot", "get_state"}));
  EXPECT_EQ(rig.StatesVisited(), kFlag0Road);
  EXPECT_EQ(rig.manager->backupStorageID, "0123456789");
  EXPECT_EQ(rig.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::seconds{2}});
  EXPECT_EQ(std::get<std::string>(rig.notices.back().object.at("id")), "SIM0001");
  EXPECT_EQ(rig.device->CurrentMode(), SimulatedAudioDevice::Mode::normal);
}

TEST(UpdateFlowRoad, FlagTwoWithTheVolumeMountedGoesStraightToTheCopy) {
  SimulatedAudioDevice::Behaviour behaviour;
  behaviour.updateFlag = 2;
  FirmwareRig rig(behaviour);
  rig.MountVolumeNow();
  rig.Start();
  rig.Seconds(12);
  ExpectPassed(rig);
  EXPECT_EQ(rig.CommandsAfterIdentity(),
            (Strings{"get_update_flag", "start_update", "get_state", "get_state", "reboot", "get_state"}));
  EXPECT_EQ(rig.StatesVisited(), (std::vector<int>{2, 5, 12, 13, 14, 15, 16, 17, 18}));
}

TEST(UpdateFlowRoad, FlagTwoWithoutTheVolumeAsksForARemount) {
  SimulatedAudioDevice::Behaviour behaviour;
  behaviour.updateFlag = 2;
  FirmwareRig rig(behaviour);
  rig.Start();
  rig.Seconds(12);
  ExpectPassed(rig);
  EXPECT_EQ(rig.CommandsAfterIdentity()[1], "remount_disk");
  EXPECT_EQ(rig.StatesVisited(), (std::vector<int>{2, 5, 6, 11, 12, 13, 14, 15, 16, 17, 18}));
  EXPECT_EQ(rig.sleeps.size(), 2u) << "both searches wait";
}

TEST(UpdateFlowRoad, TheVolumeWrittenIsTheVolumeEjected) {
  // Both markers contain the id; the firmware goes to the first, so the first must be ejected.
  SimulatedAudioDevice::Behaviour behaviour;
  behaviour.updateFlag = 2;
  FirmwareRig rig(behaviour);
  rig.MountVolumeNow();
  rig.volumes.AddVolume("AUDIO2", "mtk_disk", "old 0123456789 copy");
  rig.Start();
  rig.Seconds(12);
  ExpectPassed(rig);
}

TEST(UpdateFlowRoad, AnExistingFirmwareFileIsReplacedAndASecondStartBeginsAgain) {
  FirmwareRig rig;
  rig.MountVolumeNow();
  std::ofstream(rig.volumePath + "/update.swu") << "old firmware, longer than the new one";
  rig.Start();
  rig.Seconds(12);
  ExpectPassed(rig);

  rig.notices.clear();
  rig.Start();
  EXPECT_EQ(rig.StatesVisited().front(), 2);
  rig.Seconds(12);
  EXPECT_EQ(rig.manager->flowStatus, S::UAC_UPDATE_FLOW_FINISH);
  EXPECT_EQ(rig.Count(HIDManagerCompleteUpdate), 1);
}

TEST(UpdateFlowTiming, UnansweredCommandIsSentTwiceThenFails) {
  SimulatedAudioDevice::Behaviour behaviour;
  behaviour.silentCommands = {"get_update_flag"};
  FirmwareRig rig(behaviour);
  rig.Start();
  EXPECT_EQ(rig.CommandsAfterIdentity(), Strings{"get_update_flag"});
  rig.Seconds(1);
  EXPECT_EQ(rig.CommandsAfterIdentity(), (Strings{"get_update_flag", "get_update_flag"}));
  EXPECT_TRUE(rig.Errors().empty());
  rig.Seconds(1);
  EXPECT_EQ(rig.Errors(), Strings{"Communication error!!"});
  EXPECT_EQ(rig.manager->flowStatus, S::UAC_UPDATE_FLOW_ERROR_HANDLE_0);
  rig.Seconds(5);
  EXPECT_EQ(rig.CommandsAfterIdentity().size(), 2u);
  EXPECT_EQ(rig.Errors().size(), 1u);
}

TEST(UpdateFlowTiming, AnnouncedWaitsCountDownInTicks) {
  // "n" seconds end n - 1 ticks after the answer; 1, 0 and negative go on at once. The device
  // stays silent after the switch so the check does not end the wait early.
  struct Case {
    std::string wait;
    int ticksBeforeCheck;
  };
  for (const Case& c : {Case{"5", 4}, Case{"1", 0}, Case{"0", 0}, Case{"-3", 0}}) {
    SimulatedAudioDevice::Behaviour behaviour;
    behaviour.modeSwitchWait = c.wait;
    behaviour.returns = false;
    FirmwareRig rig(behaviour);
    rig.Start();
    for (int tick = 0; tick < c.ticksBeforeCheck; ++tick) {
      EXPECT_EQ(rig.manager->flowStatus, S::UAC_UPDATE_FLOW_WAIT_ENTRY_INTO_UPDATE_MODE) << c.wait;
      rig.Seconds(1);
    }
    EXPECT_EQ(rig.manager->flowStatus, S::UAC_UPDATE_FLOW_CHECK_DEVICE) << c.wait;
  }
}

TEST(UpdateFlowTiming, InstallIsPolledOnceASecondWhileProcessing) {
  SimulatedAudioDevice::Behaviour behaviour;
  behaviour.installStates = {"8", "8", "5"};
  FirmwareRig rig(behaviour);
  rig.Start();
  rig.Seconds(12);
  ExpectPassed(rig);
  const Strings commands = rig.CommandsAfterIdentity();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "get_state"), 4);  // three polls and the final check
  EXPECT_TRUE(rig.Printed("state:8\r"));
  EXPECT_TRUE(rig.Printed("state:5\r"));
}

TEST(UpdateFlowTiming, ProgressComesOnlyFromTheRunningStates) {
  FirmwareRig rig;
  rig.Start();
  rig.Seconds(12);
  for (const auto& notice : rig.notices) {
    if (notice.name != HIDManagerUpdating) continue;
    const auto value = std::get<std::int64_t>(notice.object.at("progress"));
    EXPECT_GE(value, 2);
    EXPECT_LE(value, 18);
  }
  const auto complete = std::find_if(rig.notices.begin(), rig.notices.end(),
                                     [](const auto& n) { return n.name == HIDManagerCompleteUpdate; });
  ASSERT_NE(complete, rig.notices.end());
  EXPECT_EQ(std::next(complete), rig.notices.end()) << "no progress after the end";
}

struct FailureCase {
  const char* title;
  std::function<void(SimulatedAudioDevice::Behaviour&)> device;
  std::function<void(FirmwareRig&)> setup;
  std::string message;
  bool namesDevice;
  // "reboot" commands in all: a failure between "kernel_1" and the device's acceptance of
  // "start_update" sends one to take the device out of its update mode.
  int reboots = 0;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.title; }

class UpdateFlowFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UpdateFlowFailure, EndsInTheErrorStateWithTheMessage) {
  const FailureCase& c = GetParam();
  SimulatedAudioDevice::Behaviour behaviour;
  if (c.device) c.device(behaviour);
  FirmwareRig rig(behaviour);
  if (c.setup) c.setup(rig);
  rig.Start();
  rig.Seconds(1000);
  ASSERT_EQ(rig.Errors(), Strings{c.message});
  EXPECT_EQ(rig.manager->flowStatus, S::UAC_UPDATE_FLOW_ERROR_HANDLE_0);
  EXPECT_EQ(rig.Count(HIDManagerCompleteUpdate), 0);
  EXPECT_EQ(rig.loop.ActiveTimers(), 0u);
  const auto& error = std::find_if(rig.notices.begin(), rig.notices.end(),
                                   [](const auto& n) { return n.name == HIDManagerError; })->object;
  EXPECT_EQ(*NotificationText(error, "id"), c.namesDevice ? "SIM0001" : "");
  EXPECT_EQ(*NotificationText(error, "name"), c.namesDevice ? "Simulated Audio" : "");
  const Strings commands = rig.device->Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), "reboot"), c.reboots);
  if (c.reboots > 0) {
    EXPECT_EQ(rig.device->CurrentMode(), SimulatedAudioDevice::Mode::normal);
  }
}

void Silent(SimulatedAudioDevice::Behaviour& b, const std::string& command) { b.silentCommands.insert(command); }

INSTANTIATE_TEST_SUITE_P(
    Table, UpdateFlowFailure,
    ::testing::Values(
        FailureCase{"NoDevice", nullptr, [](FirmwareRig& r) { r.device->Unplug(); }, "Communication error!!", false},
        FailureCase{"IdentityUnanswered", [](auto& b) { Silent(b, "get_date"); }, nullptr, "Communication error!!", false},
        FailureCase{"StartUnanswered", [](auto& b) { Silent(b, "start_update"); }, nullptr, "Communication error!!", false,
                    1},
        FailureCase{"StateUnanswered", [](auto& b) { Silent(b, "get_state"); }, nullptr, "Communication error!!", false},
        FailureCase{"GarbageFlag", [](auto& b) { b.rawAnswers["get_update_flag"] = {0x3F, 0x03, 'a', 'b', 'c'}; },
                    nullptr, "Communication error!!", false},
        FailureCase{"FlagNotUtf8", [](auto& b) { b.rawAnswers["get_update_flag"] = {0x3F, 0x01, 0xFF}; }, nullptr,
                    "Communication error!!", false},
        FailureCase{"FlagOversize", [](auto& b) { b.rawAnswers["get_update_flag"] = {0x3F, 0xF0, '0'}; }, nullptr,
                    "Communication error!!", false},
        FailureCase{"UnknownFlag", [](auto& b) { b.updateFlag = 3; }, nullptr, HIDManager::kUpdateFlagError, true},
        FailureCase{"NoStorageAfterRemount", [](auto& b) { b.updateFlag = 2; },
                    [](FirmwareRig& r) { r.mountsVolume = false; }, "Can not get storage!!", false},
        FailureCase{"FirmwareMissing", nullptr, [](FirmwareRig& r) { r.manager->filePath = "/nonexistent/fw.swu"; },
                    HIDManager::kFirmwareFileError, true},
        FailureCase{"FirmwareIsAFolder", nullptr, [](FirmwareRig& r) { r.manager->filePath = r.volumes.Root().string(); },
                    HIDManager::kFirmwareFileError, true},
        FailureCase{"FirmwareEmpty", nullptr, [](FirmwareRig& r) { std::ofstream(r.firmware, std::ios::trunc).flush(); },
                    HIDManager::kFirmwareFileError, true},
        FailureCase{"OldFirmwareCannotBeRemoved", nullptr,
                    [](FirmwareRig& r) {
                      r.MountVolumeNow();
                      std::filesystem::create_directories(r.volumePath + "/update.swu/inside");
                    },
                    "Can not save file!!", true, 1},
        FailureCase{"EjectRefused", nullptr, [](FirmwareRig& r) { r.volumes.failEject = true; },
                    "Can not eject mass storage!!", true, 1},
        FailureCase{"StartAnsweredLowerCase", [](auto& b) { b.startUpdateAnswer = "ok"; }, nullptr,
                    "Can not start Update!!", true, 1},
        FailureCase{"InstallFails", [](auto& b) { b.installStates = {"9"}; }, nullptr,
                    "Invalid state!![Upgrage fail]", true},
        FailureCase{"InstallOddState", [](auto& b) { b.installStates = {"10"}; }, nullptr,
                    "Invalid state!![state = 0x0A]", true},
        FailureCase{"FinalStateProcessing", [](auto& b) { b.finalState = "8"; }, nullptr,
                    "Invalid state!![Processing]", true, 1},
        FailureCase{"NeverComesBack", [](auto& b) { b.returns = false; }, nullptr, "Get HID Device failed!!", false},
        FailureCase{"NeverDropsOff", [](auto& b) { b.dropsOff = false; }, nullptr, "Get HID Device failed!!", false, 1},
        FailureCase{"ProcessingForever", [](auto& b) { b.installStates = {"8"}; }, nullptr,
                    HIDManager::kInstallTimeoutError, true}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.title); });

// A package that is not a regular, non-empty file is refused before anything is said to the
// device: it never leaves its normal mode for a firmware it cannot be given.
TEST(UpdateFlowFailure, ABadPackageIsRefusedBeforeTheDeviceIsTouched) {
  FirmwareRig rig;
  std::filesystem::remove(rig.firmware);
  std::filesystem::create_directories(rig.firmware);
  rig.Start();
  rig.Seconds(20);
  EXPECT_EQ(rig.Errors(), Strings{HIDManager::kFirmwareFileError});
  EXPECT_TRUE(rig.device->Commands().empty());
  EXPECT_EQ(rig.device->CurrentMode(), SimulatedAudioDevice::Mode::normal);
  EXPECT_EQ(rig.loop.ActiveTimers(), 0u);
}

TEST(UpdateFlowFailureTiming, DeviceThatNeverReturnsFailsAfterEightyChecks) {
  SimulatedAudioDevice::Behaviour behaviour;
  behaviour.returns = false;
  FirmwareRig rig(behaviour);
  rig.Start();  // the wait of "1" ends at once and the first check runs
  rig.Seconds(78);
  EXPECT_TRUE(rig.Errors().empty());
  rig.Seconds(1);
  EXPECT_EQ(rig.Errors(), Strings{"Get HID Device failed!!"});
  EXPECT_TRUE(rig.Printed("Get HID Device failed!!"));
}

TEST(UpdateFlowFailureTiming, LongProcessingIsBoundedByThePollLimit) {
  SimulatedAudioDevice::Behaviour behaviour;
  behaviour.installStates = {"8"};
  FirmwareRig rig(behaviour);
  rig.Start();
  rig.Seconds(3 + HIDManager::kMaxProcessingPolls - 5);
  EXPECT_TRUE(rig.Errors().empty());
  EXPECT_EQ(rig.manager->flowStatus, S::UAC_UPDATE_FLOW_GET_STATUS_1);
  rig.Seconds(10);
  EXPECT_EQ(rig.Errors(), Strings{HIDManager::kInstallTimeoutError});
}

TEST(UpdateFlowFailureTiming, ASecondModeAnswerCountsTheWaitDownFaster) {
  SimulatedAudioDevice::Behaviour behaviour;
  behaviour.modeSwitchWait = "5";
  FirmwareRig rig(behaviour);
  rig.Start();
  EXPECT_EQ(rig.manager->waitCount, 4);
  rig.manager->rfDeviceDriver->AnalysisResponce(Bytes{0x3F, 0x01, '5'});
  EXPECT_EQ(rig.manager->waitCount, 3);
}

}  // namespace
