#pragma once

#include <QApplication>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>
#include <string>

#include "APIService/TarrowinAPIManager.h"
#include "RoutedHttpServer.h"
#include "Manager/AppServices.h"
#include "Manager/FixedCameraIdentity.h"
#include "SettingsFixture.h"
#include "defaults/MemoryUserDefaults.h"
#include "desktop/RecordingDesktop.h"
#include "dispatch/ManualClock.h"

// The application object of the test program, made on first use (offscreen under CTest) and
// destroyed when the tests end, before static destruction (Qt's per-thread caches need it so).
inline QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "app_delegate_test";
  static char* argv[] = {name, nullptr};
  static std::unique_ptr<QApplication> application;
  struct Ending : ::testing::Environment {
    void TearDown() override { application.reset(); }
  };
  if (!application) {
    application = std::make_unique<QApplication>(argc, argv);
    ::testing::AddGlobalTestEnvironment(new Ending);  // gtest owns it
  }
  return *application;
}

// Makes the application object before any member of a fixture that needs it.
struct WithTestApplication {
  WithTestApplication() { TestApplication(); }
};

// SettingsFixture plus a local web service, the client pointed at it, doubles of the camera,
// the desktop and the user defaults, and a manual clock.
class WebServiceFixture : private WithTestApplication, public SettingsFixture {
 protected:
  // The bundled language tables, so that texts are the program's own.
  WebServiceFixture() {
    for (const char* table : {"en.json", "zh-Hans.json", "zh-Hant.json"}) {
      std::filesystem::copy_file(std::filesystem::path(CORVALLE_SOURCE_DIR) / "app/Resources" / table,
                                 app.resourceDir / table);
    }
  }
  ~WebServiceFixture() override { api.reset(); }

  TarrowinAPIManager& Api(std::chrono::milliseconds timeout = std::chrono::milliseconds{60000}) {
    if (!api) {
      api = std::make_unique<TarrowinAPIManager>(Config(), system, camera, Log(),
                                                 TarrowinAPIOptions{server.baseAddress(), timeout});
    }
    return *api;
  }
  AppServices Services() {
    return AppServices{app, system, defaults, Config(), *languages, Log(), camera, Api(), desktop, clock};
  }

  // Runs the event loop until the condition holds (or five seconds pass).
  template <class Condition>
  static bool WaitFor(Condition condition) {
    return QTest::qWaitFor(condition, 5000);
  }
  static bool OnMainThread() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

  static std::string CheckAnswer(bool hasNewVersion, const std::string& version, bool hasNewFw,
                                 const std::string& fwVersion) {
    return nlohmann::json{{"success", true},
                          {"errors", nlohmann::json::array()},
                          {"data",
                           {{"hasNewVersion", hasNewVersion},
                            {"version", version},
                            {"hasNewFwVersion", hasNewFw},
                            {"fwVersion", fwVersion}}}}
        .dump();
  }
  static nlohmann::json CompanyData() {
    return {{"name", "Tarrowin"},
            {"no", "T100"},
            {"vendor", {"0x2e1a"}},
            {"product", {"0x4c01"}},
            {"redirectUrl", "https://tarrowin.test/r"},
            {"downloadUrl", "https://tarrowin.test/download"},
            {"contactUrl", "https://tarrowin.test/contact"},
            {"docUrl", "https://tarrowin.test/doc"},
            {"stagingDownloadUrl", "https://staging.tarrowin.test/download"},
            {"stagingContactUrl", "https://staging.tarrowin.test/contact"},
            {"stagingDocUrl", "https://staging.tarrowin.test/doc"}};
  }
  static CompanyModel Company(const nlohmann::json& data = CompanyData()) {
    std::string error;
    return *CompanyModel::decode({{"success", true}, {"errors", nlohmann::json::array()}, {"data", data}}, error);
  }

  RoutedHttpServer server;
  FixedCameraIdentity camera;
  RecordingDesktop desktop;
  MemoryUserDefaults defaults;
  ManualClock clock{std::chrono::seconds{1000}};
  std::unique_ptr<TarrowinAPIManager> api;
};
