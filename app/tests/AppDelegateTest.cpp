#include <QAction>
#include <QMenuBar>
#include <QTimer>

#include "AppDelegate.h"
#include "MainMenu.h"
#include "WebServiceFixture.h"

using nlohmann::json;

class Delegate : public WebServiceFixture {
 protected:
  // The company number set here has to match the last part of the first route, or the record would
  // not be found. The number also comes back as companyNo in the usage report.
  void SetUp() override {
    Config().verdor = "T100";
    server.route("/1/company/no/T100", {200, json{{"success", true}, {"errors", json::array()}, {"data", CompanyData()}}.dump()});
    server.route("/1.5/version/check", {200, CheckAnswer(false, "1.2.3", false, "2.0.7")});
    delegate = std::make_unique<AppDelegate>(Services());
    menuBar = makeMainMenu(*delegate, desktop);
  }

  // The usage report goes to the version check address, so filtering by path keeps the company
  // request out of the count.
  std::vector<LocalHttpServer::Request> Reports() const {
    std::vector<LocalHttpServer::Request> reports;
    for (const auto& request : server.requests) {
      if (request.path == "/1.5/version/check") reports.push_back(request);
    }
    return reports;
  }

  std::unique_ptr<AppDelegate> delegate;
  std::unique_ptr<QMenuBar> menuBar;
};

