/*
 * Tests the version check and the package download of FirmwarePackage against local HTTP and HTTPS
 * servers. The fixture supplies a simulated camera, a temporary folder and a manual main queue;
 * Package() builds the object under test, and Await() drains that queue until the closure has
 * delivered its answer. The camera is attached but not opened, so a test that needs its identity
 * must call openUSBFromVID first. Outcomes are checked in the answer, the recorded requests, the
 * log and the printed lines.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrlQuery>

#include <fstream>

#include "APIService/FirmwarePackage.h"
#include "LocalHttpServer.h"
#include "UpdaterTestSupport.h"
#include "dispatch/ManualMainQueue.h"
#include "dispatch/ManualScheduler.h"
#include "paths/FixedPathResolver.h"
#include "usb/SimulatedCamera.h"
#include "usb/SimulatedUsbConnector.h"

namespace {

// QCoreApplication keeps a reference to argc and the argv pointer, so these must live as long as
// the application and cannot be locals of the setup.
int argc = 1;
char name[] = "updater_net_test";
char* argv[] = {name, nullptr};

class UpdaterFirmwarePackage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // A process may have only one application object. It is created if none exists yet and is
    // never deleted, so later suites can go on using it.
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  }
  UpdaterFirmwarePackage() {
    auto camera = std::make_shared<SimulatedCamera>();
    camera->SetFirmwareText("2.0.7");
    camera->SetMachineId("MID-42");
    connector->AddDevice(0x1d6b, 0x0102, camera);
    // `main` is passed for both queues, so draining it also runs the USB background work on the
    // test's own thread.
    USBManager::Dependencies usbDeps{connector, main, main, std::make_shared<RecordingCameraLog>(),
                                     [](std::chrono::milliseconds) {}};
    usb = USBManager::create(usbDeps);
  }
  // `admin` is the base address of the version check and `storage` the prefix for a relative
  // package uri. Leaving out `cache` selects the temporary folder, but an empty path that is
  // passed in stays empty; the refusal test relies on that difference.
  std::unique_ptr<FirmwarePackage> Package(const std::string& admin, const std::string& storage = "https://s.example/",
                                           std::optional<std::filesystem::path> cache = std::nullopt) {
    FirmwarePackage::Dependencies deps{&http,   usb.get(), &config, &log, "Linux 6.1.0", admin, storage,
                                       cache ? *cache : folder.path() / "cache",
                                       [this](const std::string& l) { printed.push_back(l); }};
    return std::make_unique<FirmwarePackage>(deps);
  }
  // HttpClient delivers through the manual queue, so the queue has to be drained at every poll or
  // the answer would never arrive. Returns false if the wait ends with `result` still empty.
  template <typename T>
  bool Await(std::optional<T>& result) {
    return LocalHttpServer::waitFor([&] {
      main->Drain();
      return result.has_value();
    });
  }
  // An empty return value means that no answer came at all, while a failed download gives a value
  // with ok false. Callers therefore assert the optional before they look inside it.
  std::optional<FirmwarePackage::Unpacked> Download(FirmwarePackage& package, const std::string& url) {
    std::optional<FirmwarePackage::Unpacked> result;
    package.download(url, [this](int p) { percents.push_back(p); }, [&](FirmwarePackage::Unpacked u) { result = u; });
    Await(result);
    return result;
  }

  std::string data = UPDATER_TEST_DATA;
  TempFolder folder;
  std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
  std::shared_ptr<SimulatedUsbConnector> connector = std::make_shared<SimulatedUsbConnector>();
  std::shared_ptr<USBManager> usb;
  std::shared_ptr<CapturedSystemLog> sink = std::make_shared<CapturedSystemLog>();
  LogManager log{sink};
  FixedPathResolver paths{{}, {}, {}};
  ConfigManager config{AppInfo{}, paths, log};
  ManualScheduler scheduler;
  // Trusts the test certificate authority, without which the HTTPS servers here would be turned
  // down. Its scheduler is never advanced in these tests, so nothing timed by it comes due.
  HttpClient http{main, scheduler, LocalHttpServer::TrustingTestCa(data)};
  std::vector<std::string> printed;
  std::vector<int> percents;
};

}  // namespace

TEST_F(UpdaterFirmwarePackage, VersionCheckSendsTheCameraAndSettingsAndReadsTheAnswer) {
  LocalHttpServer server(false, data, [](const auto&) {
    return LocalHttpServer::Answer(200, R"({"data":{"hasNewFwVersion":true,"fwVersionObj":{"url":"","uri":"fw/1.zip"}}})");
  });
  auto package = Package(server.base(false) + "/");
  std::optional<VersionCheckOutcome> outcome;
  package->requestVersionCheck([&](VersionCheckOutcome o) { outcome = o; });
  EXPECT_TRUE(server.requests().empty()) << "no request while the camera is closed";
  main->Drain();
  EXPECT_FALSE(outcome);

  usb->openUSBFromVID(0x1d6b, 0x0102);
  // Fetches the camera's details; the firmware text and machine id set in the fixture come back
  // below as fwVersion and customer.
  usb->getInfo();
  config.companyNo = "C9";
  config.isStaging = true;
  package->requestVersionCheck([&](VersionCheckOutcome o) { outcome = o; });
  ASSERT_TRUE(Await(outcome));
  EXPECT_EQ(outcome->kind, VersionCheckOutcome::Kind::newFirmware);
  EXPECT_EQ(outcome->address, "https://s.example/fw/1.zip");
  // Exactly one request in total also proves that the first check, made with the camera closed,
  // was not sent late.
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/1.5/version/check_test");
  const QUrlQuery form(QString::fromStdString(server.requests()[0].body));
  const std::map<std::string, std::string> expected{{"product", "0x0102"}, {"vendor", "0x1d6b"}, {"companyNo", "C9"},
                                                    {"version", "1.0.0"},  {"os", "Linux 6.1.0"}, {"action", "2"},
                                                    {"length", "0"},       {"fwVersion", "2.0.7"}, {"customer", "MID-42"}};
  // Values are compared after percent-decoding, and only for the listed fields, so an additional
  // form field would go unnoticed. QUrlQuery leaves a plus sign as it is, so a space sent as "+"
  // in the os text would not match.
  for (const auto& [field, value] : expected)
    EXPECT_EQ(form.queryItemValue(QString::fromStdString(field), QUrl::FullyDecoded).toStdString(), value) << field;
}

TEST_F(UpdaterFirmwarePackage, AFailedCheckIsAFailure) {
  usb->openUSBFromVID(0x1d6b, 0x0102);
  // Nothing is expected to listen on this port, so the connection itself fails and no HTTP status
  // is ever received.
  auto package = Package("http://127.0.0.1:1/");
  std::optional<VersionCheckOutcome> outcome;
  package->requestVersionCheck([&](VersionCheckOutcome o) { outcome = o; });
  ASSERT_TRUE(Await(outcome));
  EXPECT_EQ(outcome->kind, VersionCheckOutcome::Kind::failed);
  EXPECT_TRUE(std::any_of(printed.begin(), printed.end(), [](auto& l) { return l.starts_with("checkUpdate failure:"); }));
}

TEST_F(UpdaterFirmwarePackage, DownloadUnpacksIntoTheCacheAndFindsTheFirmware) {
  WriteZip(folder.path() / "pkg.zip", {{"v2/fw_file/update.img", "IMG"}});
  const std::string zip = TempFolder::Read(folder.path() / "pkg.zip");
  LocalHttpServer server(true, data, [&](const auto&) { return LocalHttpServer::Answer(200, zip, "application/zip"); });
  // A leftover of an earlier download; it must be gone afterwards, so that old files cannot be
  // mistaken for part of the new package.
  folder.Write("cache/update/stale.txt", "old");
  auto package = Package("");
  const auto result = Download(*package, server.base(true) + "/pkg.zip");
  ASSERT_TRUE(result);
  ASSERT_TRUE(result->ok);
  // The answer names the fw_file folder found below v2, not the folder the archive was unpacked
  // into.
  EXPECT_EQ(result->folderPath, (folder.path() / "cache/update/v2/fw_file").string());
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "cache/update/stale.txt"));
  EXPECT_EQ(percents.back(), 100);
  EXPECT_THAT(LoggedMessages(*sink), ::testing::Contains("[Updater] Find the update folder"));
  EXPECT_THAT(printed, ::testing::Contains("subItem:fw_file"));
}

TEST_F(UpdaterFirmwarePackage, DownloadFailuresNameTheirStep) {
  WriteZip(folder.path() / "nofw.zip", {{"v2/readme.txt", "no firmware"}});
  struct Case {
    const char* what;
    std::string answer;
    std::string line;
  };
  // Each answer gets one step further than the one before: the first fails on its status, the
  // second has a good status but is no archive, the third unpacks but holds no fw_file folder.
  const Case cases[] = {
      {"status 404", LocalHttpServer::Answer(404, "missing", "text/html"), "[Updater] download response srror"},
      {"error page with status 200", LocalHttpServer::Answer(200, "<html>sorry</html>", "text/html"),
       "[Updater] download something went wrong"},
      {"no fw_file folder", LocalHttpServer::Answer(200, TempFolder::Read(folder.path() / "nofw.zip")),
       "[Updater] download folderPath error"},
  };
  for (const Case& c : cases) {
    LocalHttpServer server(true, data, [&](const auto&) { return c.answer; });
    auto package = Package("");
    const auto result = Download(*package, server.base(true) + "/pkg.zip");
    ASSERT_TRUE(result) << c.what;
    EXPECT_FALSE(result->ok) << c.what;
    ASSERT_FALSE(sink->Lines().empty());
    // The sink keeps the lines of all cases, so only the last one belongs to the case at hand.
    EXPECT_EQ(sink->Lines().back().second, c.line) << c.what;
  }
}

// Without XDG_CACHE_HOME or HOME the cache folder is unknown: the step refuses instead of taking
// "update" in the working folder for its own.
TEST_F(UpdaterFirmwarePackage, WithoutAnAbsoluteCacheFolderThePackageStepRefuses) {
  const std::filesystem::path working = std::filesystem::current_path() / "update";
  // True only if the folder did not exist before; the cleanup at the end needs this to leave a
  // folder it did not create in place.
  const bool made = std::filesystem::create_directories(working);
  std::ofstream(working / "users-own-file.txt") << "keep";
  LocalHttpServer server(true, data, [](const auto&) { return LocalHttpServer::Answer(200, "PK"); });
  // Both an empty and a relative path have to be refused, as either would resolve against the
  // working folder.
  for (const std::filesystem::path& cache : {std::filesystem::path(), std::filesystem::path("relative-cache")}) {
    auto package = Package("", "https://s.example/", cache);
    const auto result = Download(*package, server.base(true) + "/pkg.zip");
    ASSERT_TRUE(result) << cache;
    EXPECT_FALSE(result->ok) << cache;
    EXPECT_TRUE(std::filesystem::exists(working / "users-own-file.txt")) << cache;
    EXPECT_EQ(sink->Lines().back().second,
              "[Updater] download cache folder error: neither XDG_CACHE_HOME nor HOME names an absolute folder");
  }
  // The refusal comes before the network is touched: the server was ready to answer but was never
  // asked.
  EXPECT_TRUE(server.requests().empty());
  std::filesystem::remove(working / "users-own-file.txt");
  if (made) std::filesystem::remove_all(working);
}
