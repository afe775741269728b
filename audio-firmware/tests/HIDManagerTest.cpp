#include <gtest/gtest.h>

#include "FirmwareRig.h"

namespace {

using S = HIDUPDATE_FLOW;
using Bytes = std::vector<std::uint8_t>;

HidDeviceProperties Other(const std::string& serial, const std::string& product, int vendor = 0x2E8B,
                          int productId = 0x5003) {
  HidDeviceProperties other;
  other.path = "sim:other";
  other.serialNumber = serial;
  other.product = product;
  other.vendorId = vendor;
  other.productId = productId;
  other.maxInputReportSize = 64;
  return other;
}

TEST(HIDManagerDevices, FirstDeviceIsAnnouncedOnceAndOthersIgnored) {
  FirmwareRig rig;
  ASSERT_TRUE(rig.manager->connectedDevice);
  EXPECT_EQ(rig.manager->selectedIndex, 0);
  EXPECT_EQ(rig.Count(HIDManagerConnected), 1);
  EXPECT_EQ(*NotificationText(rig.notices.front().object, "id"), "SIM0001");
  EXPECT_EQ(*NotificationText(rig.notices.front().object, "name"), "Simulated Audio");
  EXPECT_TRUE(rig.Printed("Connect:SIM0001,Simulated Audio"));
  EXPECT_TRUE(rig.Printed("Set connectedDevice"));

  rig.device->PlugOther(Other("SIM0002", "Simulated Audio"));
  rig.device->PlugOther(Other("SIM0001", "Another Product"));
  EXPECT_EQ(rig.manager->devices.size(), 1u);
  EXPECT_EQ(rig.Count(HIDManagerConnected), 1);
  EXPECT_EQ(rig.manager->connectedDevice->deviceInfo.device, SimulatedAudioDevice::kPath);
}

TEST(HIDManagerDevices, BothFiltersMatchAndNothingElse) {
  // The caller's ids, and the update-mode ids whatever the caller gave.
  FirmwareRig rig({}, {}, false);
  rig.device->PlugOther(Other("X", "Foreign", 0x1234, 0x5678));
  EXPECT_TRUE(rig.manager->devices.empty());
  rig.device->PlugOther(Other("U", "Update mode", 0x2E8B, 0x5FFF));
  EXPECT_EQ(rig.manager->devices.size(), 1u);
}

TEST(HIDManagerDevices, RemovalWhileIdleEmptiesTheListAndTheNextArrivalIsAnnounced) {
  FirmwareRig rig;
  rig.device->Unplug();
  EXPECT_TRUE(rig.manager->devices.empty());
  EXPECT_EQ(rig.manager->selectedIndex, -1);
  EXPECT_FALSE(rig.manager->connectedDevice);
  EXPECT_TRUE(rig.Printed("Dissconnect:SIM0001"));
  EXPECT_TRUE(rig.Printed("Clear connectedDevice"));
  rig.device->Plug();
  EXPECT_EQ(rig.Count(HIDManagerConnected), 2);
  EXPECT_TRUE(rig.manager->connectedDevice);
}

TEST(HIDManagerDevices, DeviceThatRestartsDuringAnUpdateReconnectsSilently) {
  FirmwareRig rig;
  rig.manager->flowStatus = S::UAC_UPDATE_FLOW_WAIT_ENTRY_INTO_UPDATE_MODE;
  rig.device->Unplug();
  EXPECT_EQ(rig.manager->devices.size(), 1u) << "kept while the update runs";
  EXPECT_FALSE(rig.manager->connectedDevice);
  rig.lines.clear();
  rig.device->Plug();
  ASSERT_TRUE(rig.manager->connectedDevice);
  EXPECT_EQ(rig.manager->devices.front(), rig.manager->connectedDevice);
  EXPECT_EQ(rig.lines, (std::vector<std::string>{"rawDeviceAdded(_:inSender:inIOHIDDeviceRef:)",
                                                 "ReConnect:SIM0001,Simulated Audio", "Set connectedDevice"}));
  EXPECT_EQ(rig.Count(HIDManagerConnected), 1);
}

TEST(HIDManagerAnswers, IdentityChainFillsTheDeviceAndRunsTheMachineWithTheStorageId) {
  FirmwareRig rig;
  HIDDriver& driver = *rig.manager->rfDeviceDriver;
  driver.backupHIDComm = rig.manager->connectedDevice;
  driver.waitCommand = "get_deviceInfo.get_type";
  driver.AnalysisResponce(Bytes{0x3F, 0x02, 'M', '1'});
  EXPECT_EQ(rig.manager->connectedDevice->deviceInfo.type, "M1");
  EXPECT_EQ(driver.waitCommand, "get_deviceInfo.get_hw_ver");
  EXPECT_EQ(rig.device->Commands(), std::vector<std::string>{"get_hw_ver"});

  // The device answers the rest of the chain by itself.
  rig.device->behaviour().silentCommands.insert("get_update_flag");
  rig.manager->flowStatus = S::UAC_UPDATE_FLOW_GET_VER;
  rig.loop.RunUntilIdle();
  const HIDDevice& info = rig.manager->connectedDevice->deviceInfo;
  EXPECT_EQ(info.hwVer, "1.0");
  EXPECT_EQ(info.swVer, "1.2.3");
  EXPECT_EQ(info.gitRev, "abc1234");
  EXPECT_EQ(info.date, "2026-12-01");
  EXPECT_EQ(info.lineMode, "usb");
  EXPECT_EQ(info.storageID, "0123456789");
  EXPECT_EQ(rig.manager->flowStatus, S::UAC_UPDATE_FLOW_CHECK_UPDATE_FLAG) << "the chain's end is the answer";
  EXPECT_EQ(rig.device->Commands().back(), "get_update_flag");
}

TEST(HIDManagerAnswers, BrokenAnswersAreDropped) {
  const std::vector<Bytes> broken{
      {0x3F, 0x00, 'M'},              // no text
      {0x3F, 0x05, 'M', '1'},         // longer than the report
      {0x3F, 0x02, 0xC3, 0x28},       // not UTF-8
      {0x3F},                         // no length
  };
  for (const Bytes& report : broken) {
    FirmwareRig rig;
    HIDDriver& driver = *rig.manager->rfDeviceDriver;
    driver.backupHIDComm = rig.manager->connectedDevice;
    driver.waitCommand = "get_deviceInfo.get_type";
    rig.manager->flowStatus = S::UAC_UPDATE_FLOW_GET_VER;
    driver.AnalysisResponce(report);
    EXPECT_EQ(rig.manager->connectedDevice->deviceInfo.type, "");
    EXPECT_EQ(driver.waitCommand, "get_deviceInfo.get_type");
    EXPECT_TRUE(rig.device->Commands().empty());
    EXPECT_EQ(rig.Count(HIDManagerUpdating), 0) << "the machine does not run";
  }
}

TEST(HIDManagerAnswers, ReportBeforeAnyCommandRunsTheIdleMachine) {
  FirmwareRig rig;
  rig.manager->rfDeviceDriver->read(SimulatedAudioDevice::kPath, Bytes{0x3F, 0x02, 'h', 'i'});
  ASSERT_EQ(rig.Count(HIDManagerUpdating), 1);
  EXPECT_EQ(std::get<std::int64_t>(rig.notices.back().object.at("progress")), 0);
  EXPECT_EQ(rig.manager->flowStatus, S::UAC_UPDATE_FLOW_IDLE);
}

TEST(HIDManagerAnswers, ReportsOfAnIgnoredDeviceAreNotAnswers) {
  FirmwareRig rig;
  rig.device->PlugOther(Other("SIM0002", "Simulated Audio"));
  rig.manager->rfDeviceDriver->read("sim:other", Bytes{0x3F, 0x01, '0'});
  EXPECT_EQ(rig.Count(HIDManagerUpdating), 0);
}

}  // namespace
