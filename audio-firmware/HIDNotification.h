#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

#include "OstrelExport.h"

// The framework's notification names; each name's text is the name itself.
OSTREL_EXPORT extern const char* const HIDManagerConnected;
OSTREL_EXPORT extern const char* const HIDManagerDisconnected;
OSTREL_EXPORT extern const char* const HIDManagerCheckStatus;
OSTREL_EXPORT extern const char* const HIDManagerPrepareUpdate;
OSTREL_EXPORT extern const char* const HIDManagerMoveFile;
OSTREL_EXPORT extern const char* const HIDManagerStartUpdate;
OSTREL_EXPORT extern const char* const HIDManagerUpdating;
OSTREL_EXPORT extern const char* const HIDManagerCompleteUpdate;
OSTREL_EXPORT extern const char* const HIDManagerError;

// A notification's object: text keys; values are null, a text or an integer.
using NotificationValue = std::variant<std::monostate, std::string, std::int64_t>;
using NotificationObject = std::map<std::string, NotificationValue>;

// Receives one manager's notifications, synchronously, on the thread that posts them.
using NotificationSink = std::function<void(std::string_view name, const NotificationObject& object)>;

// The text under `key`, if the object holds one.
const std::string* NotificationText(const NotificationObject& object, const std::string& key);
