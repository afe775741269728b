#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "OstrelExport.h"

class HidBackend;
class HidRunLoop;
class VolumeService;

// What an OstrelUpdater runs on, for callers that bring their own (tests, simulations). The
// back end must post its events on `loop`.
struct OstrelUpdaterParts {
  std::shared_ptr<HidRunLoop> loop;
  std::shared_ptr<HidBackend> backend;
  std::shared_ptr<VolumeService> volumes;
  std::function<void(std::chrono::milliseconds)> sleep;  // the volume search's wait; none = no wait
  std::function<void(const std::string&)> print;        // diagnostic lines; none = standard output
};

// Updates the firmware of a USB audio device over its HID command channel and its mass-storage
// volume.
//
// Create it, register the callbacks, wait until `isUacConnected`, then call FirmwareUpdate().
// Device matching starts at creation on a HID thread of the object's own. Every callback runs
// on that thread, synchronously while the update works: hand user-interface work on to your own
// main thread, and never destroy the object from inside a callback. Progress comes before every
// step and every second while a state waits (the raw state value, 2 to 18); afterwards exactly
// one of the privacy-view (the firmware could not be written to the device's volume),
// installation-error (any other failure) or complete callbacks ends the update.
class OSTREL_EXPORT OstrelUpdater {
 public:
  // The real HID devices (hidraw) and mounted volumes (ejected through udisks).
  OstrelUpdater(int vendorId, int productId, std::string filePath);
  OstrelUpdater(int vendorId, int productId, std::string filePath, OstrelUpdaterParts parts);
  ~OstrelUpdater();  // close()
  OstrelUpdater(const OstrelUpdater&) = delete;
  OstrelUpdater& operator=(const OstrelUpdater&) = delete;

  // Only the first registration counts. Any thread.
  void RegisterDeviceCB(std::function<void()> progressView, std::function<void(int)> progress,
                        std::function<void()> privacyView, std::function<void()> installationErrorView,
                        std::function<void()> complete);
  // Starts the update from the device identity, also while one runs. Returns at once. Without a
  // connected device the installation-error callback follows.
  void FirmwareUpdate();
  // Stops the update, ends matching and joins the HID thread; no callback comes afterwards.
  // Any thread but the HID thread.
  void close();

  // The file given at creation; changing it later does not change what is installed.
  std::string filePath;
  // Set once the audio device has been announced; never cleared by the framework.
  std::atomic<bool> isUacConnected{false};

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
