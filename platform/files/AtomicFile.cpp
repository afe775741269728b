#include "files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>

namespace {

// A named temporary file older than this was left by a writer that died between naming it and
// the rename; a younger one may belong to a writer at work.
constexpr auto kStaleTemporaryAge = std::chrono::minutes(1);
constexpr int kMaxLinkHops = 40;
constexpr const char* kSuffixLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string Reason(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

// The file a write to `path` lands in: links are followed to their target, which need not exist.
std::string FollowLinks(std::filesystem::path path, std::filesystem::path& target) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    if (!std::filesystem::is_symlink(status)) {
      target = std::move(path);
      return {};
    }
    std::filesystem::path next = std::filesystem::read_symlink(path, error);
    if (error) return "cannot read the link \"" + path.string() + "\": " + error.message();
    path = next.is_absolute() ? next : path.parent_path() / next;
  }
  return "\"" + path.string() + "\" is reached through too many links";
}

// ".<name>." followed by six letters or digits: what this writer and mkstemp name their files.
bool IsTemporaryOf(const std::string& entry, const std::string& name) {
  const std::string prefix = "." + name + ".";
  if (entry.size() != prefix.size() + 6 || entry.compare(0, prefix.size(), prefix) != 0) return false;
  return entry.find_first_not_of(kSuffixLetters, prefix.size()) == std::string::npos;
}

void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& name) {
  std::error_code error;
  const auto now = std::filesystem::file_time_type::clock::now();
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!IsTemporaryOf(it->path().filename().string(), name)) continue;
    std::error_code ignored;
    if (!it->is_regular_file(ignored) || it->is_symlink(ignored)) continue;
    const auto written = it->last_write_time(ignored);
    if (!ignored && now - written > kStaleTemporaryAge) std::filesystem::remove(it->path(), ignored);
  }
}

std::string RandomSuffix() {
  static thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::strlen(kSuffixLetters)) - 1);
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kSuffixLetters[pick(generator)];
  return suffix;
}

std::string WriteAll(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return Reason("cannot write", errno);
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return {};
}

// The process's file-creation mask, read without changing it (umask() would, for every thread).
mode_t CurrentUmask() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("Umask:", 0) == 0) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
  }
  return 022;
}

}  // namespace

std::string WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  if (path.empty() || !path.has_filename()) return "no file path";
  std::filesystem::path target;
  if (std::string failure = FollowLinks(path, target); !failure.empty()) return failure;
  std::filesystem::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  const std::string name = target.filename().string();
  RemoveStaleTemporaries(folder, name);

  struct stat existing {};
  const bool replacing = ::stat(target.c_str(), &existing) == 0;

  // Written unnamed, so a writer that dies on the way leaves nothing; named only for the rename.
  std::string temporary;
  int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  const bool unnamed = fd >= 0;
  if (!unnamed) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Reason("cannot create a temporary file", errno);
    temporary = (folder / ("." + name + ".XXXXXX")).string();
    fd = ::mkstemp(temporary.data());
    if (fd < 0) return Reason("cannot create a temporary file", errno);
  }
  auto fail = [&](const std::string& reason) {
    ::close(fd);
    if (!temporary.empty()) ::unlink(temporary.c_str());
    return reason;
  };

  if (std::string failure = WriteAll(fd, bytes); !failure.empty()) return fail(failure);
  // The unnamed file already has the mode a new file gets (0666 less the umask).
  if (replacing || !unnamed) {
    const mode_t mode = replacing ? existing.st_mode & 07777 : 0666 & ~CurrentUmask();
    if (::fchmod(fd, mode) != 0) return fail(Reason("cannot set the file mode", errno));
  }
  if (::fsync(fd) != 0) return fail(Reason("cannot flush", errno));
  if (unnamed) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    for (int attempt = 0;; ++attempt) {
      temporary = (folder / ("." + name + "." + RandomSuffix())).string();
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) break;
      const int saved = errno;
      temporary.clear();
      if (saved != EEXIST || attempt == 100) return fail(Reason("cannot name the temporary file", saved));
    }
  }
  if (::close(fd) != 0) {
    int saved = errno;
    ::unlink(temporary.c_str());
    return Reason("cannot close", saved);
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    int saved = errno;
    ::unlink(temporary.c_str());
    return Reason("cannot replace the file", saved);
  }
  // The rename itself must survive a power cut too.
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

std::string ReadWholeFile(const std::filesystem::path& path, std::string& bytes) {
  bytes.clear();
  std::error_code error;
  if (path.empty()) return "no file path";
  if (std::filesystem::is_directory(path, error)) return "\"" + path.string() + "\" is a folder";
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot open \"" + path.string() + "\": " + std::strerror(errno);
  std::ostringstream content;
  content << in.rdbuf();
  if (in.bad()) return "cannot read \"" + path.string() + "\"";
  bytes = std::move(content).str();
  return {};
}

std::string KeepDamagedFile(const std::filesystem::path& path, std::filesystem::path& keptAs) {
  keptAs = path;
  keptAs += ".damaged";
  if (::rename(path.c_str(), keptAs.c_str()) != 0) {
    const int saved = errno;
    keptAs.clear();
    return Reason("cannot keep the damaged file aside", saved);
  }
  return {};
}
