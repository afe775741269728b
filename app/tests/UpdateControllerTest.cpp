/*
 * Tests how an update check becomes a notice and what each button on that notice then does. Most
 * tests set a mode and pass a ready-made answer to the controller, which picks the text, reports
 * visibility through a callback and logs its decision. Two tests go through the local web server
 * instead, to cover the request and the late answer. Clicks are judged by their traces in the
 * recording desktop, the in-memory defaults and the error log. The last test drives real widgets
 * on top of the same controller.
 */
#include <QLabel>
#include <QPushButton>

#include <filesystem>

#include "Controller/Main/UpdateController.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/Main/UpdateView.h"
#include "dispatch/ManualScheduler.h"
#include "WebServiceFixture.h"

using nlohmann::json;

namespace {

// Builds the decoded answer directly, so a test can skip HTTP and JSON; CheckAnswer in the base
// fixture makes the same data as a response body.
CheckModel Answer(bool hasNewVersion, const std::string& version, bool hasNewFw, const std::string& fwVersion) {
  return CheckModel{true, {}, {hasNewVersion, version, hasNewFw, fwVersion}};
}

}  // namespace

// Holds one controller plus the state its callbacks read and write, so a test can change that
// state between clicks.
class UpdatePrompt : public WebServiceFixture {
 protected:
  void SetUp() override {
    server.route("/1.5/version/check", {200, CheckAnswer(false, "1.2.3", false, "2.0.7")});
    // The company is passed as a lambda, not a value, so a test can assign company after
    // construction and the next click sees it.
    controller = std::make_unique<UpdateController>(
        Services(), [this] { return company; }, updater);
    // Every call is appended, so a test can check how often the notice was shown or hidden as well
    // as the last state.
    controller->displayHandle = [this](bool shown) { displays.push_back(shown); };
  }

  // Shows a notice as an answer of the given mode would (without sending a check).
  void Offer(UpdateMode mode, const CheckModel& answer) {
    // The mode has to be in place first, because the same answer leads to different notices in
    // different modes.
    ForceMode(mode);
    controller->handleCheckResult(answer);
  }
  void ForceMode(UpdateMode mode) {
    // setMode sends a check of its own, so the route set up in SetUp is replaced first; its
    // well-formed answer could otherwise arrive as a second result after the one the test passes
    // in.
    server.route("/1.5/version/check", {200, "", true});
    controller->setMode(mode);
  }

  std::filesystem::path updater = "/opt/corvalle/bin/corvalle-updater";
  // Empty until a test assigns it, which stands for having no company record.
  std::optional<CompanyModel> company;
  std::vector<bool> displays;
  // Declared last and so destroyed first, while the members its lambdas refer to still exist.
  std::unique_ptr<UpdateController> controller;
};

