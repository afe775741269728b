#pragma once

// Shared steps of the exported Create and Release functions.

#include <new>

#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

namespace ketrel {

// Switches the tag to "Ketrel" and standard output to INFO, once per process.
void EnsureLogSetup();

template <class Impl, class Interface>
bool CreateEngineObject(Interface** out, const char* function, int line) {
  EnsureLogSetup();
  LogMessage(__FILE__, function, line, LS_INFO).stream() << "In";
  if (!check_pointers(1, out)) {
    LogMessage(__FILE__, function, line, LS_ERROR).stream() << "parameters are nullptr";
    return false;
  }
  try {
    *out = new Impl();
  } catch (const std::exception& e) {
    *out = nullptr;
    LogMessage(__FILE__, function, line, LS_ERROR).stream() << "cannot create object: " << e.what();
    return false;
  }
  return true;
}

template <class Interface>
bool ReleaseEngineObject(Interface* object, const char* function, int line) {
  LogMessage(__FILE__, function, line, LS_INFO).stream() << "In";
  if (!check_pointers(1, object)) {
    LogMessage(__FILE__, function, line, LS_ERROR).stream() << "parameters are nullptr";
    return false;
  }
  delete object;
  return true;
}

}  // namespace ketrel

#define KETREL_CREATE(Impl, out) ::ketrel::CreateEngineObject<Impl>(out, __func__, __LINE__)
#define KETREL_RELEASE(object) ::ketrel::ReleaseEngineObject(object, __func__, __LINE__)
