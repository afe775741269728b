#pragma once

#include <sys/types.h>

#include <string>

// Where the relay's socket lives: "$XDG_RUNTIME_DIR/" + the service name. Both the relay and its
// clients resolve the same path. Without a runtime folder there is no default: any predictable
// name in a shared folder such as /tmp could be taken first by another user.
inline constexpr const char* kRelayServiceName = "com.tarrowin.Studio.assistant";

struct RelaySocketLocation {
  std::string folder;
  std::string path;   // empty when there is no default location
  std::string error;  // then: what to do instead
};

// `xdgRuntimeDir` may be null; a relative one counts as unset. Pure: touches no file.
RelaySocketLocation RelaySocketLocationFor(const char* xdgRuntimeDir, uid_t uid);
// The location for this process's environment and effective user.
RelaySocketLocation DefaultRelaySocketLocation();

// Checks that `folder` is an existing folder of `owner`, not a symbolic link. Creates and
// changes nothing: the folder is the caller's (or the session's) choice. Answers an empty text
// when it will do, else the reason.
std::string CheckSocketFolder(const std::string& folder, uid_t owner);
