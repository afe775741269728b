#include "IKetrel_inst.h"

#include <mutex>

#include "EngineFactory.h"

namespace ketrel {

void EnsureLogSetup() {
  static std::once_flag once;
  std::call_once(once, [] {
    LogMessage::SetLoggingTag("Ketrel");
    LogMessage::LogToDebug(LS_INFO);
  });
}

}  // namespace ketrel

extern "C" {

bool SetLogSink(LogSink* sink) {
  LogMessage::AddLogSink(sink);
  return true;
}

}  // extern "C"
