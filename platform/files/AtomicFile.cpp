#include "files/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace {

std::string Reason(const char* step, int error) { return std::string(step) + ": " + std::strerror(error); }

}  // namespace

std::string WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
  if (path.empty() || !path.has_filename()) return "no file path";
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return Reason("cannot create a temporary file", errno);

  auto fail = [&](const char* step) {
    int saved = errno;
    ::close(fd);
    ::unlink(pattern.c_str());
    return Reason(step, saved);
  };
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t written = ::write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail("cannot write");
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  if (::fchmod(fd, 0644) != 0) return fail("cannot set the file mode");
  if (::fsync(fd) != 0) return fail("cannot flush");
  if (::close(fd) != 0) {
    int saved = errno;
    ::unlink(pattern.c_str());
    return Reason("cannot close", saved);
  }
  if (::rename(pattern.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(pattern.c_str());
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
