/*
 * Hands each address to the desktop unchanged and returns the desktop's own answer as the result.
 */
#pragma once

#include "MainWindowPorts.h"
#include "desktop/Desktop.h"

class DesktopUrlOpener final : public main_window::UrlOpener {
 public:
  explicit DesktopUrlOpener(Desktop& desktop) : desktop_(desktop) {}
  bool openUrl(const std::string& address) override { return desktop_.openWebAddress(address); }

 private:
  Desktop& desktop_;
};
