#include "OstrelUpdater.h"

#include <mutex>
#include <thread>
#include <utility>

#include "HIDManager.h"
#include "dispatch/SteadyClock.h"
#include "hid/HidThread.h"
#include "hid/HidapiBackend.h"
#include "volumes/ProcessRunner.h"
#include "volumes/SystemVolumes.h"

namespace {

const SteadyClock& HidClock() {
  static const SteadyClock clock;
  return clock;
}

// The real volumes keep their runner with them.
class SystemVolumesWithRunner : public VolumeService {
 public:
  SystemVolumesWithRunner() : volumes_(runner_) {}
  std::optional<std::vector<std::string>> MountedVolumes() override { return volumes_.MountedVolumes(); }
  bool Eject(const std::string& mountPoint) override { return volumes_.Eject(mountPoint); }

 private:
  SpawnProcessRunner runner_;
  SystemVolumes volumes_;
};

OstrelUpdaterParts SystemParts() {
  OstrelUpdaterParts parts;
  parts.loop = std::make_shared<HidThread>("ostrel.hid", HidClock());
  parts.backend = std::make_shared<HidapiBackend>(*parts.loop);
  parts.volumes = std::make_shared<SystemVolumesWithRunner>();
  parts.sleep = [](std::chrono::milliseconds span) { std::this_thread::sleep_for(span); };
  return parts;
}

}  // namespace

struct OstrelUpdater::Impl {
  OstrelUpdaterParts parts;
  std::unique_ptr<HIDManager> hidManager;
  PrintLine print;
  std::mutex mutex;  // guards the callbacks, registered on the caller's thread and run on the HID thread
  bool isHookUacCB = false;
  std::function<void()> setUpdateProgressViewCB;
  std::function<void(int)> setUpdateProgressCB;
  std::function<void()> setPrivacyViewCB;
  std::function<void()> setInstallationErrorViewCB;
  std::function<void()> completeUpdateCB;
  bool closed = false;

  template <typename Callback, typename... Args>
  void Call(Callback Impl::*callback, Args... args) {
    Callback copy;
    {
      std::lock_guard lock(mutex);
      if (!isHookUacCB) return;
      copy = this->*callback;
    }
    if (copy) copy(args...);
  }
};

OstrelUpdater::OstrelUpdater(int vendorId, int productId, std::string path)
    : OstrelUpdater(vendorId, productId, std::move(path), SystemParts()) {}

OstrelUpdater::OstrelUpdater(int vendorId, int productId, std::string path, OstrelUpdaterParts parts)
    : filePath(path), impl_(std::make_unique<Impl>()) {
  impl_->parts = std::move(parts);
  impl_->print = impl_->parts.print ? impl_->parts.print : StandardOutputPrinter();
  Impl* impl = impl_.get();
  HIDManager::Environment environment{*impl->parts.loop, *impl->parts.backend, *impl->parts.volumes,
                                      impl->parts.sleep, impl->print, {}};
  // The connection is remembered from the start: on our own HID thread it can come before the
  // caller had a chance to register.
  environment.post = [this, impl](std::string_view name, const NotificationObject& object) {
    if (name == HIDManagerConnected) {
      const std::string* id = NotificationText(object, "id");
      const std::string* device_name = NotificationText(object, "name");
      if (!id || !device_name) return;
      impl->print("HIDConnect:" + *device_name + ":" + *id);
      isUacConnected = true;
    } else if (name == HIDManagerStartUpdate) {
      impl->Call(&Impl::setUpdateProgressViewCB);
    } else if (name == HIDManagerUpdating) {
      auto it = object.find("progress");
      if (it == object.end()) return;
      if (const auto* progress = std::get_if<std::int64_t>(&it->second)) {
        impl->Call(&Impl::setUpdateProgressCB, static_cast<int>(*progress));
      }
    } else if (name == HIDManagerCompleteUpdate) {
      impl->Call(&Impl::completeUpdateCB);
    } else if (name == HIDManagerError) {
      const std::string* error = NotificationText(object, "error");
      const std::string* id = NotificationText(object, "id");
      const std::string* device_name = NotificationText(object, "name");
      if (!error || !id || !device_name) return;
      impl->print("HIDError:" + *error + "," + *device_name + ":" + *id);
      if (*error == "Can not save file!!") {
        impl->Call(&Impl::setPrivacyViewCB);
      } else {
        impl->Call(&Impl::setInstallationErrorViewCB);
      }
    }
  };
  impl_->hidManager = std::make_unique<HIDManager>(vendorId, productId, std::move(path), std::move(environment));
}

OstrelUpdater::~OstrelUpdater() { close(); }

void OstrelUpdater::RegisterDeviceCB(std::function<void()> progressView, std::function<void(int)> progress,
                                     std::function<void()> privacyView, std::function<void()> installationErrorView,
                                     std::function<void()> complete) {
  std::lock_guard lock(impl_->mutex);
  if (impl_->isHookUacCB) return;
  impl_->isHookUacCB = true;
  impl_->setUpdateProgressViewCB = std::move(progressView);
  impl_->setUpdateProgressCB = std::move(progress);
  impl_->setPrivacyViewCB = std::move(privacyView);
  impl_->setInstallationErrorViewCB = std::move(installationErrorView);
  impl_->completeUpdateCB = std::move(complete);
}

void OstrelUpdater::FirmwareUpdate() {
  HIDManager* manager = impl_->hidManager.get();
  impl_->parts.loop->Post([manager] { manager->start(); });
}

void OstrelUpdater::close() {
  if (!impl_ || impl_->closed) return;
  impl_->closed = true;
  // The loop first: once it has stopped nothing runs on it, not even a late start of the back
  // end, and the back end's own threads post into it in vain until they are joined.
  impl_->parts.loop->Stop();
  impl_->parts.backend->Stop();
  impl_->hidManager->close();
}
