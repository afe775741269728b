#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "volumes/MarkerFile.h"
#include "volumes/MountInfo.h"
#include "volumes/ProcessRunner.h"
#include "volumes/SyncedCopy.h"
#include "volumes/SystemVolumes.h"
#include "volumes/TemporaryVolumes.h"
#include "volumes/UsbBlockDevices.h"

namespace {

using Strings = std::vector<std::string>;

const char* const kMountInfo =
    "22 28 0:21 / /proc rw,nosuid shared:13 - proc proc rw\n"
    "28 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "95 28 8:17 / /media/user/NO\\040NAME rw,nosuid,nodev shared:50 - vfat /dev/sdb1 rw,uid=1000\n"
    "96 28 8:33 / /media/user/AUDIO rw master:3 propagate_from:2 - exfat /dev/sdc1 rw\n"
    "garbage line\n"
    "97 28 0:50 / /run/user/1000 rw - tmpfs tmpfs rw\n";

TEST(MountInfo, ParsesFieldsAndDecodesEscapes) {
  const auto entries = ParseMountInfo(kMountInfo);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[2].mountPoint, "/media/user/NO NAME");
  EXPECT_EQ(entries[2].fileSystemType, "vfat");
  EXPECT_EQ(entries[2].source, "/dev/sdb1");
  EXPECT_EQ(entries[3].mountPoint, "/media/user/AUDIO") << "optional fields skipped";
  EXPECT_EQ(entries[3].source, "/dev/sdc1");
}

// Answers each run from a script, in order (status 0 and no output past its end).
struct RecordingRunner : ProcessRunner {
  std::vector<Strings> runs;
  std::vector<Result> answers;
  Result Run(const Strings& argv) override {
    runs.push_back(argv);
    return runs.size() <= answers.size() ? answers[runs.size() - 1] : Result{0, ""};
  }
};

// The block devices of kMountInfo that sit on USB: the two removable ones.
std::optional<std::string> FakeUsbName(const std::string& source) {
  if (source == "/dev/sdb1") return "sdb1";
  if (source == "/dev/sdc1") return "sdc1";
  return std::nullopt;
}

struct SystemRig {
  TemporaryVolumes scratch;
  std::string mountinfo = (scratch.Root() / "mountinfo").string();
  RecordingRunner runner;
  SystemVolumes volumes{runner, mountinfo, FakeUsbName};
  SystemRig() { std::ofstream(mountinfo) << kMountInfo; }
};

const char* const kDrive = "/org/freedesktop/UDisks2/drives/Pano_Camera_0001";

Strings DriveLookup(const std::string& name) {
  return {"gdbus", "call", "--system", "--dest", "org.freedesktop.UDisks2", "--object-path",
          "/org/freedesktop/UDisks2/block_devices/" + name, "--method", "org.freedesktop.DBus.Properties.Get",
          "org.freedesktop.UDisks2.Block", "Drive"};
}

// Only block devices on USB count: tmpfs (/dev/shm, /run/user) is writable by local users, and
// a loop device can be set up by any active user, so either could plant a marker file.
TEST(SystemVolumes, ListsUsbBlockDevicesOnly) {
  SystemRig rig;
  EXPECT_EQ(*rig.volumes.MountedVolumes(), (Strings{"/media/user/NO NAME", "/media/user/AUDIO"}));
  SystemVolumes missing(rig.runner, (rig.scratch.Root() / "absent").string(), FakeUsbName);
  EXPECT_FALSE(missing.MountedVolumes());
  EXPECT_FALSE(missing.Eject("/media/user/AUDIO"));

  // This machine's own mounts, told apart from its sysfs: none of its memory file systems.
  SystemVolumes real(rig.runner);
  const auto listed = real.MountedVolumes();
  ASSERT_TRUE(listed);
  for (const std::string& volume : *listed) {
    EXPECT_NE(volume, "/dev/shm");
    EXPECT_NE(volume, "/tmp");
    EXPECT_NE(volume, "/");
  }
}

