/*
 * Checks which capture devices the camera search accepts and what a connect leaves behind, on a
 * simulated USB connector. Each test builds a FinderRig, fills its device list and asks the
 * finder; the finder matches model ids and names against the rig's config and opens the camera
 * through USBManager. Results are read from the finder, from USBManager and from the last captured
 * log line. The two acceptance checks differ on purpose, so the first test runs both on the same
 * devices.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Manager/CameraFinder.h"
#include "UpdaterTestSupport.h"
#include "dispatch/ManualMainQueue.h"
#include "paths/FixedPathResolver.h"
#include "usb/SimulatedCamera.h"
#include "usb/SimulatedUsbConnector.h"

namespace {

CaptureDevice Device(std::string name, std::string modelId) {
  CaptureDevice device;
  device.localizedName = std::move(name);
  device.modelID = std::move(modelId);
  return device;
}

// The ids are written in decimal while the config lists hold hex text: 0x1d6b becomes 7531 and
// 0x0102 becomes 258.
std::string Model(unsigned vendor, unsigned product) {
  return "UVC Camera VendorID_" + std::to_string(vendor) + " ProductID_" + std::to_string(product);
}

// One manual queue serves as both main and background queue, so no second thread is involved.
// Members are declared in the order they depend on each other; the finder comes last and is
// destroyed before the config, log and USB manager it refers to.
struct FinderRig {
  FinderRig() {
    config.cameraVendorIds = {"0x1d6b", "0x2bc5"};  // A, B
    config.cameraProductIds = {"0x0102", "0x0660"};  // C, D (pairs A-C, B-D)
    config.cameraNames = {"Pano Cam"};
    USBManager::Dependencies deps;
    deps.connector = connector;
    deps.mainQueue = main;
    deps.backgroundQueue = main;
    deps.log = cameraLog;
    deps.sleep = [](std::chrono::milliseconds) {};
    deps.printTransferResults = true;
    usb = USBManager::create(deps);
    // The list is read at each call, so a test may fill `devices` after the rig is built.
    finder = std::make_unique<CameraFinder>(config, *usb, log, [this] { return devices; });
  }
  std::vector<std::string> Messages() const { return LoggedMessages(*sink); }

  TempFolder folder;
  FixedPathResolver paths{{}, {}, {}};
  std::shared_ptr<CapturedSystemLog> sink = std::make_shared<CapturedSystemLog>();
  LogManager log{sink};
  ConfigManager config{AppInfo{}, paths, log};
  std::shared_ptr<SimulatedUsbConnector> connector = std::make_shared<SimulatedUsbConnector>();
  std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
  std::shared_ptr<RecordingCameraLog> cameraLog = std::make_shared<RecordingCameraLog>();
  std::shared_ptr<USBManager> usb;
  std::vector<CaptureDevice> devices;
  std::unique_ptr<CameraFinder> finder;
};

}  // namespace

TEST(UpdaterCameraFinder, AcceptanceTestsOfTheSearchAndTheReconnect) {
  struct Case {
    const char* what;
    CaptureDevice device;
    bool atStart;
    bool onReconnect;
  };
  // At the start vendor and product must stand at the same index, so A with D fails, while the
  // reconnect takes any listed vendor with any listed product. Product 0x1221 is the reverse: it
  // passes only at the start, and only with a listed vendor. The name is matched as a
  // case-sensitive part of the device name.
  const Case cases[] = {
      {"pair A-C", Device("Other", Model(0x1d6b, 0x0102)), true, true},
      {"A with D is no pair, but both are listed", Device("Other", Model(0x1d6b, 0x0660)), false, true},
      {"storage mode of a listed vendor", Device("Other", Model(0x1d6b, 0x1221)), true, false},
      {"storage mode of another vendor", Device("Other", Model(0x9999, 0x1221)), false, false},
      {"unreadable model id, name matches", Device("My Pano Cam 2", "USB Camera"), true, true},
      {"unreadable model id, no name", Device("Webcam", "USB Camera"), false, false},
      {"name differs only in case", Device("pano cam", Model(1, 2)), false, false},
      {"decimal ids in the model id read as the listed hex ids", Device("Other", "UVC Camera VendorID_7531 ProductID_258"), true, true},
  };
  for (const Case& c : cases) {
    FinderRig rig;
    EXPECT_EQ(rig.finder->checkCameraForDownload(c.device), c.atStart) << c.what;
    EXPECT_EQ(rig.finder->checkCamera(c.device), c.onReconnect) << c.what;
  }
}

TEST(UpdaterCameraFinder, ConnectOpensTheFirstAcceptedCameraAndReadsItsIdentity) {
  FinderRig rig;
  auto camera = std::make_shared<SimulatedCamera>();
  camera->SetFirmwareText("2.0.7");
  // The chip id is taken from this reply without the 0x prefix and the line break, giving
  // "C0FFEE".
  camera->SetCommandReply("devmem 0x1e6e2150 64", "0xC0FFEE\n");
  rig.connector->AddDevice(0x1d6b, 0x0102, camera);
  // The first device fits neither by id nor by name and is passed over; the second and third both
  // fit, and the earlier one must win.
  rig.devices = {Device("Webcam", Model(0x046d, 0x0825)), Device("Pano Cam X", Model(0x1d6b, 0x0102)),
                 Device("Pano Cam Y", Model(0x1d6b, 0x0102))};
  EXPECT_TRUE(rig.finder->connectCamera(true));
  EXPECT_TRUE(rig.finder->isUvcConnected());
  EXPECT_EQ(rig.finder->tarrowDevice()->localizedName, "Pano Cam X");
  EXPECT_THAT(rig.finder->tarrowDeviceNames(), ::testing::ElementsAre("Pano Cam X"));
  EXPECT_EQ(rig.usb->deviceName(), "Pano Cam X");
  EXPECT_EQ(rig.usb->firmwareVersion(), "2.0.7");
  EXPECT_EQ(rig.usb->chipId(), "C0FFEE");
  EXPECT_EQ(rig.usb->vendor_id(), "0x1d6b");
  EXPECT_EQ(rig.Messages().back(), "Connect camera: Pano Cam X");
}

TEST(UpdaterCameraFinder, FailedConnectsSayWhy) {
  struct Case {
    const char* what;
    std::vector<CaptureDevice> devices;
    bool usbDevicePresent;
    std::string line;
  };
  // The first three cases fail before the USB side matters. A name is enough to be accepted but
  // gives no ids to open, and 70000 is above 65535, the largest 16-bit id.
  const Case cases[] = {
      {"nothing accepted", {Device("Webcam", Model(1, 2))}, true, "Connect camera error: No device found "},
      {"accepted by name, model id unreadable", {Device("Pano Cam", "USB Camera")}, true,
       "Get device vendorID, productID error:"},
      {"ids beyond 16 bits", {Device("Pano Cam", Model(70000, 2))}, true, "Get device vendorID, productID error:"},
      {"no control channel", {Device("Other", Model(0x1d6b, 0x0102))}, false, "Connect camera error: UVC cannot connect"},
  };
  for (const Case& c : cases) {
    FinderRig rig;
    if (c.usbDevicePresent) rig.connector->AddDevice(0x1d6b, 0x0102, std::make_shared<SimulatedCamera>());
    rig.devices = c.devices;
    EXPECT_FALSE(rig.finder->connectCamera(true)) << c.what;
    EXPECT_FALSE(rig.finder->isUvcConnected()) << c.what;
    EXPECT_TRUE(rig.Messages().back().starts_with(c.line)) << c.what << ": " << rig.Messages().back();
    // After a failed connect the list holds the single placeholder "Camera" and not the name of
    // the rejected device.
    EXPECT_THAT(rig.finder->tarrowDeviceNames(), ::testing::ElementsAre("Camera")) << c.what;
  }
}

TEST(UpdaterCameraFinder, EmptyListsAcceptNothing) {
  FinderRig rig;
  rig.config.cameraNames.clear();
  rig.config.cameraVendorIds.clear();
  rig.config.cameraProductIds.clear();
  // With the vendor listed these ids pass checkCameraForDownload in the table above, so the
  // refusal here comes from the emptied lists; an empty name list must not match every name
  // either.
  rig.devices = {Device("Pano Cam", Model(0x1d6b, 0x1221))};
  EXPECT_FALSE(rig.finder->connectCamera(true));
  EXPECT_EQ(rig.Messages().back(), "Connect camera error: No device found ");
}
