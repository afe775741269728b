// Keeps the header-only adapters compiling with the library.
#include "ConfigManagerMainSettings.h"
#include "MainWindowVisionService.h"
#include "LogManagerMainLog.h"
#include "MachManagerRelayClient.h"
