/*
 * Runs DiscoverCaptureDevices against a sysfs tree built in the temporary folder and a fake device
 * interface. A node must be set up on both sides: FakeSysfs supplies its name and USB ids,
 * FakeV4l2StreamIo its capabilities, formats and open errors under the matching /dev path. The
 * tests check which nodes are listed, in what order and with what texts.
 */
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <filesystem>
#include <fstream>

#include "capture/CaptureDiscovery.h"
#include "capture/FakeV4l2StreamIo.h"

namespace fs = std::filesystem;

namespace {

// A sysfs class folder like the kernel's: videoN/device links to a USB interface folder whose
// parent holds idVendor and idProduct.
class FakeSysfs {
 public:
  // The process id keeps test programs that run at once apart; whatever an earlier process with
  // the same id left behind is removed first.
  FakeSysfs() : root_(fs::temp_directory_path() / ("capture-sysfs-" + std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(root_ / "class");
  }
  ~FakeSysfs() { fs::remove_all(root_); }

  // Nodes may share a usbDevice, as two nodes of one camera do. A null vendor or product leaves
  // its file out. The node itself must be new, as creating its link a second time throws.
  void addNode(const std::string& node, const std::string& usbDevice, const char* vendor, const char* product) {
    const fs::path device = root_ / "usb" / usbDevice;
    fs::create_directories(device / (usbDevice + ":1.0"));
    if (vendor != nullptr) std::ofstream(device / "idVendor") << vendor << "\n";
    if (product != nullptr) std::ofstream(device / "idProduct") << product << "\n";
    fs::create_directories(root_ / "class" / node);
    fs::create_directory_symlink(device / (usbDevice + ":1.0"), root_ / "class" / node / "device");
  }
  std::string classRoot() const { return (root_ / "class").string(); }

 private:
  fs::path root_;
};

}  // namespace

TEST(CaptureDiscovery, ListsCaptureNodesWithModelIdsAndMjpegNames) {
  FakeSysfs sysfs;
  FakeV4l2StreamIo io;
  sysfs.addNode("video0", "1-2", "2bdf", "028a");
  sysfs.addNode("video1", "1-2", "2bdf", "028a");  // the same camera's metadata node
  sysfs.addNode("video10", "1-3", "046d", "0825");
  sysfs.addNode("video2", "1-4", nullptr, nullptr);  // no USB ids
  FakeV4l2StreamIo::Node camera;
  camera.card = "Tarrowin Camera: Panorama";
  camera.sizes[V4L2_PIX_FMT_MJPEG] = {{4992, 1248}, {3840, 1920}};
  camera.sizes[V4L2_PIX_FMT_YUYV] = {{1280, 720}};
  io.addNode("/dev/video0", camera);
  FakeV4l2StreamIo::Node metadata;
  // Without a video capture capability this node must be left out, so four nodes give three
  // devices.
  metadata.deviceCaps = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
  io.addNode("/dev/video1", metadata);
  FakeV4l2StreamIo::Node webcam;
  webcam.card = "Webcam";
  webcam.sizes[V4L2_PIX_FMT_MJPEG] = {{640, 480}};
  io.addNode("/dev/video10", webcam);
  FakeV4l2StreamIo::Node plain;
  plain.card = "Plain";
  plain.sizes[V4L2_PIX_FMT_MJPEG] = {{640, 480}};
  io.addNode("/dev/video2", plain);

  const auto devices = DiscoverCaptureDevices(io, sysfs.classRoot(), "/dev");
  ASSERT_EQ(devices.size(), 3u);
  EXPECT_EQ(devices[0].path, "/dev/video0");
  EXPECT_EQ(devices[0].localizedName, "Tarrowin Camera: Panorama");
  // The ids are hexadecimal in sysfs and decimal in the model text: 2bdf is 11231 and 028a is 650.
  EXPECT_EQ(devices[0].modelID, "UVC Camera VendorID_11231 ProductID_650");
  ASSERT_EQ(devices[0].formats.size(), 3u);
  EXPECT_EQ(devices[0].formats[0].name, "MJPEG 4992x1248");  // not the driver's "Motion-JPEG"
  EXPECT_EQ(devices[0].formats[1].name, "MJPEG 3840x1920");
  EXPECT_EQ(devices[0].formats[2].name, "YUYV 1280x720");
  // Sorted as text, video10 would come before video2.
  EXPECT_EQ(devices[1].path, "/dev/video2");  // node-number order, not name order
  EXPECT_EQ(devices[1].modelID, "");
  EXPECT_EQ(devices[2].modelID, "UVC Camera VendorID_1133 ProductID_2085");
  // Discovery has to close every node it opened, the skipped metadata node included.
  EXPECT_EQ(io.openDescriptors(), 0);
}

TEST(CaptureDiscovery, SkipsNodesThatCannotBeOpened) {
  FakeSysfs sysfs;
  FakeV4l2StreamIo io;
  sysfs.addNode("video0", "1-2", "2bdf", "028a");
  FakeV4l2StreamIo::Node locked;
  locked.openError = EACCES;
  io.addNode("/dev/video0", locked);
  EXPECT_TRUE(DiscoverCaptureDevices(io, sysfs.classRoot(), "/dev").empty());
  // A missing class folder gives an empty list, as on a machine without video devices.
  EXPECT_TRUE(DiscoverCaptureDevices(io, "/nonexistent/video4linux", "/dev").empty());
}
