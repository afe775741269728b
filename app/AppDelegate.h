#pragma once

#include <QPointer>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "APIService/CompanyModel.h"
#include "Manager/AppServices.h"

class QAction;

// The application's launch and quit hooks and its menu actions. At launch: one registered
// default, the start time, the menu items shown by the settings, their titles, and the company
// record asked of the web service. Menu actions run the closures the main window sets (nothing
// while one is unset) or open the company's help pages. At quit: the settings and presets are
// saved, then the usage report (action 0, whole seconds since launch) goes out; it goes out once
// per session, whether the main window's closing or the quit asks first. Main thread only.
class AppDelegate {
 public:
  explicit AppDelegate(AppServices services);

  void applicationDidFinishLaunching();
  void applicationWillTerminate();

  void localizeMenus();
  void storeCompanyModel(const CompanyModel& model);
  // The bundle name is one of supportManualList, compared exactly.
  bool isManualSupported() const;
  // Saves nothing; sends the usage report unless this session sent one (or has no start time).
  void sendUsageReport();

  void onClickUpdate();
  void onClickIssueReport();
  void onClickManual();
  void onClickAbout();
  void onClickBackDoor();
  void onClickEditAutoDetect();
  void onClickEditDetectOnce();
  void onClickEditAutoTrack();
  void onClickEditCleanAll();
  void onClickEditTrackAll();
  void onClickEditUntrackAll();
  void onClickWebsite();

  // The hardware address of the last wireless interface under `netClassDir` (an interface with a
  // "wireless" or "phy80211" entry and an "address" file), or nothing.
  static std::optional<std::string> wifiHardwareAddress(const std::filesystem::path& netClassDir = "/sys/class/net");

  // Menu items of the main menu; the menu bar owns them. menuEdit, menuTarrow (the application's
  // menu) and menuTarrowin (the maker's menu, holding menuWebsite) are the menus' own items.
  QPointer<QAction> menuUpdate, menuReport, menuManual, menuSetting, menuAbout, menuQuit, menuTarrow, menuEdit,
      menuAutoDetect, menuDetectOnce, menuAutoTrack, menuRemoveAll, menuTrackAll, menuUntrackAll, menuTarrowin,
      menuWebsite;

  // Set by the main window.
  std::function<void()> menuUpdateEvent, menuAutoDetectEvent, menuDetectOnceEvent, menuAutoTrackEvent,
      menuCleanAllEvent, menuTrackAllEvent, menuUntrackAllEvent, menuWebsiteEvent;
  // The About window and the engineering panel, set by the main window when it makes them.
  std::function<void()> showAboutWindow, showBackDoorWindow;

  // On the services' monotonic clock.
  std::optional<std::chrono::microseconds> appStartTime;
  std::optional<CompanyModel> companyModel;
  std::vector<std::string> supportManualList{"Vistrel Studio", "Pollit studio"};

 private:
  // The company page (its staging form under the staging switch) with the camera's id.
  void openCompanyPage(std::string CompanyDataModel::*page, std::string CompanyDataModel::*stagingPage);

  AppServices services_;
  bool usageReportSent_ = false;
  // Answers hold this weakly.
  std::shared_ptr<AppDelegate*> self_ = std::make_shared<AppDelegate*>(this);
};
