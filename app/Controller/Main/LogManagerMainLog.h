#pragma once

#include "MainWindowPorts.h"
#include "Manager/LogManager.h"

// The window's log lines through the application's LogManager, with the caller's place.
class LogManagerMainLog final : public main_window::MainLog {
 public:
  explicit LogManagerMainLog(LogManager& log) : log_(log) {}
  void debug(std::string_view message, std::source_location where) override { log_.debug(message, where); }
  void info(std::string_view message, std::source_location where) override { log_.info(message, where); }

 private:
  LogManager& log_;
};
