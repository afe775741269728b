// The program as main assembles it, over the simulated camera, with the real managers: the menu
// items a user clicks (their QActions triggered), the windows they open, a clip played in place
// of the camera, the outlines over the preview, and the usage reports at a local web service.
// Offscreen. ctest runs each case in its own process, the binary runs them all in one: the
// program's managers are the process's, and a program assembled after another meets what it left.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppDelegate.h"
#include "Binding/MainWindowAssembly.h"
#include "Binding/ProgramAssembly.h"
#include "BorderView.h"
#include "Controller/AboutViewController.h"
#include "Controller/BackDoorController.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/Main/CustomWindow.h"
#include "Controller/PlayerController.h"
#include "LocalHttpServer.h"
#include "Manager/CameraManager.h"
#include "MetalManager.h"
#include "TempFolder.h"
#include "dispatch/ManualClock.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Generous: the sanitizer builds on a loaded machine are slow; nothing waits longer than needed.
constexpr int kPatience = 90000;

bool WaitFor(const std::function<bool()>& done, int ms = kPatience) { return LocalHttpServer::waitFor(done, ms); }

// The process's folders: home, caches, settings and logs in a temporary folder, and the build's
// installed settings copied there with the staging switch on (so the Settings item shows).
const fs::path& Root() {
  static TempFolder folder;
  return folder.path();
}

void SaveScreenshot(QWidget* widget, const QString& name) {
  QDir().mkpath(CORVALLE_SCREENSHOT_DIR);
  EXPECT_TRUE(widget->grab().save(QStringLiteral(CORVALLE_SCREENSHOT_DIR "/") + name + ".png")) << name.toStdString();
}

// Answers the next file dialog that shows (polled on the event loop, so it also answers a modal
// dialog while its own loop runs): `answer` is called until it says it is done, since the
// dialog learns a folder's files a little after it shows it.
void AnswerNextFileDialog(std::function<bool(QFileDialog&)> answer) {
  auto* poll = new QTimer(qApp);
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      auto* dialog = qobject_cast<QFileDialog*>(widget);
      if (!dialog || !dialog->isVisible() || !answer(*dialog)) continue;
      poll->stop();
      poll->deleteLater();
      return;
    }
  });
  poll->start();
}

std::vector<std::string> ZipEntries(const fs::path& archive) {
  std::vector<std::string> names;
  int error = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_RDONLY, &error);
  if (!zip) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) names.emplace_back(zip_get_name(zip, i, 0));
  zip_discard(zip);
  return names;
}

// The share of the overlay's pixels along the top edge of `border` that have the colour.
double EdgeShare(const QImage& overlay, const BorderProperty& border, const QColor& colour) {
  const QPointF from = border.points.front(), to = border.points[3];
  int near = 0, all = 0;
  for (int x = static_cast<int>(from.x()) + 6; x < static_cast<int>(to.x()) - 6; ++x) {
    ++all;
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy) {
      const int y = static_cast<int>(from.y()) + dy;
      if (x < 0 || y < 0 || x >= overlay.width() || y >= overlay.height()) continue;
      const QColor pixel = overlay.pixelColor(x, y);
      found = std::abs(pixel.red() - colour.red()) < 40 && std::abs(pixel.green() - colour.green()) < 40 &&
              std::abs(pixel.blue() - colour.blue()) < 40;
    }
    near += found;
  }
  return all > 0 ? static_cast<double>(near) / all : 0;
}

