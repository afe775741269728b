// The store file survives its writer being killed in the middle of insertions.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "FaceRecognizer/FaceRecognitionDatabase.h"
#include "FaceTestSupport.h"

using facetest::Sql;

namespace {

constexpr const char* kWriterFolder = "CORVALLE_FACE_WRITER_FOLDER";
constexpr const char* kWriterFd = "CORVALLE_FACE_WRITER_FD";

// Named persons each receiving many thumbnail faces: every insertion clears the old thumbnail,
// trims the person to 11 and adds one, so a half-done one shows as a person without exactly one
// thumbnail or with more than 12 faces.
[[noreturn]] void WriteUntilKilled(const std::string& folder, int progress_fd) {
  FaceRecognitionDatabase store(folder);
  for (int round = 0;; ++round) {
    const int person = store.insert_person("P" + std::to_string(round), "", "").id;
    for (int i = 0; i < 14; ++i) {
      auto similar = store.get_similar_face_list(facetest::WithCosineToAxis0(0.3 + 0.04 * i, 1 + i));
      store.insert_face(facetest::Crop(64, 64), facetest::WithCosineToAxis0(0.3 + 0.04 * i, 1 + i), similar, person,
                        true);
      const char tick = 1;
      if (write(progress_fd, &tick, 1) != 1) _exit(2);
    }
  }
}

// The writer, run only as the child of KillWriterMidStream (a new run of this test binary).
TEST(StoreCrash, DISABLED_WriterChild) {
  const char* folder = std::getenv(kWriterFolder);
  const char* fd = std::getenv(kWriterFd);
  if (!folder || !fd) GTEST_SKIP();
  WriteUntilKilled(folder, std::atoi(fd));
}

// Kills a fresh writer process once it has made `ticks` insertions plus a varying stretch of
// work, so that the kill lands at different points of an insertion.
void KillWriterMidStream(const std::string& folder, int ticks, int spin) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string fd_text = std::to_string(fds[1]);
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(fds[0]);
    setenv(kWriterFolder, folder.c_str(), 1);
    setenv(kWriterFd, fd_text.c_str(), 1);
    execl(self, self, "--gtest_filter=StoreCrash.DISABLED_WriterChild", "--gtest_also_run_disabled_tests",
          static_cast<char*>(nullptr));
    _exit(3);
  }
  close(fds[1]);
  for (int got = 0; got < ticks;) {
    char tick;
    ASSERT_EQ(read(fds[0], &tick, 1), 1) << "the writer ended early";
    ++got;
  }
  volatile int work = 0;
  for (int i = 0; i < spin; ++i) work = work + 1;
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  close(fds[0]);
  ASSERT_TRUE(WIFSIGNALED(status));
}

TEST(StoreCrash, KilledWriterLeavesAnIntactFile) {
  facetest::StoreFolder folder;
  const std::string db = folder.file("fr.db");
  int hot_journals = 0;
  for (int round = 0; round < 16; ++round) {
    // Each writer reopens the file the previous one was killed over.
    KillWriterMidStream(folder.prefix(), 15 + round, round * 250000);
    if (folder.exists("fr.db-journal") && std::filesystem::file_size(folder.file("fr.db-journal")) > 0) ++hot_journals;
    ASSERT_EQ(Sql(db, "PRAGMA integrity_check"), "ok") << "round " << round;
    ASSERT_EQ(Sql(db, "SELECT COUNT(*) FROM (SELECT person_id FROM face GROUP BY person_id HAVING COUNT(*) > 12 OR "
                      "SUM(is_thumbnail) != 1)"),
              "0")
        << "round " << round;
    ASSERT_EQ(Sql(db, "SELECT COUNT(*) FROM face WHERE feature_128 IS NULL OR norm_pwr IS NULL"), "0");
  }
  // Otherwise every kill fell between transactions and the test showed nothing.
  EXPECT_GT(hot_journals, 0);
  EXPECT_NE(Sql(db, "SELECT COUNT(*) FROM face"), "0");

  FaceRecognitionDatabase reopened(folder.prefix());
  ASSERT_TRUE(reopened.is_open());
  std::vector<FaceRecord> faces;
  reopened.query_all_face(faces);
  EXPECT_EQ(std::to_string(faces.size()), Sql(db, "SELECT COUNT(*) FROM face"));
  for (const FaceRecord& face : faces) {
    EXPECT_EQ(face.features.size(), 128u);
    EXPECT_TRUE(std::filesystem::exists(reopened.get_face_image_path(face.id))) << "face " << face.id;
  }
}

}  // namespace
