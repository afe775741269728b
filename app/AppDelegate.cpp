/*
 * Runs the launch and quit steps and answers the menu clicks, working through the references kept
 * in services_. Launch records the start time and asks for the company record; the reply arrives
 * later and fills companyModel, which the page-opening clicks need. The start time in turn feeds
 * the usage report, so that report depends on launch having run. The other clicks run closures set
 * from outside, and one that is still empty makes its click do nothing.
 */
#include "AppDelegate.h"

#include <QAction>
#include <QString>

#include <algorithm>
#include <fstream>
#include <system_error>

#include "APIService/TarrowinAPIManager.h"
#include "Manager/CameraIdentity.h"
#include "Manager/ConfigManager.h"
#include "Manager/LanguageManager.h"
#include "Manager/LogManager.h"
#include "appinfo/AppInfo.h"
#include "defaults/UserDefaults.h"
#include "desktop/Desktop.h"
#include "desktop/WebAddress.h"
#include "dispatch/Clock.h"

namespace {

void Run(const std::function<void()>& event) {
  if (event) event();
}

// The items are QPointers, which read as null when never set or once Qt has deleted the action, so
// a missing item is passed over.
void SetVisible(QAction* item, bool visible) {
  if (item != nullptr) item->setVisible(visible);
}

void SetTitle(QAction* item, const std::string& title) {
  if (item != nullptr) item->setText(QString::fromStdString(title));
}

}  // namespace

AppDelegate::AppDelegate(AppServices services) : services_(services) {}

void AppDelegate::applicationDidFinishLaunching() {
  services_.defaults.RegisterDefaults({{"NSApplicationCrashOnExceptions", true}});
  appStartTime = services_.clock.Now();
  const ConfigManager& config = services_.config;
  SetVisible(menuSetting, config.isStaging);
  SetVisible(menuManual, isManualSupported());
  // One switch picks between two layouts: on, it hides menuAutoDetect and shows menuDetectOnce and
  // menuAutoTrack; off, it does the reverse.
  SetVisible(menuAutoDetect, !config.enableNewDetectLayout);
  SetVisible(menuDetectOnce, config.enableNewDetectLayout);
  SetVisible(menuAutoTrack, config.enableNewDetectLayout);
  SetVisible(menuUpdate, config.enableOta);
  SetVisible(menuReport, config.enableOta);
  localizeMenus();
  services_.api.apiCall(TarrowinAPIRouter::getCompanyInfo(),
                        std::function<void(const CompanyModel&)>(
                            [weak = std::weak_ptr<AppDelegate*>(self_)](const CompanyModel& model) {
                              // The weak pointer expires together with self_, so a reply that
                              // comes after the delegate is destroyed is dropped instead of
                              // writing through a dangling pointer.
                              if (auto self = weak.lock()) (*self)->storeCompanyModel(model);
                            }));
}

void AppDelegate::localizeMenus() {
  const LanguageManager& texts = services_.languages;
  SetTitle(menuReport, texts.localizedString("menu_help_report_name"));
  SetTitle(menuManual, texts.localizedString("menu_help_manual_name"));
  SetTitle(menuUpdate, texts.localizedString("menu_help_update_name"));
  SetTitle(menuAbout, texts.localizedString("menu_help_about_name"));
  SetTitle(menuQuit, texts.localizedString("menu_quit") + " " + texts.localizedString("ap_display_name"));
  SetTitle(menuEdit, texts.localizedString("menu_edit_name"));
  SetTitle(menuAutoDetect, texts.localizedString("control_panel_detect_name"));
  // Shares its title with menuAutoDetect; launch shows just one of the two, so the same words
  // don't appear twice.
  SetTitle(menuDetectOnce, texts.localizedString("control_panel_detect_name"));
  SetTitle(menuAutoTrack, texts.localizedString("control_panel_tracking_name"));
  SetTitle(menuRemoveAll, texts.localizedString("menu_edit_remove_name"));
  SetTitle(menuTarrowin, "Tarrowin");
  SetTitle(menuWebsite, texts.localizedString("menu_tarrowin_web"));
}

void AppDelegate::storeCompanyModel(const CompanyModel& model) { companyModel = model; }

