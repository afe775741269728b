#pragma once

#include <string_view>

// Where the rendering classes report. The application's log manager plugs in here; until it
// does (and in tests) a RenderLog records or drops the lines. Called from the capture thread
// (effects pass) and the main thread (layout views): implementations must be thread-safe.
class RenderLog {
 public:
  virtual ~RenderLog() = default;
  virtual void info(std::string_view message) = 0;
  virtual void warning(std::string_view message) = 0;
  virtual void error(std::string_view message) = 0;
  // A line for the system log only.
  virtual void system(std::string_view message) = 0;
};

class NullRenderLog final : public RenderLog {
 public:
  void info(std::string_view) override {}
  void warning(std::string_view) override {}
  void error(std::string_view) override {}
  void system(std::string_view) override {}
  static NullRenderLog& instance() {
    static NullRenderLog log;
    return log;
  }
};