// The share of the output picture (BGRA) whose three channels are all at least `level`.
double BrightShare(const PixelBuffer& picture, int level) {
  std::size_t bright = 0;
  const auto plane = picture.plane(0);
  for (int y = 0; y < picture.height(); ++y) {
    const std::uint8_t* row = plane.data() + static_cast<std::size_t>(y) * picture.stride();
    for (int x = 0; x < picture.width(); ++x) {
      bright += row[4 * x] >= level && row[4 * x + 1] >= level && row[4 * x + 2] >= level;
    }
  }
  return static_cast<double>(bright) / (static_cast<double>(picture.width()) * picture.height());
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(Launch()); }
  // Assembles and starts the program, and waits until its main window offers output pictures.
  void Launch() {
    if (!server) {
      server = std::make_unique<LocalHttpServer>(false, "", [this](const LocalHttpServer::Request& request) {
        if (request.path.find("/version/check") == std::string::npos) {
          return std::optional<std::string>(LocalHttpServer::Answer(404, R"({"message": "not here"})"));
        }
        if (holdVersionChecks) return std::optional<std::string>();
        return std::optional<std::string>(VersionCheckAnswer());
      });
    }
    ProgramAssembly::Options options;
    options.launch.simulatedCamera = true;
    options.launch.relaySocket = (Root() / "relay.sock").string();  // no relay: the client keeps trying
    options.launch.webServiceAddress = server->base(false) + "/";
    options.sessionClock = &clock;
    std::string error;
    program = ProgramAssembly::create(std::move(options), error);
    ASSERT_TRUE(program) << error;
    program->start();
    // The launch screen shows for its time, then the main window takes its place.
    ASSERT_TRUE(WaitFor([this] {
      return program->mainWindow() && program->camera().connectMode->value() == ConnectMode::connected &&
             program->mainWindow()->framesOffered() > 0;
    })) << "the main window and the camera's first output picture";
  }
  void TearDown() override {
    if (program) program->shutdown();
    program.reset();
  }

  AppDelegate& Delegate() { return program->delegate(); }
  QWidget& MainContent() { return program->mainWindow()->window(); }
  // The version checks of action 0 (the usage reports) the service received.
  static std::string VersionCheckAnswer() {
    return LocalHttpServer::Answer(200, R"({"success": true, "errors": [], "data": {"hasNewVersion": false, "version": "",)"
                                        R"( "hasNewFwVersion": false, "fwVersion": ""}})");
  }
  // A white clip: only full-range frames give white in the output (studio range tops out at 235).
  static fs::path WhiteClip() {
    const fs::path clip = Root() / "white.mp4";
    if (fs::exists(clip)) return clip;
    cv::VideoWriter writer(clip.string(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('m', 'p', '4', 'v'), 30,
                           cv::Size(1280, 720));
    EXPECT_TRUE(writer.isOpened());
    const cv::Mat white(720, 1280, CV_8UC3, cv::Scalar(255, 255, 255));
    for (int i = 0; i < 90; ++i) writer.write(white);
    return clip;
  }
  // From the camera's panorama to the clip, chosen in the file player the engineering panel opens.
  PlayerController* PlayTheClipInPlaceOfTheCamera(const fs::path& clip) {
    const auto& output = MetalManager::shared().vxdPixelBuffer;
    if (!output) {
      ADD_FAILURE() << "no output picture";
      return nullptr;
    }
    EXPECT_LT(BrightShare(*output, 250), 0.05) << "the camera's panorama first";

    Delegate().menuSetting->trigger();
    auto* panel = dynamic_cast<BackDoorController*>(program->backDoorWindow());
    if (!panel) {
      ADD_FAILURE() << "the engineering panel";
      return nullptr;
    }
    panel->videoModeButton->click();
    panel->openFileButton->click();
    auto* player = dynamic_cast<PlayerController*>(program->playerWindow());
    if (!player) {
      ADD_FAILURE() << "the panel's button opens the file player window";
      return nullptr;
    }
    EXPECT_TRUE(player->isVisible());

    AnswerNextFileDialog([clip](QFileDialog& dialog) {
      EXPECT_EQ(dialog.nameFilters(), QStringList{"Videos (*.mp4 *.MP4 *.mov *.MOV)"});
      EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFile);
      EXPECT_EQ(dialog.windowModality(), Qt::WindowModal);
      // As a user types the file's path into the panel's name field and confirms.
      auto* name = dialog.findChild<QLineEdit*>("fileNameEdit");
      if (!name) return false;
      name->setText(QString::fromStdString(clip.string()));
      static_cast<QDialog&>(dialog).accept();
      return true;
    });
    player->selectFileButton->click();
    if (!WaitFor([player] { return player->fileNameLabel->text() == "white.mp4"; })) {
      ADD_FAILURE() << "the chosen clip's name";
      return nullptr;
    }
    // Output pictures laid out from here on come from the vision service the clip was set up on;
    // with no one in it the centred strip at the top shows the clip (a quarter of the picture).
    const std::uint64_t before = program->mainWindow()->framesOffered();
    player->videoPlayButton->click();
    EXPECT_TRUE(WaitFor([&] {
      const auto& picture = MetalManager::shared().vxdPixelBuffer;
      return program->mainWindow()->framesOffered() > before + 10 && picture && BrightShare(*picture, 250) > 0.25;
    })) << "the clip's white frames fill the output picture: " << program->mainWindow()->framesOffered() - before
         << " pictures since, white share "
         << (MetalManager::shared().vxdPixelBuffer ? BrightShare(*MetalManager::shared().vxdPixelBuffer, 250) : -1);
    EXPECT_EQ(program->camera().cameraFormat().width, 1280) << "the vision service took the clip's size";
    return player;
  }
  bool holdVersionChecks = false;

  std::vector<std::string> UsageReports() const {
    std::vector<std::string> bodies;
    for (const auto& request : server->requests()) {
      if (request.path.find("/version/check") != std::string::npos &&
          request.body.find("\"action\":0") != std::string::npos) {
        bodies.push_back(request.body);
      }
    }
    return bodies;
  }

  ManualClock clock{std::chrono::seconds(1000)};
  std::unique_ptr<LocalHttpServer> server;
  std::unique_ptr<ProgramAssembly> program;
};

