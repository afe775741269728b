/*
 * Turns the answer to a version check into at most one notice and then acts on the user's choice.
 * setMode lays the notice out and starts the check; handleCheckResult stores the offered version
 * and its kind, which the click handlers read later. Drawing is left to others, reached through
 * the viewChanged and displayHandle functions. Text and layout are set before the notice is shown,
 * so it does not appear with old content.
 */
#include "Controller/Main/UpdateController.h"

#include <system_error>

#include "APIService/TarrowinAPIManager.h"
#include "Manager/CameraIdentity.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "defaults/UserDefaults.h"
#include "desktop/Desktop.h"
#include "desktop/WebAddress.h"

UpdateModeLayout UpdateModeLayout::forMode(UpdateMode mode) {
  switch (mode) {
    case UpdateMode::auto_:
      return {15, false, true, true, false, 250, 750};
    case UpdateMode::manual:
      return {39, true, false, true, false, 750, 250};
    case UpdateMode::allLastVersion:
      break;
  }
  // Also reached by a value outside the enumeration, so a layout is returned in every case. The
  // margin and priorities match manual; the remember row goes, and OK replaces Cancel and Update.
  return {39, true, false, false, true, 750, 250};
}

UpdateController::UpdateController(AppServices services, std::function<std::optional<CompanyModel>()> companyRecord,
                                   std::filesystem::path updaterExecutable)
    : services_(services), companyRecord_(std::move(companyRecord)), updaterExecutable_(std::move(updaterExecutable)) {}

std::filesystem::path UpdateController::defaultUpdaterExecutable() {
  std::error_code error;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  // When the link cannot be read, the folder is empty and the result is the bare relative name
  // corvalle-updater.
  return (error ? std::filesystem::path() : self.parent_path()) / "corvalle-updater";
}

void UpdateController::setMode(UpdateMode mode) {
  mode_ = mode;
  updateModeLayout();
  // allLastVersion is itself the outcome of a check, so entering it does not send another.
  if (mode != UpdateMode::allLastVersion) checkUpdate();
}

void UpdateController::updateModeLayout() {
  layout_ = UpdateModeLayout::forMode(mode_);
  changed();
}

void UpdateController::checkUpdate() {
  services_.log.debug("");
  std::weak_ptr<UpdateController*> weak = self_;
  services_.api.apiCall(TarrowinAPIRouter::versionCheck(services_.versionCheck(1, 0)),
                        std::function<void(const CheckModel&)>([weak](const CheckModel& result) {
                          if (auto self = weak.lock()) (*self)->handleCheckResult(result);
                        }));
}

// The mode is read when the answer arrives, not when the request was sent, so a mode changed in
// between decides the outcome.
void UpdateController::handleCheckResult(const CheckModel& result) {
  const std::optional<std::string> rememberedApp = services_.defaults.String("AppVersion");
  const std::optional<std::string> rememberedFw = services_.defaults.String("FwVersion");
  const CheckDataModel& data = result.data;
  // An application update is tested first and hides a firmware update in the same answer. If the
  // application version was remembered, auto_ goes on to the firmware test. With nothing stored,
  // the optional differs from every version, so the notice is shown.
  if (data.hasNewVersion && rememberedApp != data.version) {
    descriptionKey_ = "update_latest_version_app_name";
    latestAppVersion_ = data.version;
    isStudio_ = true;
    services_.log.info("Studio need update");
    changed();
    display(true);
  } else if (data.hasNewFwVersion && rememberedFw != data.fwVersion && mode_ == UpdateMode::auto_) {
    descriptionKey_ = "update_latest_version_fw_name";
    latestFwVersion_ = data.fwVersion;
    isStudio_ = false;
    services_.log.info("FW need update");
    changed();
    display(true);
  } else if (mode_ == UpdateMode::manual) {
    // The key must be set before updateModeLayout, whose changed() call makes the view read it.
    descriptionKey_ = "app_version_latest_name";
    isStudio_ = true;
    mode_ = UpdateMode::allLastVersion;
    updateModeLayout();
    services_.log.info("Studio and FW no update");
    display(true);
  } else {
    services_.log.info("Studio and FW no update");
    display(false);
  }
}

void UpdateController::onClickRemember() {
  rememberSelected_ = !rememberSelected_;
  changed();
}

void UpdateController::onClickOK() { display(false); }

void UpdateController::onClickCancel() {
  display(false);
  if (!rememberSelected_) return;
  // These texts stay empty until an answer offers such a version, so an empty one means there is
  // nothing to remember.
  if (!latestAppVersion_.empty()) {
    services_.defaults.SetString("AppVersion", latestAppVersion_);
  } else if (!latestFwVersion_.empty()) {
    services_.defaults.SetString("FwVersion", latestFwVersion_);
  }
}

void UpdateController::onClickUpdate() {
  display(false);
  if (rememberSelected_) {
    if (!latestAppVersion_.empty()) services_.defaults.SetString("AppVersion", latestAppVersion_);
    if (!latestFwVersion_.empty()) services_.defaults.SetString("FwVersion", latestFwVersion_);
  }
  // The kind set by the latest notice chooses the path: a web page for the application, the local
  // updater for firmware.
  if (isStudio_) {
    std::string page = downloadPage();
    // Without a page nothing opens, though the notice is already hidden.
    if (!page.empty()) services_.desktop.openWebAddress(page);
    return;
  }
  Desktop::LaunchResult launch = services_.desktop.launchDetached(updaterExecutable_, {});
  if (!launch.started) {
    services_.log.error("Cannot start the updater " + updaterExecutable_.string() + ": " + launch.error);
    return;
  }
  services_.desktop.terminate();
}

void UpdateController::onClickGoDownloadPage() {
  std::string page = downloadPage();
  if (page.empty()) return;
  // Unlike the Update button, this link adds a parameter built from the camera's getXuid().
  services_.desktop.openWebAddress(WithCustomerParameter(page, services_.camera.getXuid()));
}

std::string UpdateController::downloadPage() const {
  // The record is asked for at each click, so one that arrived late still counts. The test is
  // needed because calling an empty std::function throws.
  std::optional<CompanyModel> record = companyRecord_ ? companyRecord_() : std::nullopt;
  if (!record) return {};
  return services_.config.isStaging ? record->data.stagingDownloadUrl : record->data.downloadUrl;
}

void UpdateController::display(bool shown) {
  if (displayHandle) displayHandle(shown);
}

void UpdateController::changed() {
  if (viewChanged) viewChanged();
}