TEST_F(Delegate, MenuItemsShownBySettingsAndBundleName) {
  struct Case {
    const char* what;
    bool newDetectLayout, ota, staging;
    const char* bundle;
    // setting, manual, autoDetect, detectOnce, autoTrack, update, report
    std::array<bool, 7> shown;
  };
  // The new layout swaps autoDetect for detectOnce and autoTrack. Without updates, both update and
  // report disappear, and staging adds setting. The manual shows only for listed bundle names,
  // compared with their letter case, so the lower-case spelling hides it again.
  const Case cases[] = {
      {"defaults", false, true, false, "Corvalle", {false, false, true, false, false, true, true}},
      {"new detect layout", true, true, false, "Corvalle", {false, false, false, true, true, true, true}},
      {"no updates", false, false, false, "Corvalle", {false, false, true, false, false, false, false}},
      {"staging", false, true, true, "Corvalle", {true, false, true, false, false, true, true}},
      {"manual bundle", false, true, false, "Pollit studio", {false, true, true, false, false, true, true}},
      {"other letter case", false, true, false, "pollit studio", {false, false, true, false, false, true, true}},
      {"other listed bundle", false, true, false, "Vistrel Studio", {false, true, true, false, false, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Config().enableNewDetectLayout = c.newDetectLayout;
    Config().enableOta = c.ota;
    Config().isStaging = c.staging;
    app.bundleName = c.bundle;
    // Builds a new delegate and menu for the row, so no item keeps the visibility that the
    // previous row gave it.
    SetUp();
    delegate->applicationDidFinishLaunching();
    const std::array<bool, 7> shown = {delegate->menuSetting->isVisible(),    delegate->menuManual->isVisible(),
                                       delegate->menuAutoDetect->isVisible(), delegate->menuDetectOnce->isVisible(),
                                       delegate->menuAutoTrack->isVisible(),  delegate->menuUpdate->isVisible(),
                                       delegate->menuReport->isVisible()};
    EXPECT_EQ(shown, c.shown);
    EXPECT_TRUE(delegate->menuRemoveAll->isVisible());
  }
}

TEST_F(Delegate, TitlesComeFromTheLanguageTable) {
  system.SetCollationIdentifier("zh-Hans");
  delegate->applicationDidFinishLaunching();
  auto text = [this](const char* key) { return languages->localizedString(key); };
  // If the lookup merely echoed its key, the comparisons below could pass without any translation
  // having been loaded.
  ASSERT_NE(text("menu_quit"), "menu_quit");
  const std::pair<QAction*, std::string> titles[] = {
      {delegate->menuReport, text("menu_help_report_name")},
      {delegate->menuManual, text("menu_help_manual_name")},
      {delegate->menuUpdate, text("menu_help_update_name")},
      {delegate->menuAbout, text("menu_help_about_name")},
      {delegate->menuQuit, text("menu_quit") + " " + text("ap_display_name")},
      {delegate->menuEdit, text("menu_edit_name")},
      {delegate->menuAutoDetect, text("control_panel_detect_name")},
      {delegate->menuDetectOnce, text("control_panel_detect_name")},
      {delegate->menuAutoTrack, text("control_panel_tracking_name")},
      {delegate->menuRemoveAll, text("menu_edit_remove_name")},
      {delegate->menuTarrowin, "Tarrowin"},
      {delegate->menuWebsite, text("menu_tarrowin_web")},
  };
  for (const auto& [item, title] : titles) {
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().toStdString(), title);
  }
  // Items without a key keep the resource's title.
  EXPECT_EQ(delegate->menuTrackAll->text().toStdString(), "Track all");
  menuBar->resize(480, 30);
  menuBar->show();
  std::filesystem::create_directories("screenshots");
  menuBar->grab().save("screenshots/main_menu_zh-Hans.png");
}

TEST_F(Delegate, LaunchStoresTheCompanyRecord) {
  delegate->applicationDidFinishLaunching();
  // The launch returns before the answer is in, so the record is still empty at this point.
  EXPECT_FALSE(delegate->companyModel);
  ASSERT_TRUE(WaitFor([&] { return delegate->companyModel.has_value(); }));
  EXPECT_EQ(delegate->companyModel->data.contactUrl, "https://tarrowin.test/contact");
  EXPECT_EQ(defaults.Bool("NSApplicationCrashOnExceptions"), true);
  EXPECT_TRUE(defaults.Keys().empty()) << "a registered default is not stored";
}

TEST_F(Delegate, EachMenuItemRunsItsClosureAndNothingWhileUnset) {
  std::vector<std::string> ran;
  const std::tuple<QAction*, std::function<void()> AppDelegate::*, const char*> items[] = {
      {delegate->menuUpdate, &AppDelegate::menuUpdateEvent, "update"},
      {delegate->menuAutoDetect, &AppDelegate::menuAutoDetectEvent, "autoDetect"},
      {delegate->menuDetectOnce, &AppDelegate::menuDetectOnceEvent, "detectOnce"},
      {delegate->menuAutoTrack, &AppDelegate::menuAutoTrackEvent, "autoTrack"},
      {delegate->menuRemoveAll, &AppDelegate::menuCleanAllEvent, "cleanAll"},
      {delegate->menuTrackAll, &AppDelegate::menuTrackAllEvent, "trackAll"},
      {delegate->menuUntrackAll, &AppDelegate::menuUntrackAllEvent, "untrackAll"},
      {delegate->menuWebsite, &AppDelegate::menuWebsiteEvent, "website"},
      {delegate->menuAbout, &AppDelegate::showAboutWindow, "about"},
      {delegate->menuSetting, &AppDelegate::showBackDoorWindow, "backDoor"},
  };
  // Calling an empty std::function throws std::bad_function_call, so the delegate has to test each
  // closure before it runs it.
  for (const auto& [item, closure, name] : items) item->trigger();
  EXPECT_TRUE(ran.empty());
  // Each closure gets its own copy of the name but refers to the local list, so it must not run
  // after this test ends.
  for (const auto& [item, closure, name] : items) {
    (*delegate).*closure = [&ran, name = std::string(name)] { ran.push_back(name); };
  }
  std::vector<std::string> expected;
  for (const auto& [item, closure, name] : items) {
    item->trigger();
    expected.push_back(name);
  }
  EXPECT_EQ(ran, expected);
  // Quit has no closure in the table; it goes straight to the desktop, which counts the request.
  delegate->menuQuit->trigger();
  EXPECT_EQ(desktop.terminations, 1);
}

TEST_F(Delegate, HelpPagesOpenWithTheCameraIdReadEachTime) {
  delegate->menuReport->trigger();
  EXPECT_TRUE(desktop.opened.empty()) << "no company record yet";
  delegate->companyModel = Company();
  delegate->menuReport->trigger();
  delegate->menuManual->trigger();
  camera.xuid = "XU-0043";
  Config().isStaging = true;
  delegate->menuReport->trigger();
  camera.xuid.clear();
  delegate->menuManual->trigger();
  EXPECT_EQ(desktop.opened, (std::vector<std::string>{"https://tarrowin.test/contact?customer=XU-0042",
                                                       "https://tarrowin.test/doc?customer=XU-0042",
                                                       "https://staging.tarrowin.test/contact?customer=XU-0043",
                                                       "https://staging.tarrowin.test/doc"}));
  // Five triggers but four reads: the first stops for want of a company record before it asks for
  // the camera id. The id is not kept between triggers, and an empty one leaves the customer query
  // off the address.
  EXPECT_EQ(camera.xuidReads, 4);

  // Staging is still on, so the staging addresses are the ones changed. Neither trigger opens a
  // page, and only one of the two is recorded as a refusal.
  json data = CompanyData();
  data["stagingDocUrl"] = "";
  data["stagingContactUrl"] = "javascript:alert(1)";
  delegate->companyModel = Company(data);
  delegate->menuManual->trigger();
  delegate->menuReport->trigger();
  EXPECT_EQ(desktop.opened.size(), 4u);
  EXPECT_EQ(desktop.refused.size(), 1u);
}

TEST_F(Delegate, QuitSavesThenReportsTheWholeSecondsOfTheSession) {
  delegate->applicationDidFinishLaunching();
  // Waiting for the company answer first means that the single pending request counted below is
  // the report.
  ASSERT_TRUE(WaitFor([&] { return delegate->companyModel.has_value(); }));
  // 59.9 seconds must be reported as 59: the length is cut to whole seconds, not rounded to 60.
  clock.Advance(std::chrono::microseconds{59'900'000});
  ASSERT_FALSE(std::filesystem::exists(CachedPath("Custom config.json")));
  delegate->applicationWillTerminate();
  // Both files are written before the report leaves.
  EXPECT_TRUE(std::filesystem::exists(CachedPath("Custom config.json")));
  EXPECT_TRUE(std::filesystem::exists(CachedPath("Presets.json")));
  // The quit hook only queues the report and returns; the server sees nothing until waitForPending
  // lets it go out.
  EXPECT_EQ(Api().pendingRequests(), 1u);
  EXPECT_TRUE(Reports().empty());
  ASSERT_TRUE(Api().waitForPending(std::chrono::seconds{5}));
  ASSERT_EQ(Reports().size(), 1u);
  json body = json::parse(Reports()[0].body);
  EXPECT_EQ(body["action"], 0);
  EXPECT_EQ(body["length"], 59);
  EXPECT_EQ(body["customer"], "XU-0042");
  EXPECT_EQ(body["fwVersion"], "2.0.7");
  EXPECT_EQ(body["companyNo"], "T100");
  ASSERT_FALSE(Infos().empty());
  // Must repeat the values of the version check route in SetUp, because the log line ends with the
  // decoded answer's description.
  const CheckModel answer{true, {}, {false, "1.2.3", false, "2.0.7"}};
  EXPECT_THAT(Infos().back(), ::testing::EndsWith(": versionCheck offline response: " + answer.description()));
}

// The first report fixes the length at 30; quitting 5 seconds later neither sends a second one nor
// changes it to 35. All requests are waited for before counting, so a late duplicate would show.
TEST_F(Delegate, TheUsageReportGoesOutOncePerSession) {
  delegate->applicationDidFinishLaunching();
  clock.Advance(std::chrono::seconds{30});
  delegate->sendUsageReport();  // the main window closes
  clock.Advance(std::chrono::seconds{5});
  delegate->applicationWillTerminate();
  ASSERT_TRUE(Api().waitForPending(std::chrono::seconds{5}));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(json::parse(Reports()[0].body)["length"], 30);
}

// There was no launch, so there is no start to measure from and no company request either: nothing
// may be pending.
TEST_F(Delegate, WithoutAStartTimeQuitOnlySaves) {
  delegate->applicationWillTerminate();
  EXPECT_TRUE(std::filesystem::exists(CachedPath("Custom config.json")));
  EXPECT_EQ(Api().pendingRequests(), 0u);
}

// An interface counts as wireless if its folder holds wireless or phy80211, so eth0 is passed
// over. wlx0 comes last by name but has no address, so the answer stays with wlp3s0, its line
// break removed. Where no wireless interface or no folder exists, the result is empty.
TEST_F(Delegate, WirelessHardwareAddressIsTheLastWirelessInterfaces) {
  folder.Write("net/eth0/address", "00:11:22:33:44:55\n");
  folder.Write("net/wlan0/address", "aa:bb:cc:dd:ee:01\n");
  folder.Write("net/wlan0/wireless/.keep", "");
  folder.Write("net/wlp3s0/address", "aa:bb:cc:dd:ee:02\n");
  folder.Write("net/wlp3s0/phy80211/.keep", "");
  folder.Write("net/wlx0/wireless/.keep", "");  // no address
  EXPECT_EQ(AppDelegate::wifiHardwareAddress(folder.path() / "net"), "aa:bb:cc:dd:ee:02");
  folder.Write("wired/eth0/address", "00:11:22:33:44:55\n");
  EXPECT_FALSE(AppDelegate::wifiHardwareAddress(folder.path() / "wired"));
  EXPECT_FALSE(AppDelegate::wifiHardwareAddress(folder.path() / "missing"));
}

// As the program runs it: the quit hook on aboutToQuit, then the bounded wait after the loop.
TEST_F(Delegate, TheReportSentAtQuitLeavesAfterTheEventLoopEnds) {
  delegate->applicationDidFinishLaunching();
  clock.Advance(std::chrono::seconds{12});
  {
    // The connection ends with this object, so the lambda cannot run with a dead fixture when the
    // application quits later.
    QObject hook;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &hook,
                     [this] { delegate->applicationWillTerminate(); });
    // Posted as a timer because quit has no effect before exec has started the loop.
    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();
  }
  // The loop has already ended here, so the report depends on this wait to get out.
  EXPECT_TRUE(Api().waitForPending(std::chrono::seconds{5}));
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(json::parse(Reports()[0].body)["length"], 12);
}
