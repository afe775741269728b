#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "APIService/CheckModel.h"
#include "APIService/CompanyModel.h"
#include "Controller/Main/UpdateMode.h"
#include "Manager/AppServices.h"

// How the notice is laid out in a mode.
struct UpdateModeLayout {
  int buttonRowBottom;  // margin under the button row
  bool downloadLinkShown;
  bool rememberShown;  // the do-not-ask-again check button with its label
  bool cancelAndUpdateShown;
  bool okShown;
  int manualHeightPriority;  // the stronger of the two heights applies
  int autoHeightPriority;

  static UpdateModeLayout forMode(UpdateMode mode);
};

// The update notice of the main window, without its widgets. Setting the mode to auto_ (when the
// main window first shows) or manual (the help menu) lays the notice out and sends a version
// check; the answer decides between a newer application, a newer camera firmware (auto_ only),
// "up to date" (manual only) or nothing, skipping versions the user chose not to be asked about
// again ("AppVersion", "FwVersion"). Update on an application notice opens the company's
// download page; on a firmware notice it starts the updater beside this program and quits; a
// launch that fails is logged and the program keeps running. Main thread only.
class UpdateController {
 public:
  // `companyRecord` answers the application delegate's company record (none until it arrives).
  UpdateController(AppServices services, std::function<std::optional<CompanyModel>()> companyRecord,
                   std::filesystem::path updaterExecutable);

  // The updater program beside the running one: <folder of this executable>/corvalle-updater.
  static std::filesystem::path defaultUpdaterExecutable();

  UpdateMode mode() const { return mode_; }
  void setMode(UpdateMode mode);

  void updateModeLayout();
  void checkUpdate();
  void handleCheckResult(const CheckModel& result);

  void onClickRemember();
  void onClickGoDownloadPage();
  void onClickOK();
  void onClickUpdate();
  void onClickCancel();

  // Set by the main window: true shows the notice, false hides it.
  std::function<void(bool)> displayHandle;
  // Set by the view: the layout, the notice text or the check button changed.
  std::function<void()> viewChanged;

  const UpdateModeLayout& layout() const { return layout_; }
  // The language key of the notice text; empty until an answer sets one.
  const std::string& descriptionKey() const { return descriptionKey_; }
  bool rememberSelected() const { return rememberSelected_; }
  bool isStudio() const { return isStudio_; }
  const std::string& latestAppVersion() const { return latestAppVersion_; }
  const std::string& latestFwVersion() const { return latestFwVersion_; }

 private:
  void display(bool shown);
  void changed();
  // The download page of the company record (its staging form under the staging switch), or
  // an empty text.
  std::string downloadPage() const;

  AppServices services_;
  std::function<std::optional<CompanyModel>()> companyRecord_;
  std::filesystem::path updaterExecutable_;
  UpdateMode mode_ = UpdateMode::auto_;
  UpdateModeLayout layout_ = UpdateModeLayout::forMode(UpdateMode::auto_);
  bool isStudio_ = true;
  bool rememberSelected_ = false;
  std::string latestAppVersion_;
  std::string latestFwVersion_;
  std::string descriptionKey_;
  // Answers hold this weakly: a check that returns after the controller is gone does nothing.
  std::shared_ptr<UpdateController*> self_ = std::make_shared<UpdateController*>(this);
};
