#pragma once

#include <functional>
#include <string>
#include <vector>

// What the update flow asks of its window: which of the five screens to fade in, with which
// texts, and the closures their buttons run. Main thread only.
class UpdaterScreens {
 public:
  virtual ~UpdaterScreens() = default;
  virtual void showPrivacyView() = 0;
  virtual void showConnectView() = 0;  // searching
  virtual void showConnectError(const std::string& message) = 0;
  // Types: 1 camera starting, 2 audio updating, 3 audio starting, 4 downloading, other camera updating.
  virtual void showProgressView(int type) = 0;
  virtual void showCompleteView(const std::string& cameraName) = 0;
  virtual void showLatestVersion(const std::vector<std::string>& names, std::function<void()> action) = 0;
  virtual void showInstallError(const std::string& name, std::function<void()> action) = 0;
  // The update service could not be asked (no answer, or one that could not be read).
  virtual void showCheckFailed(std::function<void()> action) = 0;
  virtual void setUvcProgress(int value) = 0;
  virtual void setUacProgress(int value) = 0;
  virtual void terminate() = 0;
};
