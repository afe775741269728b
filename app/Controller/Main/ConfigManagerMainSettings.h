/*
 * Adapts the application's ConfigManager to the MainSettings port, so the window reads and writes
 * its settings through an interface. It keeps no copy: a read takes the manager's present value
 * and a write changes the manager itself.
 */
#pragma once

#include "MainWindowPorts.h"
#include "Manager/ConfigManager.h"

// The window's settings on the application's ConfigManager (main thread, like the window).
class ConfigManagerMainSettings final : public main_window::MainSettings {
 public:
  explicit ConfigManagerMainSettings(ConfigManager& config) : c_(config) {}

  bool showPowerby() const override { return c_.showPowerby; }
  bool defaultSimple() const override { return c_.defaultSimple; }
  void setDefaultLargeNavigator(bool on) override { c_.defaultLargeNavigator = on; }
  std::string companyNo() const override { return c_.verdor; }
  // The casts are explicit because a braced list refuses an implicit narrowing conversion.
  std::array<int, 3> fovValues() const override {
    return {static_cast<int>(c_.fov1Value), static_cast<int>(c_.fov2Value), static_cast<int>(c_.fov3Value)};
  }
  std::array<int, 3> speakColor() const override {
    return {static_cast<int>(c_.speakColorR), static_cast<int>(c_.speakColorG), static_cast<int>(c_.speakColorB)};
  }
  void saveConfigFile() override { c_.saveConfigFile(); }
  void savePresetFile() override { c_.savePresetFile(); }

 private:
  // Not owned; the manager must outlive this object.
  ConfigManager& c_;
};
