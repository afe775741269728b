#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Extensions/CameraProjection.h"

#include "Manager/CameraControlLog.h"
#include "dispatch/MainQueue.h"
#include "usb/UsbConnector.h"


// A direction-of-arrival reading of the camera. Type 1: the camera has no direction device.
struct DoaFormat {
  std::int32_t type = 4;
  bool valid = false;
  std::int32_t angle = 0;
  bool operator==(const DoaFormat&) const = default;
};

// A processing-unit control's range and current value, as last read or set.
struct ControlRange {
  std::int16_t max = 0;
  std::int16_t min = 0;
  std::int16_t cur = 0;
};

// One capture format of the device, as the capture layer lists it.
struct CaptureFormatDescription {
  std::string formatName;  // e.g. "MJPEG"
  std::int32_t width = 0;
  std::int32_t height = 0;
};

enum class TransferKind { set, get };

// Everything said to the camera over USB control requests: identity, image controls, capture
// mode and projection, vertical field of view, direction of arrival and the firmware update.
//
// Failure answers: with no camera open nothing is sent; getters give zeros, setters false,
// getCameraFormat an all-zero format. A failed get leaves the stored value; a failed set leaves
// the stored current value and reports false. A short answer counts as success and only the
// bytes received are decoded (the rest reads as zero); no text is read past its field.
// Nothing throws; trouble is reported in the log's printed lines.
//
// Threads: any thread may call. The getters, getInfo, getXuid, getChipId, cmd, setResolution,
// getCameraFormat, getProjectionInfo, setUpdateMode and triggerUpdate block their caller for the
// transfers (and fixed waits) and call their block on the caller's thread. The setters,
// setVerticalFov, getDoaFormat, checkStatus and the status loop transfer on the background queue
// and call their block on the main queue. Transfers are serialised by one lock, which also
// guards the answer records; blocks run without it.
class USBManager : public std::enable_shared_from_this<USBManager> {
 public:
  struct Dependencies {
    std::shared_ptr<UsbConnector> connector;
    std::shared_ptr<MainQueue> mainQueue;        // where completions are delivered
    std::shared_ptr<MainQueue> backgroundQueue;  // where the asynchronous transfers run
    std::shared_ptr<CameraControlLog> log;
    // The fixed waits of the update commands and the status loop; tests pass a recorder.
    std::function<void(std::chrono::milliseconds)> sleep;
    // The updater's copy also prints each transfer's result.
    bool printTransferResults = false;
    // The status loop gives up (reporting status 6, error) after this many failed reads in a
    // row, so a camera that never comes back cannot leave it polling stale progress forever.
    int statusLoopFailureLimit = 120;
  };

  static constexpr std::chrono::milliseconds kTransferTimeout{1000};
  static constexpr std::uint8_t kStatusComplete = 5;
  static constexpr std::uint8_t kStatusError = 6;

  static std::shared_ptr<USBManager> create(Dependencies dependencies);
  // The process's one instance, made on first use from the dependencies set before (programs
  // set them at start; without them it opens cameras through their video nodes and delivers
  // completions on a worker thread of its own).
  static std::shared_ptr<USBManager> shared();
  static void setSharedDependencies(Dependencies dependencies);
  ~USBManager();

  // Opening. Answers 0 when the device list was read (isConnect tells whether a camera was
  // opened), 1 when the USB library cannot start, 2 when no device is listed. A previous handle
  // is closed first.
  int openUSBFromVID(std::uint16_t vid, std::uint16_t pid);
  // The same, limited to the device at a sysfs folder (the camera being captured).
  int openUSBAtPath(std::uint16_t vid, std::uint16_t pid, const std::string& sysfsPath);
  void closeUSB();

  // Transfer primitives: true when a camera is open and the transfer answered >= 0.
  // Processing unit 2, 8-byte argument; a get zeroes it first and keeps only the bytes received.
  bool controlUVCWarp(TransferKind kind, std::uint8_t request, std::uint16_t control,
                      std::span<std::uint8_t, 8> argument);
  // Extension unit 3; wLength is the argument's size.
  bool controlXUWarp(TransferKind kind, std::uint16_t control, std::span<std::uint8_t> argument);
  // Any unit (index 0x0400 for unit 4).
  bool controlXUWarp(TransferKind kind, std::uint16_t control, std::uint16_t index,
                     std::span<std::uint8_t> argument);

  // Identity.
  void getInfo();
  std::string getXuid();
  std::string getChipId();
  // Sends a command text of at most 60 bytes; the block gets the reply's first line without
  // "0x", or an empty text on failure or for a longer command.
  void cmd(std::string_view command, const std::function<void(std::string)>& complete);

