#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "hid/HidBackend.h"
#include "hid/HidRunLoop.h"

// A USB audio device behind the HID back-end interface, for tests and demonstrations. It answers
// the whole command set, switches between its normal and update modes by dropping off and
// coming back, and can be told to stay silent, answer garbage, never drop off or never return.
// All of its timing runs on the HID run loop, so a manual loop drives it in virtual time.
class SimulatedAudioDevice : public HidBackend {
 public:
  struct Identity {
    std::string serialNumber = "SIM0001";
    std::string product = "Simulated Audio";
    int vendorId = 0x2E8B;
    int productId = 0x5003;
    int maxInputReportSize = 64;
    std::string type = "M1";
    std::string hwVer = "1.0";
    std::string swVer = "1.2.3";
    std::string gitRev = "abc1234";
    std::string date = "2026-12-01";
    std::string lineMode = "usb";
    std::string storageId = "0123456789";
  };
  struct Behaviour {
    int updateFlag = 0;
    std::string modeSwitchWait = "1";  // answer to "kernel_1" and "reboot"
    std::string startUpdateAnswer = "OK";
    std::vector<std::string> installStates{"8", "5"};  // "get_state" answers in update mode; the last repeats
    std::string finalState = "1";                        // "get_state" answer after "reboot"
    std::chrono::milliseconds dropAfter{200};            // after a mode switch answer
    std::chrono::milliseconds returnAfter{2000};         // after dropping off
    std::chrono::milliseconds answerDelay{0};
    bool dropsOff = true;
    bool returns = true;
    std::set<std::string> silentCommands;                 // never answered
    std::map<std::string, std::vector<std::uint8_t>> rawAnswers;  // whole report in place of the answer
  };
  // Called when the device mounts its volume (on entering update mode and on "remount_disk"),
  // and on "start_update": answers whether the volume holds the firmware and was ejected.
  struct Hooks {
    std::function<void()> mountVolume;
    std::function<bool()> firmwareHandedOver;
  };

  SimulatedAudioDevice(HidRunLoop& loop, Identity identity, Behaviour behaviour, Hooks hooks = {});

  void Start(std::vector<HidFilter> filters, std::size_t inputBufferSize, HidEvents& events) override;
  bool SetOutputReport(const std::string& path, std::uint8_t reportId,
                       std::span<const std::uint8_t> report) override;
  void Stop() override;

  // Hot-plug by hand; Plug is a no-op while attached. Call on the loop's thread or before Start.
  void Plug();
  void Unplug();
  // Another device that is never answered (for example one with another serial number).
  void PlugOther(HidDeviceProperties device);

  enum class Mode { normal, update };
  Mode CurrentMode() const;
  // Every output report received, whole, in order.
  std::vector<std::vector<std::uint8_t>> Frames() const;
  // The command texts of the frames received.
  std::vector<std::string> Commands() const;
  Behaviour& behaviour() { return behaviour_; }

  static const char* const kPath;

 private:
  void Answer(const std::string& command, const std::string& text);
  void Deliver(std::vector<std::uint8_t> report);
  void SwitchMode(Mode target);
  HidDeviceProperties Properties() const;

  HidRunLoop& loop_;
  Identity identity_;
  Behaviour behaviour_;
  Hooks hooks_;
  HidEvents* events_ = nullptr;
  std::vector<HidFilter> filters_;
  std::size_t input_buffer_size_ = 64;
  std::atomic<bool> attached_{false};
  std::atomic<bool> started_{false};
  std::atomic<bool> stopped_{false};  // Stop may come from any thread
  Mode mode_ = Mode::normal;
  bool installing_ = false;
  std::size_t install_index_ = 0;
  mutable std::mutex mutex_;  // guards the records, which tests read from any thread
  std::vector<std::vector<std::uint8_t>> frames_;
  std::vector<std::string> commands_;
};
