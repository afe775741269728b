#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "MassStorage.h"
#include "volumes/TemporaryVolumes.h"

namespace {

using Strings = std::vector<std::string>;

struct StorageRig {
  TemporaryVolumes volumes;
  std::vector<std::chrono::milliseconds> sleeps;
  Strings lines;
  MassStorage storage{volumes, [this](std::chrono::milliseconds span) { sleeps.push_back(span); },
                      [this](const std::string& line) { lines.push_back(line); }};
};

TEST(MassStorageSearch, FirstVolumeWhoseMarkerContainsTheIdAfterTwoSeconds) {
  StorageRig rig;
  rig.volumes.AddVolume("SYSTEM");
  rig.volumes.AddVolume("CAMERA", "qvo_fw_update_disk", "12345");
  const std::string first = rig.volumes.AddVolume("NO NAME", "mtk_disk", "12\n345\n");
  rig.volumes.AddVolume("SECOND", "mtk_disk", "id 12345");
  std::string path;
  ASSERT_TRUE(rig.storage.searchMassStorage("12345", path));
  EXPECT_EQ(path, first) << "line feeds removed, then containment";
  EXPECT_EQ(rig.sleeps, std::vector<std::chrono::milliseconds>{std::chrono::seconds{2}});
  EXPECT_EQ(rig.lines[2], "volume storage id:");  // the camera's volume has no such marker
  EXPECT_EQ(rig.lines[5], "target storage id:12345");
}

TEST(MassStorageSearch, NothingMatches) {
  struct Case {
    const char* title;
    std::string id;
    bool listFails;
  };
  for (const Case& c : {Case{"empty id", "", false}, Case{"other id", "999", false}, Case{"no list", "12345", true}}) {
    StorageRig rig;
    rig.volumes.AddVolume("AUDIO", "mtk_disk", "12345");
    rig.volumes.AddVolume("BINARY", "mtk_disk", std::string("\xFF\xFE" "12345", 7));
    rig.volumes.failList = c.listFails;
    std::string path = "unchanged";
    EXPECT_FALSE(rig.storage.searchMassStorage(c.id, path)) << c.title;
    EXPECT_EQ(path, "unchanged") << c.title;
    EXPECT_EQ(rig.sleeps.size(), 1u) << c.title;
  }
}

TEST(MassStorageSearch, MarkerThatIsNotAFileNeverMatches) {
  StorageRig rig;
  const std::string target = rig.volumes.AddVolume("LINKED");
  rig.volumes.AddVolume("REAL", "real_marker", "12345");
  std::filesystem::create_symlink(rig.volumes.Root() / "REAL" / "real_marker", std::filesystem::path(target) / "mtk_disk");
  std::string path;
  EXPECT_FALSE(rig.storage.searchMassStorage("12345", path));
}

TEST(MassStorageEject, TakesTheLastMatchingVolume) {
  StorageRig rig;
  rig.volumes.AddVolume("A", "mtk_disk", "12345\n");
  const std::string last = rig.volumes.AddVolume("B", "mtk_disk", "x12345x");
  EXPECT_TRUE(rig.storage.ejectMassStorage("12345"));
  EXPECT_EQ(rig.volumes.Ejected(), Strings{last});
  EXPECT_FALSE(rig.storage.ejectMassStorage("777"));
  EXPECT_FALSE(rig.storage.ejectMassStorage(""));
}

TEST(MassStorageEject, AtAPathEjectsOnlyAMountedVolume) {
  StorageRig rig;
  const std::string volume = rig.volumes.AddVolume("A", "mtk_disk", "1");
  EXPECT_FALSE(rig.storage.ejectMassStorageAt(rig.volumes.Root().string() + "/elsewhere"));
  EXPECT_TRUE(rig.storage.ejectMassStorageAt(volume));
  EXPECT_FALSE(rig.storage.ejectMassStorageAt(volume)) << "already gone";
  EXPECT_EQ(rig.volumes.Ejected(), Strings{volume});
}

TEST(MassStorageCopy, ReplacesTheFirmwareFile) {
  StorageRig rig;
  const std::string volume = rig.volumes.AddVolume("A");
  const std::string source = rig.volumes.AddVolume("src") + "/new.swu";
  std::ofstream(source, std::ios::binary) << "new";
  std::ofstream(volume + "/update.swu") << "older and longer";
  ASSERT_TRUE(rig.storage.copyToMassStorage(volume, source));
  std::ifstream copied(volume + "/update.swu");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}), "new");
}

TEST(MassStorageCopy, FailuresLeaveNoFirmwareFile) {
  StorageRig rig;
  const std::string volume = rig.volumes.AddVolume("A");
  EXPECT_FALSE(rig.storage.copyToMassStorage(volume, volume + "/missing.swu"));
  EXPECT_FALSE(std::filesystem::exists(volume + "/update.swu"));
  EXPECT_FALSE(rig.storage.copyToMassStorage(rig.volumes.Root().string() + "/gone", volume));
}

}  // namespace
