/*
 * Assembles a version-check request from the bound services, reading each value at the time of the
 * call.
 */
#include "Manager/AppServices.h"

#include "Manager/CameraIdentity.h"
#include "Manager/ConfigManager.h"
#include "appinfo/AppInfo.h"
#include "system/SystemInfo.h"

TarrowinAPIRouter::VersionCheck AppServices::versionCheck(std::int64_t action, std::int64_t length) const {
  TarrowinAPIRouter::VersionCheck check;
  check.action = action;
  check.length = length;
  check.version = app.shortVersion;
  // The identity answers with empty texts while no camera is open, and the check is built all the
  // same.
  check.fwVersion = camera.firmwareVersion();
  check.companyNo = config.verdor;
  check.os = system.OsVersionText();
  check.vendorID = camera.vendorId();
  check.productID = camera.productId();
  return check;
}
