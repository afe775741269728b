#include "usb/SysfsUsbDevices.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "usb/SimulatedCamera.h"
#include "usb/SimulatedV4l2Io.h"
#include "usb/V4l2Connector.h"

namespace fs = std::filesystem;

namespace {

using ::testing::ElementsAre;

// A sysfs tree as the kernel lays it out: device folders under devices/, links to them from
// bus/usb/devices (interfaces too), and video nodes whose "device" link names an interface.
class SysfsTree {
 public:
  SysfsTree() {
    root = fs::temp_directory_path() / ("corvalle-sysfs-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "bus/usb/devices");
    fs::create_directories(root / "class/video4linux");
  }
  ~SysfsTree() { fs::remove_all(root); }

  fs::path AddDevice(const std::string& name, const std::string& vendor, const std::string& product, int bus = 1,
                     int address = 2) {
    fs::path folder = root / "devices/pci0000:00/usb1" / name;
    fs::create_directories(folder);
    if (!vendor.empty()) Write(folder / "idVendor", vendor + "\n");
    if (!product.empty()) Write(folder / "idProduct", product + "\n");
    Write(folder / "busnum", std::to_string(bus) + "\n");
    Write(folder / "devnum", std::to_string(address) + "\n");
    fs::create_directory_symlink(folder, root / "bus/usb/devices" / name);
    return folder;
  }
  void AddVideoNode(const fs::path& device, const std::string& interface, const std::string& node, int index) {
    fs::path interfaceFolder = device / interface;
    fs::create_directories(interfaceFolder);
    if (!fs::exists(root / "bus/usb/devices" / interface)) {
      fs::create_directory_symlink(interfaceFolder, root / "bus/usb/devices" / interface);
    }
    fs::path nodeFolder = interfaceFolder / "video4linux" / node;
    fs::create_directories(nodeFolder);
    Write(nodeFolder / "index", std::to_string(index) + "\n");
    fs::create_directory_symlink(interfaceFolder, nodeFolder / "device");
    fs::create_directory_symlink(nodeFolder, root / "class/video4linux" / node);
  }
  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

  fs::path root;
};

TEST(SysfsUsbDevicesTest, ParseHexId) {
  EXPECT_EQ(SysfsUsbDevices::ParseHexId("2886\n"), 0x2886);
  EXPECT_EQ(SysfsUsbDevices::ParseHexId("0018"), 0x0018);
  EXPECT_EQ(SysfsUsbDevices::ParseHexId("ffff"), 0xffff);
  for (const char* bad : {"", "\n", "12345", "0x12", "zz", "-1", "12 4"}) {
    EXPECT_FALSE(SysfsUsbDevices::ParseHexId(bad).has_value()) << bad;
  }
}

TEST(SysfsUsbDevicesTest, ListsDevicesInNameOrderAndFindsTheirCaptureNode) {
  SysfsTree tree;
  auto camera = tree.AddDevice("1-2", "1d6b", "0f5a", 1, 5);
  auto array = tree.AddDevice("1-1", "2886", "0018", 1, 3);
  tree.AddDevice("1-3", "", "0001");  // descriptor unreadable
  tree.AddVideoNode(camera, "1-2:1.0", "video3", 1);  // metadata node: no controls
  tree.AddVideoNode(camera, "1-2:1.0", "video2", 0);
  tree.AddVideoNode(camera, "1-2:1.1", "video7", 0);
  SysfsUsbDevices sysfs(tree.root.string(), "/dev");

  auto devices = sysfs.List();
  ASSERT_TRUE(devices.has_value());
  ASSERT_EQ(devices->size(), 3u);  // interface entries are not devices
  EXPECT_EQ((*devices)[0].vendorId, 0x2886);
  EXPECT_EQ((*devices)[1].productId, 0x0f5a);
  EXPECT_EQ((*devices)[1].busNumber, 1);
  EXPECT_EQ((*devices)[1].deviceAddress, 5);
  EXPECT_FALSE((*devices)[2].HasDescriptor());

  EXPECT_EQ(sysfs.VideoNodeOf((*devices)[1]), "/dev/video2");
  EXPECT_FALSE(sysfs.VideoNodeOf((*devices)[0]).has_value());
  auto owner = sysfs.DeviceOfVideoNode("/dev/video7");
  ASSERT_TRUE(owner.has_value());
  EXPECT_EQ(owner->path, fs::canonical(camera).string());
  EXPECT_FALSE(sysfs.DeviceOfVideoNode("video99").has_value());
  EXPECT_FALSE(SysfsUsbDevices((tree.root / "missing").string()).List().has_value());
}

class V4l2ConnectorTest : public ::testing::Test {
 protected:
  std::shared_ptr<SimulatedCamera> camera = std::make_shared<SimulatedCamera>();
  std::shared_ptr<SimulatedV4l2Io> io = std::make_shared<SimulatedV4l2Io>(camera);
  SysfsTree tree;
  V4l2Connector Connector() { return V4l2Connector(io, SysfsUsbDevices(tree.root.string(), "/dev")); }
};

TEST_F(V4l2ConnectorTest, OpensTheCaptureNodeOfTheFirstMatchingDevice) {
  auto first = tree.AddDevice("1-4", "1d6b", "0f5a");
  auto second = tree.AddDevice("2-1", "1d6b", "0f5a");
  tree.AddVideoNode(first, "1-4:1.0", "video0", 0);
  tree.AddVideoNode(second, "2-1:1.0", "video4", 0);
  auto connector = Connector();

  auto outcome = connector.Open({0x1d6b, 0x0f5a, {}});
  EXPECT_EQ(outcome.code, UsbOpenOutcome::kListed);
  EXPECT_TRUE(outcome.matched);
  ASSERT_NE(outcome.transport, nullptr);
  std::array<std::uint8_t, 28> info{};
  EXPECT_EQ(outcome.transport->Control({0xA1, 0x81, 0x0100, 0x0300}, info, std::chrono::milliseconds(1000)), 28);

  auto atPath = connector.Open({0x1d6b, 0x0f5a, (tree.root / "bus/usb/devices/2-1").string()});
  EXPECT_NE(atPath.transport, nullptr);
  EXPECT_THAT(io->Opened(), ElementsAre("/dev/video0", "/dev/video4"));
  auto wrongIds = connector.Open({0x1d6b, 0x0001, (tree.root / "bus/usb/devices/2-1").string()});
  EXPECT_FALSE(wrongIds.matched);
}

TEST_F(V4l2ConnectorTest, OutcomesWithoutAnOpenedCamera) {
  EXPECT_EQ(Connector().Open({0x1d6b, 0x0f5a, {}}).code, UsbOpenOutcome::kNoDevices);  // empty folder

  auto noNode = tree.AddDevice("1-1", "1d6b", "0f5a");
  auto outcome = Connector().Open({0x1d6b, 0x0f5a, {}});
  EXPECT_TRUE(outcome.matched);
  EXPECT_EQ(outcome.openResult, kUsbErrorNotFound);
  EXPECT_EQ(outcome.transport, nullptr);

  tree.AddVideoNode(noNode, "1-1:1.0", "video0", 0);
  io->FailOpen("/dev/video0", EACCES);
  outcome = Connector().Open({0x1d6b, 0x0f5a, {}});
  EXPECT_EQ(outcome.openResult, kUsbErrorAccess);
  EXPECT_EQ(outcome.transport, nullptr);

  tree.AddDevice("0-1", "", "");  // sorts first and cannot be read: the walk ends there
  outcome = Connector().Open({0x1d6b, 0x0f5a, {}});
  EXPECT_TRUE(outcome.descriptorFailed);
  EXPECT_FALSE(outcome.matched);
}

}  // namespace
