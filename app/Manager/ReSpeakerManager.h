#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "Manager/CameraControlLog.h"
#include "usb/UsbConnector.h"

// Voice activity and talker direction from the USB microphone array (0x2886:0x0018), read with
// two vendor requests.
//
// Failure answers: with no array open a read answers 0 without a transfer; a failed transfer
// answers 0 as well (the answer buffer is cleared first). Nothing is reported for a failed read.
// Threads: any thread. A read blocks its caller for the transfer, up to the array's 100-second
// timeout, without holding the lock, so an open from another thread never waits behind a
// hung read (the old handle stays alive until that read returns).
class ReSpeakerManager {
 public:
  struct Dependencies {
    std::shared_ptr<UsbConnector> connector;
    std::shared_ptr<CameraControlLog> log;
  };

  static constexpr std::uint16_t kVendorId = 0x2886;
  static constexpr std::uint16_t kProductId = 0x0018;
  static constexpr std::chrono::milliseconds kReadTimeout{100000};

  explicit ReSpeakerManager(Dependencies dependencies);
  // The process's one instance (libusb, standard output and syslog unless set before).
  static ReSpeakerManager& shared();
  static void setSharedDependencies(Dependencies dependencies);

  // Opens the array; true only when it was listed and opened. The result code goes to status().
  bool checkRespeaker();
  // 0: the list was read (a device may or may not be open), 1: no USB library, 2: no devices.
  int openUSBFromVID(std::uint16_t vid, std::uint16_t pid);
  int getVoice();
  int getDoaAngle();
  void getDoaAngleFormat(const std::function<void(int voice, int angle)>& complete);
  // Closes the array and leaves the USB library.
  void disconnected();

  std::uint64_t status() const;
  bool isOpen() const;

  // Byte 0, plus 256 when byte 1 is 1.
  static int decodeValue(std::uint8_t low, std::uint8_t high);

 private:
  int read(std::uint16_t value, std::uint16_t index);

  Dependencies deps_;
  mutable std::mutex mutex_;
  std::shared_ptr<UvcTransport> respeaker_device_;
  std::uint64_t status_ = 2;
};
