#include "Manager/UpdateManager.h"

#include <filesystem>

#include "volumes/MarkerFile.h"
#include "volumes/SyncedCopy.h"

namespace {
constexpr const char* kMove = "moveFileToCamera(path:complete:)";
constexpr const char* kUnmount = "unmountDevice(completed:)";
}  // namespace

std::shared_ptr<UpdateManager> UpdateManager::create(Dependencies dependencies) {
  return std::shared_ptr<UpdateManager>(new UpdateManager(std::move(dependencies)));
}

std::string UpdateManager::findVolume(bool forCopy) const {
  const char* function = forCopy ? kMove : kUnmount;
  const std::string chipId = deps_.chipId ? deps_.chipId() : std::string();
  const auto volumes = deps_.volumes->MountedVolumes();
  if (!volumes) return {};
  std::string target;
  for (const std::string& volume : *volumes) {
    const std::string url = volume.ends_with('/') ? volume : volume + "/";
    std::string marker;
    if (auto text = ReadMarkerFile(volume, kMarkerName)) {
      marker = *text;
    } else {
      deps_.log->debug(forCopy ? "File not found :" + url : url, function);
    }
    if (forCopy && deps_.print) {
      deps_.print("volume chip id:" + marker);
      deps_.print("target chip id:" + chipId);
    }
    if (!chipId.empty() && marker.find(chipId) != std::string::npos) {
      target = volume;
      deps_.log->debug(forCopy ? "Find the chip ID " + marker + " volume path: " + volume : "Find the chip ID " + marker,
                       function);
    }
  }
  return target;
}

bool UpdateManager::copyFiles(const std::string& path, const std::string& volume, std::string& error) const {
  namespace fs = std::filesystem;
  const std::string localImage = path + "/update.img";
  const std::string localFile = deps_.appUpdateFile;
  const std::string volumeImage = volume + "/update.img";
  const std::string volumeFile = volume + "/qvo_app_update";
  deps_.log->debug("Local img path:" + localImage, kMove);
  deps_.log->debug("Local file path:" + localFile, kMove);
  deps_.log->debug("Volume img path:" + volumeImage, kMove);
  deps_.log->debug("Volume file path:" + volumeFile, kMove);
  std::error_code failure;
  if (localFile.empty() || !fs::is_regular_file(localFile, failure)) {
    error = "The updater's file \"qvo_app_update\" is missing.";
    return false;
  }
  for (const std::string& old : {volumeFile, volumeImage}) {
    if (fs::exists(fs::symlink_status(old, failure)) && !fs::remove(old, failure)) {
      error = "Cannot remove " + old + ": " + failure.message();
      return false;
    }
  }
  if (!CopyFileSynced(localImage, volumeImage)) {
    error = "Cannot copy " + localImage + " to " + volumeImage;
    return false;
  }
  if (!CopyFileSynced(localFile, volumeFile)) {
    error = "Cannot copy " + localFile + " to " + volumeFile;
    return false;
  }
  if (fs::remove_all(path, failure) == static_cast<std::uintmax_t>(-1) || failure) {
    error = "Cannot remove " + path + ": " + failure.message();
    return false;
  }
  return true;
}

void UpdateManager::answerAfter(std::chrono::seconds wait, bool answer, std::function<void(bool)> closure) {
  if (wait.count() == 0) {
    closure(answer);
    return;
  }
  std::weak_ptr<UpdateManager> weak = weak_from_this();
  waits_.push_back(deps_.scheduler->scheduleAfter(wait, [weak, answer, closure = std::move(closure)] {
    if (weak.lock()) closure(answer);
  }));
}

void UpdateManager::moveFileToCamera(const std::string& path, std::function<void(bool)> complete) {
  deps_.log->debug("Move img to camera", kMove);
  std::weak_ptr<UpdateManager> weak = weak_from_this();
  deps_.background->Post([weak, path, complete = std::move(complete)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    bool copied = false;
    const std::string volume = self->findVolume(true);
    if (!volume.empty()) {
      self->deps_.log->debug("Find the camera usb path", kMove);
      std::string error;
      copied = self->copyFiles(path, volume, error);
      self->deps_.log->debug(copied ? "Save file ok" : "Save file error:" + error, kMove);
    }
    self->deps_.mainQueue->Post([weak, copied, complete = std::move(complete)]() mutable {
      if (auto me = weak.lock()) me->answerAfter(copied ? kCopySettleWait : std::chrono::seconds{0}, copied, std::move(complete));
    });
  });
}

void UpdateManager::unmountDevice(std::function<void(bool)> completed) {
  deps_.log->debug("Start unmount device", kUnmount);
  std::weak_ptr<UpdateManager> weak = weak_from_this();
  deps_.background->Post([weak, completed = std::move(completed)]() mutable {
    auto self = weak.lock();
    if (!self) return;
    const std::string volume = self->findVolume(false);
    bool found = !volume.empty();
    bool ejected = false;
    if (found) {
      ejected = self->deps_.volumes->Eject(volume);
      self->deps_.log->debug(std::string("Device eject success:") + (ejected ? "true" : "false"), kUnmount);
    }
    self->deps_.mainQueue->Post([weak, found, ejected, completed = std::move(completed)]() mutable {
      if (auto me = weak.lock()) me->answerAfter(found ? kEjectSettleWait : std::chrono::seconds{0}, ejected, std::move(completed));
    });
  });
}