  // Capture mode.
  void getCameraFormat(std::span<const CaptureFormatDescription> formats,
                       const std::function<void(CameraFormat, std::optional<std::size_t>)>& complete);
  CameraFormat setResolution(std::uint16_t width, std::uint16_t height);
  using ProjectionBlock = std::function<void(int type, int max_hfov, int max_vfov, int hfov, int vfov,
                                             int width, int height)>;
  void getProjectionInfo(const ProjectionBlock& complete);

  // Image controls. Getters call the block with cur, min, max (zeros when not open).
  using RangeBlock = std::function<void(double cur, double min, double max)>;
  using DoneBlock = std::function<void(bool)>;
  void getBrightness(const RangeBlock& complete);
  void getFlicker(const RangeBlock& complete);
  void getContrast(const RangeBlock& complete);
  void getSaturation(const RangeBlock& complete);
  void getSharpness(const RangeBlock& complete);
  void getGamma(const RangeBlock& complete);
  // A fraction 0..1 of the control's range (values outside are held to it; NaN is refused).
  void setBrightness(double fraction, DoneBlock complete);
  void setContrast(double fraction, DoneBlock complete);
  void setSaturation(double fraction, DoneBlock complete);
  void setSharpness(double fraction, DoneBlock complete);
  void setGamma(double fraction, DoneBlock complete);
  void setFlicker(int mode, DoneBlock complete);

  // Protocol version 5 and up; below it the blocks get false and {4, false, 0} at once.
  void setVerticalFov(int value, DoneBlock complete);
  void getDoaFormat(std::function<void(DoaFormat)> complete);

  // Firmware update.
  using StatusBlock = std::function<void(std::uint8_t status, std::uint8_t progress)>;
  void checkStatus(StatusBlock complete);
  // Polls once a second until a status of 5 or 6 has been delivered (or the manager is gone).
  void startCheckStatusLoop(StatusBlock complete);
  void setUpdateMode(const DoneBlock& complete);  // waits 10 s after the command
  void triggerUpdate(const DoneBlock& complete);  // waits 5 s after the command

  // State.
  bool isConnect() const;
  std::uint64_t status() const;
  std::int64_t api_version() const;
  std::string deviceName() const;
  void setDeviceName(std::string name);
  std::string firmwareVersion() const;
  std::string chipId() const;
  std::string machineId() const;
  std::string vendor_id() const;
  std::string product_id() const;
  ControlRange brightness() const;
  ControlRange flicker() const;
  ControlRange contrast() const;
  ControlRange saturation() const;
  ControlRange sharpness() const;
  ControlRange gamma() const;

 private:
  explicit USBManager(Dependencies dependencies);

  int open(const UsbDeviceQuery& query);
  bool transferLocked(TransferKind kind, std::uint8_t request, std::uint16_t control, std::uint16_t index,
                      std::span<std::uint8_t> argument, const char* reportFormat);
  bool uvcLocked(TransferKind kind, std::uint8_t request, std::uint16_t control, std::span<std::uint8_t, 8> argument);
  bool xuLocked(TransferKind kind, std::uint16_t control, std::uint16_t index, std::span<std::uint8_t> argument);
  std::string getXuidLocked();
  std::string getChipIdLocked();
  bool commandLocked(std::string_view command, std::uint8_t* replyLength, std::string* reply);
  CameraFormat setResolutionLocked(std::uint16_t width, std::uint16_t height);
  void getControl(int index, const RangeBlock& complete);
  void setControl(int index, double fraction, DoneBlock complete);
  void update(std::uint8_t value, std::chrono::milliseconds wait, const DoneBlock& complete);
  void pollStatus(StatusBlock complete, int failures);
  void deliver(std::function<void()> work);
  void background(std::function<void(USBManager&)> work);
  void print(const std::string& line) const;

  Dependencies deps_;
  mutable std::mutex mutex_;
  std::shared_ptr<UvcTransport> camera_device_;
  std::uint64_t status_ = 2;
  std::int64_t api_version_ = 0;
  std::string deviceName_;
  std::string firmwareVersion_;
  std::string chipId_;
  std::string machineId_;
  std::string vendor_id_;
  std::string product_id_;
  ControlRange ranges_[6];
  // Answer records shared by every request of their kind, as the camera last answered.
  std::array<std::uint8_t, 28> info_{};
  std::array<std::uint8_t, 14> resolution_{};
  std::array<std::uint8_t, 60> updateStatus_{};
};