// The rows pin down an order of choice. A new app version wins unless it equals the remembered
// one; then new firmware is offered, but in auto mode only; otherwise manual mode switches to the
// up-to-date text and auto mode hides the notice. For example, with 1.4 remembered, an answer of
// app 1.4 and firmware 2.1 in auto mode offers the firmware, while app 1.5 is offered again.
TEST_F(UpdatePrompt, DecisionTable) {
  struct Case {
    const char* what;
    UpdateMode mode;
    CheckModel answer;
    std::optional<std::string> appVersion, fwVersion;  // remembered
    const char* key;                                   // notice text; "" when unchanged
    // Without a value the row expects no visibility call at all, which differs from an expected
    // false.
    std::optional<bool> shown;
    // False only in the row that offers firmware; it stays true when nothing is offered.
    bool isStudio;
    UpdateMode modeAfter;
    const char* log;
  };
  const Case cases[] = {
      {"new app", UpdateMode::auto_, Answer(true, "1.4", true, "2.1"), {}, {}, "update_latest_version_app_name", true, true, UpdateMode::auto_, "Studio need update"},
      {"new app, manual", UpdateMode::manual, Answer(true, "1.4", false, ""), {}, {}, "update_latest_version_app_name", true, true, UpdateMode::manual, "Studio need update"},
      {"app declined, firmware offered", UpdateMode::auto_, Answer(true, "1.4", true, "2.1"), "1.4", {}, "update_latest_version_fw_name", true, false, UpdateMode::auto_, "FW need update"},
      {"another app version than declined", UpdateMode::auto_, Answer(true, "1.5", false, ""), "1.4", {}, "update_latest_version_app_name", true, true, UpdateMode::auto_, "Studio need update"},
      {"firmware alone is not offered in manual", UpdateMode::manual, Answer(false, "", true, "2.1"), {}, {}, "app_version_latest_name", true, true, UpdateMode::allLastVersion, "Studio and FW no update"},
      {"declined app in manual says up to date", UpdateMode::manual, Answer(true, "1.4", false, ""), "1.4", {}, "app_version_latest_name", true, true, UpdateMode::allLastVersion, "Studio and FW no update"},
      {"both declined, auto hides", UpdateMode::auto_, Answer(true, "1.4", true, "2.1"), "1.4", "2.1", "", false, true, UpdateMode::auto_, "Studio and FW no update"},
      {"nothing new, auto hides", UpdateMode::auto_, Answer(false, "1.4", false, "2.1"), {}, {}, "", false, true, UpdateMode::auto_, "Studio and FW no update"},
      {"an up-to-date answer after the notice says so", UpdateMode::allLastVersion, Answer(false, "", false, ""), {}, {}, "", false, true, UpdateMode::allLastVersion, "Studio and FW no update"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row needs a fresh controller, or text and mode would carry over from the row before.
    // SetUp leaves the recorded displays and the defaults alone, so those are cleared by hand.
    SetUp();
    displays.clear();
    defaults.Remove("AppVersion");
    defaults.Remove("FwVersion");
    if (c.appVersion) defaults.SetString("AppVersion", *c.appVersion);
    if (c.fwVersion) defaults.SetString("FwVersion", *c.fwVersion);
    // The log keeps growing across rows, so the row is measured by the difference: exactly one new
    // line.
    const std::size_t infosBefore = Infos().size();
    Offer(c.mode, c.answer);
    EXPECT_EQ(controller->descriptionKey(), c.key);
    // Comparing the whole vector also proves that the callback ran just once.
    EXPECT_EQ(displays, c.shown ? std::vector<bool>{*c.shown} : std::vector<bool>{});
    EXPECT_EQ(controller->isStudio(), c.isStudio);
    EXPECT_EQ(controller->mode(), c.modeAfter);
    ASSERT_EQ(Infos().size(), infosBefore + 1);
    EXPECT_EQ(Infos().back(), c.log);
  }
}

TEST_F(UpdatePrompt, RememberedVersionThatIsNotTextCountsAsNone) {
  // The stored number 14 would match the offered version "14" if it were converted to text, so the
  // notice appearing shows that no conversion takes place.
  defaults.SetValue("AppVersion", 14);
  Offer(UpdateMode::auto_, Answer(true, "14", false, ""));
  EXPECT_EQ(controller->descriptionKey(), "update_latest_version_app_name");
}

TEST_F(UpdatePrompt, SettingTheModeSendsACheckWhoseAnswerDecides) {
  // The route must be set before setMode, which sends the request.
  server.route("/1.5/version/check", {200, CheckAnswer(true, "1.4.0", false, "2.0.7")});
  controller->setMode(UpdateMode::manual);
  // The answer is delivered by the event loop, so the test runs it until the first visibility
  // call.
  ASSERT_TRUE(WaitFor([&] { return !displays.empty(); }));
  ASSERT_EQ(server.requests.size(), 1u);
  json body = json::parse(server.requests[0].body);
  EXPECT_EQ(body["action"], 1);
  EXPECT_EQ(body["length"], 0);
  EXPECT_EQ(body["version"], "1.2.3");
  EXPECT_EQ(controller->latestAppVersion(), "1.4.0");

  // The up-to-date layout sends nothing.
  controller->setMode(UpdateMode::allLastVersion);
  // Gives an unwanted request a chance to go out before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(server.requests.size(), 1u);
}

TEST_F(UpdatePrompt, AnAnswerAfterTheControllerIsGoneDoesNothing) {
  server.route("/1.5/version/check", {200, CheckAnswer(true, "1.4.0", false, "2.0.7")});
  controller->setMode(UpdateMode::auto_);
  // Destroys the controller while its check may still be pending. The displays vector belongs to
  // the fixture and outlives it, so a late callback would still be noticed.
  controller.reset();
  EXPECT_TRUE(Api().waitForPending(std::chrono::seconds{5}));
  EXPECT_TRUE(displays.empty());
}

TEST_F(UpdatePrompt, CancelRemembersTheOfferedVersionOnlyWhenAsked) {
  Offer(UpdateMode::auto_, Answer(false, "", true, "2.1"));
  controller->onClickCancel();
  EXPECT_TRUE(defaults.Keys().empty());

  // The first cancel, without the remember box, stored nothing; the same offer is repeated with
  // the box selected. Only the firmware key may then appear, since the notice was about firmware.
  Offer(UpdateMode::auto_, Answer(false, "", true, "2.1"));
  controller->onClickRemember();
  controller->onClickCancel();
  EXPECT_EQ(defaults.String("FwVersion"), "2.1");
  EXPECT_FALSE(defaults.String("AppVersion"));
  EXPECT_EQ(displays.back(), false);
}

TEST_F(UpdatePrompt, UpdateOnAnAppNoticeOpensTheDownloadPage) {
  company = Company();
  Offer(UpdateMode::auto_, Answer(true, "1.4", false, ""));
  // Taken after the offer, so that only camera id reads caused by the clicks count.
  const int xuidReads = camera.xuidReads;
  controller->onClickUpdate();
  EXPECT_EQ(desktop.opened, std::vector<std::string>{"https://tarrowin.test/download"});

  // Changed after the controller was built: the choice between the normal and the staging page is
  // made at click time.
  Config().isStaging = true;
  controller->onClickUpdate();
  EXPECT_EQ(desktop.opened.back(), "https://staging.tarrowin.test/download");
  EXPECT_TRUE(desktop.launches.empty());
  EXPECT_EQ(desktop.terminations, 0);
  EXPECT_EQ(camera.xuidReads, xuidReads) << "the Update button adds no customer";
}

TEST_F(UpdatePrompt, UpdateWithoutACompanyRecordOrWithAnUnsafePageOpensNothing) {
  Offer(UpdateMode::auto_, Answer(true, "1.4", false, ""));
  controller->onClickUpdate();
  // The earlier click had no company and leaves no trace in the desktop. This one has a file URL,
  // which ends up in the refused list and not among the opened pages.
  json data = CompanyData();
  data["downloadUrl"] = "file:///etc/passwd";
  company = Company(data);
  controller->onClickUpdate();
  EXPECT_TRUE(desktop.opened.empty());
  EXPECT_EQ(desktop.refused, std::vector<std::string>{"file:///etc/passwd"});
}

TEST_F(UpdatePrompt, UpdateOnAFirmwareNoticeStartsTheUpdaterThenQuits) {
  // The app version 1.4 from this answer is still held when the firmware answer arrives with an
  // empty app version, so both versions are stored in the end.
  Offer(UpdateMode::manual, Answer(true, "1.4", false, ""));
  Offer(UpdateMode::auto_, Answer(false, "", true, "2.1"));
  controller->onClickRemember();
  controller->onClickUpdate();
  EXPECT_EQ(defaults.String("AppVersion"), "1.4");
  EXPECT_EQ(defaults.String("FwVersion"), "2.1");
  // One list for both events proves the order: the updater is launched before the program ends.
  EXPECT_EQ(desktop.events, (std::vector<std::string>{"launch " + updater.string(), "terminate"}));
  EXPECT_TRUE(desktop.launches[0].arguments.empty());
}

TEST_F(UpdatePrompt, AFailedUpdaterLaunchKeepsTheProgramRunningAndSaysWhy) {
  // With the launch reported as failed, the terminate step must not follow.
  desktop.launchResult = {false, "no program at " + updater.string()};
  Offer(UpdateMode::auto_, Answer(false, "", true, "2.1"));
  controller->onClickUpdate();
  EXPECT_EQ(desktop.launches.size(), 1u);
  EXPECT_EQ(desktop.terminations, 0);
  ASSERT_FALSE(Errors().empty());
  EXPECT_EQ(Errors().back(), "Cannot start the updater " + updater.string() + ": no program at " + updater.string());
}

TEST_F(UpdatePrompt, DownloadLinkCarriesTheCameraId) {
  // Without a company the click opens nothing. The next three clicks give the page with the camera
  // id, the plain page when the id is empty, and the staging page with the space in "XU 7" encoded
  // as %20.
  controller->onClickGoDownloadPage();
  EXPECT_TRUE(desktop.opened.empty());
  company = Company();
  controller->onClickGoDownloadPage();
  camera.xuid.clear();
  controller->onClickGoDownloadPage();
  Config().isStaging = true;
  camera.xuid = "XU 7";
  controller->onClickGoDownloadPage();
  EXPECT_EQ(desktop.opened, (std::vector<std::string>{"https://tarrowin.test/download?customer=XU-0042",
                                                       "https://tarrowin.test/download",
                                                       "https://staging.tarrowin.test/download?customer=XU%207"}));
  json data = CompanyData();
  data["downloadUrl"] = "";
  company = Company(data);
  Config().isStaging = false;
  controller->onClickGoDownloadPage();
  // Still the three pages from before, so an empty download URL opens nothing.
  EXPECT_EQ(desktop.opened.size(), 3u);
}

// The notice's widgets follow the controller in each mode; each state is saved as a picture.
TEST_F(UpdatePrompt, ViewShowsTheElementsOfItsMode) {
  ManualScheduler scheduler;
  UpdateView view(*controller, *languages, scheduler);
  view.resize(420, UpdateView::kAutoModeHeight);
  struct Case {
    const char* name;
    UpdateMode mode;
    CheckModel answer;
    const char* text;
    // Cancel and Update share a column because they appear and disappear together; OK takes their
    // place in the up-to-date layout.
    bool link, remember, cancelAndUpdate, ok;
    int height;
  };
  const Case cases[] = {
      {"auto", UpdateMode::auto_, Answer(false, "", true, "2.1"), "A new camera firmware is available.", false, true, true, false, UpdateView::kAutoModeHeight},
      {"manual", UpdateMode::manual, Answer(true, "1.4", false, ""), "A new version of the application is available.", true, false, true, false, UpdateView::kManualModeHeight},
      {"up_to_date", UpdateMode::manual, Answer(false, "", false, ""), "You are using the latest version.", true, false, false, true, UpdateView::kManualModeHeight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Offer(c.mode, c.answer);
    // isVisible is false for children of a window that is not shown, so this has to come before
    // the checks.
    view.show();
    EXPECT_EQ(view.descLabel->text().toStdString(), c.text);
    EXPECT_EQ(view.goDownloadPageButton->isVisible(), c.link);
    EXPECT_EQ(view.rememberStackView->isVisible(), c.remember);
    EXPECT_EQ(view.cancelButton->isVisible(), c.cancelAndUpdate);
    EXPECT_EQ(view.updateButton->isVisible(), c.cancelAndUpdate);
    EXPECT_EQ(view.okButton->isVisible(), c.ok);
    EXPECT_EQ(view.height(), c.height);
    // Saving a picture does not create missing folders.
    std::filesystem::create_directories("screenshots");
    view.grab().save(QString("screenshots/update_prompt_%1.png").arg(c.name));
  }
  EXPECT_EQ(view.updateButton->text().toStdString(), "Update");
  EXPECT_EQ(view.rememberLabel->text().toStdString(), "Don't ask again");

  // The loop ended in the up-to-date state, the one where OK is visible.
  view.okButton->click();
  EXPECT_EQ(displays.back(), false);
  // The remember box is the custom button: selected, state on, the active border and the
  // selected face; a second click gives the unselected look back.
  CustomButton& remember = *view.rememberButton;
  // Returns to auto mode, where the remember box is shown.
  Offer(UpdateMode::auto_, Answer(false, "", true, "2.1"));
  remember.click();
  EXPECT_TRUE(controller->rememberSelected());
  EXPECT_TRUE(remember.isSelected);
  EXPECT_TRUE(remember.state());
  EXPECT_EQ(remember.layerBorderColor(), remember.activeBorderColor());
  // Compared as images because QPixmap has no comparison by content.
  EXPECT_EQ(remember.image().toImage(), remember.selectedImage().toImage());
  view.grab().save("screenshots/update_prompt_remember_selected.png");
  remember.click();
  EXPECT_FALSE(controller->rememberSelected());
  EXPECT_FALSE(remember.isSelected || remember.state());
  EXPECT_EQ(remember.layerBorderColor(), remember.borderColor());
  EXPECT_EQ(remember.image().toImage(), remember.unselectedImage().toImage());
}