TEST_F(ProgramTest, AboutAndTheEngineeringPanelOpenFromTheMenuAndTheLogsExportAsAZip) {
  ASSERT_TRUE(Delegate().menuAbout);
  Delegate().menuAbout->trigger();
  Delegate().menuAbout->trigger();
  auto* about = dynamic_cast<AboutViewController*>(program->aboutWindow());
  ASSERT_NE(about, nullptr) << "About opens its window";
  EXPECT_TRUE(about->isVisible());
  EXPECT_TRUE(about->versionLabel->text().endsWith(" Staging")) << about->versionLabel->text().toStdString();
  SaveScreenshot(about, "program_about");

  ASSERT_TRUE(Delegate().menuSetting);
  EXPECT_TRUE(Delegate().menuSetting->isVisible()) << "the staging switch shows the Settings item";
  Delegate().menuSetting->trigger();
  auto* panel = dynamic_cast<BackDoorController*>(program->backDoorWindow());
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_TRUE(WaitFor([panel] { return panel->cameraMenu->count() > 0; })) << "the camera list";
  SaveScreenshot(panel, "program_engineering_panel");

  // The panel's suggested name, in a folder of the test's.
  fs::path archive;
  AnswerNextFileDialog([&archive](QFileDialog& dialog) {
    dialog.setDirectory(QString::fromStdString(Root().string()));
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty()) archive = chosen.front().toStdString();
    static_cast<QDialog&>(dialog).accept();
    return true;
  });
  panel->exportButton->click();  // the save panel runs modally until answered
  ASSERT_EQ(archive.parent_path(), Root());
  EXPECT_EQ(archive.extension(), ".zip");
  ASSERT_TRUE(fs::exists(archive));
  bool holdsALog = false;
  for (const auto& name : ZipEntries(archive)) holdsALog = holdsALog || (name.rfind("log/", 0) == 0 && name.size() > 8 && name.ends_with(".log"));
  EXPECT_TRUE(holdsALog) << testing::PrintToString(ZipEntries(archive));
}

TEST_F(ProgramTest, AClipChosenInThePlayerWindowTakesTheCamerasPlaceInTheOutputPicture) {
  PlayerController* player = PlayTheClipInPlaceOfTheCamera(WhiteClip());
  ASSERT_NE(player, nullptr);
  SaveScreenshot(player, "program_player");
  SaveScreenshot(&program->window(), "program_playing_clip");
}

// The program's drawing state lives in process-wide managers: a program assembled after another
// one shut down draws its own camera's pictures, and its file player still reaches the output.
TEST_F(ProgramTest, ASecondProgramInTheSameProcessDrawsItsOwnOutputPicture) {
  const fs::path clip = WhiteClip();
  ASSERT_NE(PlayTheClipInPlaceOfTheCamera(clip), nullptr);
  program->shutdown();
  program.reset();
  ASSERT_NO_FATAL_FAILURE(Launch());
  EXPECT_NE(PlayTheClipInPlaceOfTheCamera(clip), nullptr);
}

