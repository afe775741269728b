/*
 * Gives a test the application's services over a temporary folder, with the log built on first
 * use. Log() hands the LogManager the fixed paths, the captured outputs and a callback that reads
 * the clock kept here, so SetNow also moves the time of a log already built. FileLines and
 * ConsoleLines read back what was written, split into lines.
 */
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Manager/LogManager.h"
#include "TempFolder.h"
#include "appinfo/AppInfo.h"
#include "log/CapturedSystemLog.h"
#include "paths/FixedPathResolver.h"
#include "system/FixedSystemInfo.h"

// The application's services over a temporary folder: sys/ (installed settings), config/ (user
// settings), state/ (logs), bundle/ (resources); a wall clock the test moves; captured outputs.
class ServicesFixture : public ::testing::Test {
 protected:
  ServicesFixture()
      : paths(folder.path() / "sys", folder.path() / "config", folder.path() / "state"),
        app{"Corvalle", "1.2.3", "corvalle", folder.path() / "bundle"},
        console(std::tmpfile()) {
    std::filesystem::create_directories(app.resourceDir);
  }
  ~ServicesFixture() override {
    // The log holds this FILE, and members are destroyed only after this body, so without the
    // reset it would outlive the closed console.
    log.reset();
    if (console != nullptr) std::fclose(console);
  }

  // Noon on 31 December 2026, local time.
  static std::chrono::system_clock::time_point Noon() {
    std::tm noon{};
    noon.tm_year = 2026 - 1900;
    noon.tm_mon = 11;
    noon.tm_mday = 31;
    noon.tm_hour = 12;
    // A negative value makes mktime work out daylight saving itself, so noon stays noon in local
    // time.
    noon.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&noon));
  }

  LogManager& Log() {
    if (!log) {
      log = std::make_unique<LogManager>(app, paths, system, systemLog, console, [this] {
        return std::chrono::system_clock::time_point(std::chrono::system_clock::duration(now.load()));
      });
    }
    return *log;
  }
  void SetNow(std::chrono::system_clock::time_point moment) { now = moment.time_since_epoch().count(); }

  std::filesystem::path LogDir() const { return folder.path() / "state" / "Corvalle" / "log"; }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  std::vector<std::string> FileLines() { return Lines(TempFolder::Read(Log().logFilePath())); }
  std::vector<std::string> ConsoleLines() {
    // Reading on to EOF leaves the position at the end, so later output appends instead of
    // overwriting.
    std::fflush(console);
    std::rewind(console);
    std::string text;
    for (int c; (c = std::fgetc(console)) != EOF;) text.push_back(static_cast<char>(c));
    return Lines(text);
  }

  // Declared first because paths and app are built from its path, and members are built in this
  // order.
  TempFolder folder;
  FixedPathResolver paths;
  AppInfo app;
  FixedSystemInfo system{"en"};
  CapturedSystemLog systemLog;
  std::FILE* console;
  std::atomic<std::chrono::system_clock::duration::rep> now{Noon().time_since_epoch().count()};
  std::unique_ptr<LogManager> log;
};