// Unmount, then eject the medium through udisks' Drive.Eject; the drive is never powered off,
// so the device stays connected for what comes next (its HID commands, or a reconnect).
TEST(SystemVolumes, EjectUnmountsThenEjectsTheMediumAndKeepsTheDevicePowered) {
  SystemRig rig;
  rig.runner.answers = {{0, ""}, {0, std::string("(<objectpath '") + kDrive + "'>,)\n"}, {0, "()\n"}};
  EXPECT_TRUE(rig.volumes.Eject("/media/user/NO NAME"));
  EXPECT_EQ(rig.runner.runs,
            (std::vector<Strings>{{"udisksctl", "unmount", "--block-device", "/dev/sdb1", "--no-user-interaction"},
                                  DriveLookup("sdb1"),
                                  {"gdbus", "call", "--system", "--dest", "org.freedesktop.UDisks2", "--object-path",
                                   kDrive, "--method", "org.freedesktop.UDisks2.Drive.Eject",
                                   "{'auth.no_user_interaction': <true>}"}}));
}

TEST(SystemVolumes, EjectOutcomes) {
  struct Case {
    const char* title;
    std::string mountPoint;
    std::vector<ProcessRunner::Result> answers;
    bool ejected;
    std::size_t runs;
  };
  const std::string drive = std::string("(<objectpath '") + kDrive + "'>,)";
  const std::vector<Case> cases{
      {"unmount refused", "/media/user/AUDIO", {{1, ""}}, false, 1},
      // Unmounted, the volume's data is on the device; a drive that will not eject stays as it is.
      {"drive unknown", "/media/user/AUDIO", {{0, ""}, {1, ""}}, true, 2},
      {"no drive", "/media/user/AUDIO", {{0, ""}, {0, "(<objectpath '/'>,)"}}, true, 2},
      {"a drive path that is not one", "/media/user/AUDIO", {{0, ""}, {0, "(<objectpath '/tmp/x y'>,)"}}, true, 2},
      {"eject refused", "/media/user/AUDIO", {{0, ""}, {0, drive}, {1, ""}}, true, 3},
      {"not mounted", "/media/user/OTHER", {}, false, 0},
      {"no block device", "/run/user/1000", {}, false, 0},
      {"a block device not on USB", "/", {}, false, 0},
  };
  for (const Case& c : cases) {
    SystemRig rig;
    rig.runner.answers = c.answers;
    EXPECT_EQ(rig.volumes.Eject(c.mountPoint), c.ejected) << c.title;
    EXPECT_EQ(rig.runner.runs.size(), c.runs) << c.title;
  }
}

// A sysfs tree as the kernel lays it out: a USB stick's partition, a SATA disk's and a loop
// device, each reached through /sys/dev/block/<major>:<minor>.
TEST(UsbBlockDevices, ABlockDeviceCountsOnlyBelowAUsbDevice) {
  TemporaryVolumes scratch;
  const std::filesystem::path sys = scratch.Root() / "sys";
  const auto device = [&](const std::string& number, const std::string& folder) {
    std::filesystem::create_directories(sys / folder);
    std::filesystem::create_directories(sys / "dev/block");
    std::filesystem::create_symlink(sys / folder, sys / "dev/block" / number);
  };
  const std::string usb = "devices/pci0000:00/0000:00:14.0/usb1/1-2";
  device("8:17", usb + "/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1");
  device("8:1", "devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1");
  device("7:0", "devices/virtual/block/loop0");
  std::filesystem::create_directories(sys / "bus/usb");
  std::filesystem::create_symlink(sys / "bus/usb", sys / usb / "subsystem");
  std::filesystem::create_symlink(sys / "bus/usb", sys / usb / "1-2:1.0" / "subsystem");
  std::filesystem::create_directories(sys / "bus/pci");
  std::filesystem::create_symlink(sys / "bus/pci", sys / "devices/pci0000:00/0000:00:14.0/subsystem");

  const UsbBlockDevices blocks(sys);
  EXPECT_EQ(blocks.NameOnUsb(8, 17), "sdb1");
  EXPECT_EQ(blocks.NameOnUsb(8, 1), std::nullopt);
  EXPECT_EQ(blocks.NameOnUsb(7, 0), std::nullopt);
  EXPECT_EQ(blocks.NameOnUsb(8, 99), std::nullopt);
  // Sources that are not block devices at all.
  for (const std::string& source : std::vector<std::string>{"tmpfs", "/dev/null", "/nonexistent/sdb1", scratch.Root().string()}) {
    EXPECT_EQ(UsbBlockDevices("/sys").Name(source), std::nullopt) << source;
  }
}

