#pragma once

#include <sys/types.h>

#include <string>

// Where the relay's socket lives. With XDG_RUNTIME_DIR set: "$XDG_RUNTIME_DIR/" + the service
// name. Without it (or when it is not absolute): a private folder "/tmp/corvalle-<uid>/" with
// the same file name. Both the relay and its clients resolve the same path.
inline constexpr const char* kRelayServiceName = "com.tarrowin.Studio.assistant";

struct RelaySocketLocation {
  std::string folder;
  std::string path;
};

// `xdgRuntimeDir` may be null. Pure: touches no file.
RelaySocketLocation RelaySocketLocationFor(const char* xdgRuntimeDir, uid_t uid);
// The location for this process's environment and effective user.
RelaySocketLocation DefaultRelaySocketLocation();

// Makes sure `folder` is a private folder of `owner`: creates it (mode 0700) when missing, and
// refuses a symbolic link, a non-folder, or a folder owned by anybody else. A folder of
// `owner` open to others is narrowed to 0700. Answers an empty text on success, else the reason.
std::string SecureSocketFolder(const std::string& folder, uid_t owner);
