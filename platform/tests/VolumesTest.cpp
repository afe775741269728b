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

struct RecordingRunner : ProcessRunner {
  std::vector<Strings> runs;
  std::vector<int> answers;
  int Run(const Strings& argv) override {
    runs.push_back(argv);
    return runs.size() <= answers.size() ? answers[runs.size() - 1] : 0;
  }
};

struct SystemRig {
  TemporaryVolumes scratch;
  std::string mountinfo = (scratch.Root() / "mountinfo").string();
  RecordingRunner runner;
  SystemVolumes volumes{runner, mountinfo};
  SystemRig() { std::ofstream(mountinfo) << kMountInfo; }
};

TEST(SystemVolumes, ListsRealFileSystemsOnly) {
  SystemRig rig;
  EXPECT_EQ(*rig.volumes.MountedVolumes(),
            (Strings{"/", "/media/user/NO NAME", "/media/user/AUDIO", "/run/user/1000"}));
  SystemVolumes missing(rig.runner, (rig.scratch.Root() / "absent").string());
  EXPECT_FALSE(missing.MountedVolumes());
  EXPECT_FALSE(missing.Eject("/"));
}

TEST(SystemVolumes, EjectUnmountsThenPowersOffWithAnArgumentVector) {
  SystemRig rig;
  EXPECT_TRUE(rig.volumes.Eject("/media/user/NO NAME"));
  EXPECT_EQ(rig.runner.runs,
            (std::vector<Strings>{{"udisksctl", "unmount", "--block-device", "/dev/sdb1", "--no-user-interaction"},
                                  {"udisksctl", "power-off", "--block-device", "/dev/sdb1", "--no-user-interaction"}}));
}

TEST(SystemVolumes, EjectOutcomes) {
  struct Case {
    const char* title;
    std::string mountPoint;
    std::vector<int> answers;
    bool ejected;
    std::size_t runs;
  };
  const std::vector<Case> cases{
      {"unmount refused", "/media/user/AUDIO", {1}, false, 1},
      {"power-off refused", "/media/user/AUDIO", {0, 1}, true, 2},
      {"not mounted", "/media/user/OTHER", {}, false, 0},
      {"no block device", "/run/user/1000", {}, false, 0},
  };
  for (const Case& c : cases) {
    SystemRig rig;
    rig.runner.answers = c.answers;
    EXPECT_EQ(rig.volumes.Eject(c.mountPoint), c.ejected) << c.title;
    EXPECT_EQ(rig.runner.runs.size(), c.runs) << c.title;
  }
}

TEST(SpawnProcessRunner, GivesTheExitStatus) {
  SpawnProcessRunner runner;
  EXPECT_EQ(runner.Run({"true"}), 0);
  EXPECT_EQ(runner.Run({"sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(runner.Run({"/nonexistent/program"}), -1);
  EXPECT_EQ(runner.Run({}), -1);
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