bool AppDelegate::isManualSupported() const {
  for (const auto& name : supportManualList) {
    if (name == services_.app.bundleName) return true;
  }
  return false;
}

void AppDelegate::applicationWillTerminate() {
  services_.config.saveConfigFile();
  services_.config.savePresetFile();
  sendUsageReport();
}

void AppDelegate::sendUsageReport() {
  if (usageReportSent_ || !appStartTime) return;
  // Set before the call goes out, so a second request is refused even while the first is
  // unanswered, and a failed call is not repeated.
  usageReportSent_ = true;
  // The cast drops the fraction: 59,900,000 microseconds are reported as 59 seconds.
  const auto length = std::chrono::duration_cast<std::chrono::seconds>(services_.clock.Now() - *appStartTime);
  LogManager& log = services_.log;
  // The answer's closure holds the log manager by reference and not the delegate, so it can run
  // after the delegate is gone but needs the log manager to be alive.
  services_.api.apiCall(TarrowinAPIRouter::versionCheck(services_.versionCheck(0, length.count())),
                        std::function<void(const CheckModel&)>([&log](const CheckModel& answer) {
                          log.info("versionCheck offline response: " + answer.description());
                        }));
}

// The two member pointers name fields of the company data, and the staging switch is read at each
// click. Nothing opens before the company record has arrived or when the chosen address is empty.
void AppDelegate::openCompanyPage(std::string CompanyDataModel::*page, std::string CompanyDataModel::*stagingPage) {
  if (!companyModel) return;
  const std::string& address = companyModel->data.*(services_.config.isStaging ? stagingPage : page);
  if (address.empty()) return;
  services_.desktop.openWebAddress(WithCustomerParameter(address, services_.camera.getXuid()));
}

void AppDelegate::onClickUpdate() { Run(menuUpdateEvent); }
void AppDelegate::onClickIssueReport() {
  openCompanyPage(&CompanyDataModel::contactUrl, &CompanyDataModel::stagingContactUrl);
}
void AppDelegate::onClickManual() { openCompanyPage(&CompanyDataModel::docUrl, &CompanyDataModel::stagingDocUrl); }
void AppDelegate::onClickAbout() { Run(showAboutWindow); }
void AppDelegate::onClickBackDoor() { Run(showBackDoorWindow); }
void AppDelegate::onClickEditAutoDetect() { Run(menuAutoDetectEvent); }
void AppDelegate::onClickEditDetectOnce() { Run(menuDetectOnceEvent); }
void AppDelegate::onClickEditAutoTrack() { Run(menuAutoTrackEvent); }
void AppDelegate::onClickEditCleanAll() { Run(menuCleanAllEvent); }
void AppDelegate::onClickEditTrackAll() { Run(menuTrackAllEvent); }
void AppDelegate::onClickEditUntrackAll() { Run(menuUntrackAllEvent); }
void AppDelegate::onClickWebsite() { Run(menuWebsiteEvent); }

std::optional<std::string> AppDelegate::wifiHardwareAddress(const std::filesystem::path& netClassDir) {
  std::error_code error;
  std::vector<std::filesystem::path> interfaces;
  // The error_code forms don't throw on file system errors: a directory that can't be opened gives
  // no interfaces, and a failed step ends the loop with the entries found so far.
  for (std::filesystem::directory_iterator it(netClassDir, error), end; !error && it != end; it.increment(error)) {
    interfaces.push_back(it->path());
  }
  // Directory order is unspecified, so sorting makes the choice of the last interface repeatable.
  // The order is by text: wlan10 comes before wlan2, and with both present wlan2 supplies the
  // address.
  std::sort(interfaces.begin(), interfaces.end());
  std::optional<std::string> address;
  for (const auto& interface : interfaces) {
    bool wireless = std::filesystem::exists(interface / "wireless", error) ||
                    std::filesystem::exists(interface / "phy80211", error);
    if (!wireless) continue;
    std::ifstream in(interface / "address");
    std::string text;
    // A missing, unreadable or empty address file leaves the address found on an earlier interface
    // in place.
    if (in && std::getline(in, text) && !text.empty()) address = text;
  }
  return address;
}