TEST_F(ProgramTest, TheEditMenuShowsTheCamerasDetectionSwitchesAndTogglesThem) {
  QAction* detect = Delegate().menuAutoDetect;
  ASSERT_TRUE(detect);
  EXPECT_TRUE(detect->isVisible()) << "the installed settings use the older detection layout";
  EXPECT_TRUE(program->camera().isAutoDetect->value()) << "the installed default";
  EXPECT_TRUE(WaitFor([detect] { return detect->isChecked(); })) << "checked while detection is on";

  detect->trigger();
  EXPECT_TRUE(WaitFor([&] { return !program->camera().isAutoDetect->value() && !detect->isChecked(); }));
  detect->trigger();
  EXPECT_TRUE(WaitFor([&] { return program->camera().isAutoDetect->value() && detect->isChecked(); }));
}

TEST_F(ProgramTest, OutlinesOverThePreviewHaveTheBundledSettingsColours) {
  auto* overlay = MainContent().findChild<BorderView*>("controlBorderView");
  ASSERT_NE(overlay, nullptr);
  const auto borderOf = [overlay](BorderMode mode) -> std::optional<BorderProperty> {
    for (const auto& border : overlay->borders()) {
      if (border.mode == mode && !border.isDashed && border.points.size() == 5 && border.width > 30) return border;
    }
    return std::nullopt;
  };
  // The people the camera shows get normal outlines: white in the bundled settings.
  ASSERT_TRUE(WaitFor([&] { return borderOf(BorderMode::normal).has_value(); })) << "a detected region";
  QImage picture = overlay->grab().toImage();
  EXPECT_GT(EdgeShare(picture, *borderOf(BorderMode::normal), QColor(255, 255, 255)), 0.8);
  SaveScreenshot(overlay->parentWidget(), "program_outlines_normal");  // over the preview

  // Tracked ones are green.
  program->camera().isAutoTracking->setValue(true);
  ASSERT_TRUE(WaitFor([&] { return borderOf(BorderMode::tracking).has_value(); })) << "a tracked region";
  picture = overlay->grab().toImage();
  EXPECT_GT(EdgeShare(picture, *borderOf(BorderMode::tracking), QColor(0, 200, 83)), 0.8);
  SaveScreenshot(overlay->parentWidget(), "program_outlines_tracking");
}

TEST_F(ProgramTest, ClosingTheWindowAndQuittingEachReportTheSessionsLength) {
  clock.Advance(42s);
  QTimer::singleShot(0, &program->window(), [this] { program->window().close(); });
  QApplication::exec();  // the close quits; the quit hook runs as for any quit
  ASSERT_TRUE(WaitFor([this] { return UsageReports().size() >= 2; }, 20000))
      << "one report from the window's close, one from the quit";
  for (const auto& body : UsageReports()) EXPECT_NE(body.find("\"length\":42"), std::string::npos) << body;
  EXPECT_TRUE(fs::exists(Root() / "config" / "Corvalle" / "json" / "Custom config.json")) << "the settings were saved";
}

// The quit report's answer can come while the program shuts down, after its windows went: its
// handler must not reach into them.
TEST_F(ProgramTest, AQuitReportAnsweredDuringShutdownReachesNoClosedWindow) {
  holdVersionChecks = true;
  QTimer::singleShot(0, &program->window(), [this] { program->window().close(); });
  QApplication::exec();
  ASSERT_TRUE(WaitFor([this] { return UsageReports().size() >= 2; }, 20000));
  QTimer::singleShot(0, [this] { server->AnswerHeld(VersionCheckAnswer()); });
  program->shutdown();  // waits for the answers; the timer fires inside that wait
}

}  // namespace

int main(int argc, char** argv) {
  // The program's places, before anything reads them.
  const fs::path root = Root();
  for (const char* folder : {"home", "config", "cache", "state", "runtime"}) fs::create_directories(root / folder);
  fs::copy(CORVALLE_INSTALLED_SETTINGS, root / "xdg", fs::copy_options::recursive);
  std::ofstream(root / "xdg" / "Studio" / "config" / "TarrowSetting.json", std::ios::trunc) << R"({"isStaging": true})";
  setenv("HOME", (root / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
  setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root / "runtime").c_str(), 1);
  setenv("XDG_CONFIG_DIRS", (root / "xdg").c_str(), 1);
  setenv("CORVALLE_RESOURCE_DIR", CORVALLE_APP_RESOURCE_DIR, 1);
  setenv("CORVALLE_SAMPLE_DIR", CORVALLE_SAMPLE_DIR, 1);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
