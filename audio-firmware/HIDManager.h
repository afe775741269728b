#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Diagnostics.h"
#include "HIDComm.h"
#include "HIDDriver.h"
#include "HIDDriverDelegate.h"
#include "HIDNotification.h"
#include "HIDUpdateFlow.h"
#include "MassStorage.h"
#include "hid/HidBackend.h"
#include "hid/HidRunLoop.h"
#include "volumes/VolumeService.h"

// The framework's centre: the attached audio devices, the one commands go to, the answer
// handling, the device-information queries and the update state machine with its 1-second
// timer. Everything runs on the HID run loop, which serialises device events, answers, ticks
// and start calls; the fields below belong to that thread. Notifications go to this manager's
// own sink, synchronously, on that thread.
class HIDManager : public HIDDriverDelegate {
 public:
  struct Environment {
    HidRunLoop& loop;
    HidBackend& backend;
    VolumeService& volumes;
    MassStorage::Sleep sleep;  // the volume search's wait
    PrintLine print;
    NotificationSink post;
  };

  // Starts device matching on the loop at once.
  HIDManager(int vendorId, int productId, std::string filePath, Environment environment);
  ~HIDManager() override;
  HIDManager(const HIDManager&) = delete;
  HIDManager& operator=(const HIDManager&) = delete;

  std::unique_ptr<HIDDriver> rfDeviceDriver;
  std::string filePath;
  std::string mediaPath;
  std::shared_ptr<HIDComm> connectedDevice;
  std::vector<std::shared_ptr<HIDComm>> devices;
  std::int32_t selectedIndex = -1;
  HIDUPDATE_FLOW flowStatus = HIDUPDATE_FLOW::UAC_UPDATE_FLOW_IDLE;
  int retryCount = 0;
  int waitCount = 0;
  std::optional<HidRunLoop::TimerId> waitTimer;
  std::string backupStorageID;

  // Begins an update at the device identity, from any state, once the firmware file is found to
  // be a regular, non-empty file (else the update fails at once, before anything is sent).
  void start();
  // Ends matching and the timer; nothing runs afterwards.
  void close();

  void FirmwareUpdateFlow(bool answered, const std::optional<std::vector<std::uint8_t>>& answer);
  void EnableWaitTimer(bool enable, std::chrono::milliseconds interval = std::chrono::seconds{1}, bool repeats = true);
  void checkWaitTimer();
  // Ends the update in the error state. A device switched to its update mode ("kernel_1" sent)
  // that has not yet accepted "start_update" is sent "reboot" once, the one command that takes
  // it back to normal; during the install itself nothing is sent.
  void postNotificationError(const std::optional<std::string>& error, const std::optional<std::string>& id,
                             const std::optional<std::string>& name);

  bool searchMassStorage(const std::string& storageId, std::string& volumePath);
  bool copyToMassStorage(const std::string& volumePath, const std::string& firmwarePath);
  bool ejectMassStorage(const std::string& storageId);

  // HIDDriverDelegate
  void delegateConnect(const HIDDevice& device) override;
  void delegateDisconnect(const std::string& id) override;
  std::shared_ptr<HIDComm> connectedComm() const override { return connectedDevice; }
  void handleAnswer(std::vector<std::uint8_t> answer) override;

  // An install that stays "Processing" longer than this many polls fails.
  static constexpr int kMaxProcessingPolls = 600;
  static constexpr const char* kUpdateFlagError = "Unknown update flag!!";
  static constexpr const char* kInstallTimeoutError = "Update timed out!!";
  // Not "Can not save file!!": that one asks the user for file access, which would not help.
  static constexpr const char* kFirmwareFileError = "Can not read firmware file!!";

 private:
  using Answer = std::optional<std::vector<std::uint8_t>>;

  void FlowGetVersion(bool answered, const Answer& answer);
  void FlowCheckUpdateFlag(bool answered, const Answer& answer);
  void FlowRemountStorage(bool answered, const Answer& answer);
  void FlowChangeMode(bool answered, const Answer& answer, HIDMODE mode);
  void FlowWaitChangeState(bool answered, const Answer& answer, HIDUPDATE_FLOW next);
  void FlowIsHIDDevice(bool answered, const Answer& answer);
  void FlowGetUSBStorage(bool answered, const Answer& answer);
  void FlowUploadFirmwareFile(bool answered, const Answer& answer, const std::string& volumePath,
                              const std::string& firmwarePath);
  void FlowStartUpdate(bool answered, const Answer& answer);
  void FlowGetState(bool answered, const Answer& answer, std::int32_t stage);

  // Sends when a device is connected and the retry allows; otherwise fails the update.
  bool CanSend();
  bool SendWithRetry(const std::string& command, const std::optional<std::string>& payload = std::nullopt);
  void Fail(const std::string& message);  // with the connected device's id and name
  void Post(const char* name, NotificationObject object);
  NotificationObject DeviceObject() const;
  void RunFollowUps();

  HidRunLoop& loop_;
  HidBackend& backend_;
  MassStorage storage_;
  PrintLine print_;
  NotificationSink post_;
  // A device counts as back after a mode switch only once its removal was seen.
  bool removal_seen_ = true;
  // "kernel_1" went out and "start_update" has not been accepted yet.
  bool left_normal_mode_ = false;
  int processing_polls_ = 0;
  bool closed_ = false;
};
