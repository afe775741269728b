#include "HIDNotification.h"

const char* const HIDManagerConnected = "HIDManagerConnected";
const char* const HIDManagerDisconnected = "HIDManagerDisconnected";
const char* const HIDManagerCheckStatus = "HIDManagerCheckStatus";
const char* const HIDManagerPrepareUpdate = "HIDManagerPrepareUpdate";
const char* const HIDManagerMoveFile = "HIDManagerMoveFile";
const char* const HIDManagerStartUpdate = "HIDManagerStartUpdate";
const char* const HIDManagerUpdating = "HIDManagerUpdating";
const char* const HIDManagerCompleteUpdate = "HIDManagerCompleteUpdate";
const char* const HIDManagerError = "HIDManagerError";

const std::string* NotificationText(const NotificationObject& object, const std::string& key) {
  auto it = object.find(key);
  if (it == object.end()) return nullptr;
  return std::get_if<std::string>(&it->second);
}