TEST(SpawnProcessRunner, GivesTheExitStatusAndTheOutput) {
  SpawnProcessRunner runner;
  EXPECT_EQ(runner.Run({"true"}).status, 0);
  EXPECT_EQ(runner.Run({"sh", "-c", "exit 3"}).status, 3);
  EXPECT_EQ(runner.Run({"printf", "%s\\n", "a b"}).output, "a b\n");
  EXPECT_EQ(runner.Run({"sh", "-c", "head -c 200000 /dev/zero"}).output.size(), ProcessRunner::kOutputCap);
  EXPECT_EQ(runner.Run({"/nonexistent/program"}).status, -1);
  EXPECT_EQ(runner.Run({}).status, -1);
}

TEST(MarkerFile, ReadsRegularFilesUpToTheCap) {
  TemporaryVolumes scratch;
  const std::string folder = scratch.AddVolume("V", "mtk_disk", std::string(10000, 'x'));
  EXPECT_EQ(ReadMarkerFile(folder, "mtk_disk", 16)->size(), 16u);
  EXPECT_EQ(ReadMarkerFile(folder, "mtk_disk")->size(), 4096u);
  EXPECT_FALSE(ReadMarkerFile(folder, "missing"));
  EXPECT_FALSE(ReadMarkerFile(folder, "../V/mtk_disk"));

  ASSERT_EQ(::mkfifo((folder + "/pipe").c_str(), 0600), 0);
  EXPECT_FALSE(ReadMarkerFile(folder, "pipe")) << "a pipe is never waited on";
  std::filesystem::create_directory(folder + "/dir");
  EXPECT_FALSE(ReadMarkerFile(folder, "dir"));
  std::filesystem::create_symlink(folder + "/mtk_disk", folder + "/link");
  EXPECT_FALSE(ReadMarkerFile(folder, "link"));
}

TEST(SyncedCopy, CopiesWholeAndRefusesToOverwrite) {
  TemporaryVolumes scratch;
  const std::string folder = scratch.AddVolume("V");
  std::string content(200000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31);
  std::ofstream(folder + "/source", std::ios::binary) << content;
  ASSERT_TRUE(CopyFileSynced(folder + "/source", folder + "/copy"));
  std::ifstream copy(folder + "/copy", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copy), {}), content);
  EXPECT_FALSE(CopyFileSynced(folder + "/source", folder + "/copy")) << "existing destination";
  EXPECT_FALSE(CopyFileSynced(folder, folder + "/folder-copy")) << "a folder is not a file";
  EXPECT_FALSE(std::filesystem::exists(folder + "/folder-copy"));
}

TEST(TemporaryVolumes, EjectTakesTheVolumeOffTheListAndCanFail) {
  TemporaryVolumes volumes;
  const std::string a = volumes.AddVolume("A");
  const std::string b = volumes.AddVolume("B");
  EXPECT_TRUE(volumes.Eject(a));
  EXPECT_EQ(*volumes.MountedVolumes(), Strings{b});
  EXPECT_TRUE(std::filesystem::exists(a));
  volumes.failEject = true;
  EXPECT_FALSE(volumes.Eject(b));
  EXPECT_EQ(volumes.Ejected(), (Strings{a, b}));
  volumes.failList = true;
  EXPECT_FALSE(volumes.MountedVolumes());
}

}  // namespace
