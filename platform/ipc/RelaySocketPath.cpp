/*
 * Derives the relay's socket path from XDG_RUNTIME_DIR and checks the folder that holds it.
 * Working out the location touches no file; CheckSocketFolder is the separate step that opens the
 * folder.
 */
#include "ipc/RelaySocketPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "ipc/UniqueFd.h"

RelaySocketLocation RelaySocketLocationFor(const char* xdgRuntimeDir, uid_t uid) {
  RelaySocketLocation location;
  // A relative folder would make the path depend on the current directory.
  if (xdgRuntimeDir == nullptr || xdgRuntimeDir[0] != '/') {
    location.error = "XDG_RUNTIME_DIR is not set to an absolute folder: set XDG_RUNTIME_DIR to your private runtime "
                     "folder (usually /run/user/" + std::to_string(uid) + ") or give the socket path with --socket";
    return location;
  }
  location.folder = xdgRuntimeDir;
  while (location.folder.size() > 1 && location.folder.back() == '/') location.folder.pop_back();
  // "/run/user/1000//" is trimmed to "/run/user/1000" and gets one slash before the name, while
  // "/" gets none added.
  location.path = location.folder + (location.folder == "/" ? "" : "/") + kRelayServiceName;
  return location;
}

RelaySocketLocation DefaultRelaySocketLocation() {
  return RelaySocketLocationFor(std::getenv("XDG_RUNTIME_DIR"), geteuid());
}

std::string CheckSocketFolder(const std::string& folder, uid_t owner) {
  // O_NOFOLLOW refuses a link at the last step; the checks below run on what was opened.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) {
    // Both codes can come from the open flags when the last step is a link or a plain file.
    if (errno == ELOOP || errno == ENOTDIR) return folder + " is not a folder (or is a link)";
    return "cannot open " + folder + ": " + std::strerror(errno);
  }
  struct stat st {};
  if (::fstat(dir.get(), &st) != 0) return "cannot inspect " + folder + ": " + std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) return folder + " is not a folder";
  if (st.st_uid != owner) return folder + " belongs to another user";
  // An empty text means the folder passed.
  return {};
}
