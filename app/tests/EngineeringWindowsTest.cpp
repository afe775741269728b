#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/videoio.hpp>

#include <sstream>

#include "Controller/AboutViewController.h"
#include "Controller/BackDoorController.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/SavePanel.h"
#include "Controller/LogExporter.h"
#include "Controller/Main/MainScreen.h"
#include "Controller/MessagePresenter.h"
#include "Controller/PlayerController.h"
#include "Controller/SingleWindow.h"
#include "desktop/RecordingDesktop.h"
#include "MainWindowFixture.h"
#include "Manager/PlayerManager.h"
#include "files/AtomicFile.h"

using namespace std::chrono_literals;

namespace {

// Opens what the desktop would open, unless told to fail.
class RecordingUrlOpener : public RecordingDesktop {
 public:
  bool answer = true;
  bool openWebAddress(const std::string& address) override {
    return RecordingDesktop::openWebAddress(address) && answer;
  }
};

class EngineeringWindowsTest : public MainWindowFixture {
 protected:
  FixedMainScreen screen{QRect(0, 0, 1440, 900)};
  RecordingUrlOpener opener;
  std::vector<std::string> infos;
  std::ostringstream out;

  std::unique_ptr<AboutViewController> makeAbout(bool staging, std::string version = "1.2.3") {
    auto about = std::make_unique<AboutViewController>(AboutViewController::Dependencies{
        &MainWindowFixture::english, std::move(version), staging, opener, screen,
        [this](std::string_view line) { infos.emplace_back(line); }});
    about->viewDidLoad();
    return about;
  }
  // The file source on the manual main queue and virtual time.
  std::shared_ptr<PlayerManager> makePlayer() {
    return PlayerManager::create({&mainQueue, &scheduler, &scheduler, &Log()});
  }
};

TEST_F(EngineeringWindowsTest, AboutShowsTheVersionAndStaging) {
  EXPECT_EQ(makeAbout(false)->versionLabel->text(), QStringLiteral("Version 1.2.3"));
  auto about = makeAbout(true);
  EXPECT_EQ(about->versionLabel->text(), QStringLiteral("Version 1.2.3 Staging"));
  EXPECT_EQ(about->productLabel->text(), QStringLiteral("Corvalle"));
  EXPECT_EQ(about->rightLabel->text(), QStringLiteral("Copyright © 2026 Corvalle. All rights reserved."));
  about->versionLabel->setText(QStringLiteral("kept"));
  about = makeAbout(false, "");
  EXPECT_EQ(about->versionLabel->text(), QString());  // no version: the label keeps its text

  about = makeAbout(false);
  about->show();
  QTest::qWait(1);
  EXPECT_EQ(about->frameGeometry().center(), QRect(0, 0, 1440, 900).center());
  saveScreenshot(about.get(), "about");
}

TEST_F(EngineeringWindowsTest, AboutWebsiteLogsOnlyASuccessfulOpen) {
  auto about = makeAbout(false);
  opener.answer = false;
  about->onClickWebsite();
  EXPECT_TRUE(infos.empty());
  opener.answer = true;
  QTest::mouseClick(about->websiteButton, Qt::LeftButton);
  ASSERT_EQ(opener.opened.size(), 2u);
  EXPECT_EQ(opener.opened.back(), AboutViewController::kWebsite);
  EXPECT_EQ(infos, std::vector<std::string>{"default browser was successfully opened"});
}

TEST_F(EngineeringWindowsTest, AWindowIsMadeOnceAndShownAgain) {
  int made = 0;
  SingleWindow about([&]() -> std::unique_ptr<QWidget> {
    ++made;
    return makeAbout(false);
  });
  QWidget* first = about.show();
  first->close();
  EXPECT_FALSE(first->isVisible());
  EXPECT_EQ(about.show(), first);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(made, 1);

  SingleWindow missing([] { return std::unique_ptr<QWidget>(); });
  EXPECT_EQ(missing.show(), nullptr);
}

class EngineeringPanelTest : public EngineeringWindowsTest {
 protected:
  void SetUp() override {
    // The firmware text comes from the camera-control object of the camera on the bus.
    cameraControl->SetFirmwareText("2.4.1");
    PlugCamera();
    usb->openUSBFromVID(kVid, kPid);
    usb->getInfo();
    panel = std::make_unique<BackDoorController>(BackDoorController::Dependencies{
        camera, *usb, *player, system, "1.2.3", [this] { ++playerShown; }, [this] { ++exports; }, out});
  }
  std::shared_ptr<PlayerManager> player = makePlayer();
  std::unique_ptr<BackDoorController> panel;
  int playerShown = 0;
  int exports = 0;
};

TEST_F(EngineeringPanelTest, LabelsAndFrameRates) {
  camera.FPS->setValue(30);
  camera.ketrelFPS->setValue(31);
  mainQueue.Drain();
  panel->viewDidLoad();
  EXPECT_EQ(panel->macosLabel->text(), QStringLiteral("Linux 6.1.0"));
  EXPECT_EQ(panel->cameraVersionLabel->text(), QStringLiteral("2.4.1"));
  EXPECT_EQ(panel->studioVersionLabel->text(), QStringLiteral("1.2.3"));
  EXPECT_TRUE(panel->fpsLabel->isReadOnly());
  EXPECT_EQ(panel->fpsLabel->text(), QStringLiteral("30"));
  EXPECT_EQ(panel->ketrelFPSLabel->text(), QStringLiteral("30"));  // never above the camera's

  camera.ketrelFPS->setValue(24);
  mainQueue.Drain();
  EXPECT_EQ(panel->ketrelFPSLabel->text(), QStringLiteral("24"));
  camera.FPS->setValue(15);
  mainQueue.Drain();
  EXPECT_EQ(panel->fpsLabel->text(), QStringLiteral("15"));

  camera.inReading->setValue(true);
  mainQueue.Drain();
  EXPECT_EQ(panel->openFileButton->text(), QStringLiteral("Stop"));
  camera.inReading->setValue(false);
  mainQueue.Drain();
  EXPECT_EQ(panel->openFileButton->text(), QStringLiteral("Open file"));
}

TEST_F(EngineeringPanelTest, CameraMenuFollowsTheCurrentDevice) {
  EXPECT_EQ(BackDoorController::cameraIndex({"A", "B", "A"}, "A"), 2);
  EXPECT_EQ(BackDoorController::cameraIndex({"A", "B"}, "C"), 0);
  EXPECT_EQ(BackDoorController::cameraIndex({}, "C"), 0);

  camera.cameraDevices->setValue({Camera("Panorama Cam"), Camera("Desk Cam"), Camera("Panorama Cam")});
  camera.currentDeviceName->setValue("Desk Cam");
  mainQueue.Drain();
  panel->viewDidLoad();
  ASSERT_EQ(panel->cameraMenu->count(), 3);
  EXPECT_EQ(panel->cameraMenu->currentIndex(), 1);
  camera.currentDeviceName->setValue("Panorama Cam");
  mainQueue.Drain();
  EXPECT_EQ(panel->cameraMenu->currentIndex(), 2);
  EXPECT_NE(out.str().find("deviceName:Panorama Cam\ncameraIndex:2\n"), std::string::npos) << out.str();

  camera.cameraDevices->setValue({Camera("Only")});
  mainQueue.Drain();
  EXPECT_EQ(panel->cameraMenu->count(), 1);
  EXPECT_EQ(panel->cameraMenu->itemText(0), QStringLiteral("Only"));
  panel->show();
  QTest::qWait(1);
  saveScreenshot(panel.get(), "engineering-panel");
}

TEST_F(EngineeringPanelTest, RadioPairChoosesTheFileKind) {
  panel->viewDidLoad();
  QTest::mouseClick(panel->imageModeButton, Qt::LeftButton);
  EXPECT_TRUE(panel->imageModeButton->isChecked());
  EXPECT_FALSE(panel->videoModeButton->isChecked());
  QTest::mouseClick(panel->imageModeButton, Qt::LeftButton);  // a second click keeps it on
  EXPECT_TRUE(panel->imageModeButton->isChecked());
  panel->onClickOpenFile();
  EXPECT_EQ(player->mode->value(), PlayerMode::image);
  panel->onClickVideoModeButton();
  EXPECT_FALSE(panel->imageModeButton->isChecked());
  panel->onClickOpenFile();
  EXPECT_EQ(player->mode->value(), PlayerMode::video);
  EXPECT_EQ(playerShown, 2);
  QTest::mouseClick(panel->exportButton, Qt::LeftButton);
  EXPECT_EQ(exports, 1);
}

TEST_F(EngineeringPanelTest, SubscriptionsOfAClosedPanelDoNothing) {
  panel->viewDidLoad();
  panel.reset();
  camera.FPS->setValue(12);
  camera.currentDeviceName->setValue("x");
  EXPECT_NO_FATAL_FAILURE(mainQueue.Drain());
}

class ScriptedSavePanel : public SavePanel {
 public:
  std::optional<QString> choice;
  Response runModal() override { return choice ? Response::ok : Response::cancel; }
  std::optional<QString> url() const override { return choice; }
};

class RecordingMessages : public MessagePresenter {
 public:
  std::vector<QString> errors;
  void showError(const QString& title, const QString& detail) override { errors.push_back(title + ": " + detail); }
};

class LogExportTest : public EngineeringWindowsTest {
 protected:
  void SetUp() override { archive = folder.Write("archive/corvalle.zip", "PK-archive-bytes"); }
  LogExporter exporter() {
    return LogExporter({panel, [this] { return zipAnswer; }, messages, out});
  }
  std::filesystem::path archive;
  std::optional<std::filesystem::path> zipAnswer = archive;
  ScriptedSavePanel panel;
  RecordingMessages messages;
};

TEST_F(LogExportTest, CancelWritesNothing) {
  bool zipped = false;
  LogExporter cancelled({panel, [&] { zipped = true; return zipAnswer; }, messages, out});
  EXPECT_EQ(cancelled.exportLogs(), LogExporter::Result::cancelled);
  EXPECT_FALSE(zipped);
  EXPECT_EQ(out.str(), "file selection was canceled\n");
  EXPECT_TRUE(messages.errors.empty());
  EXPECT_EQ(panel.title, QStringLiteral("Select save path"));
  EXPECT_TRUE(panel.nameFieldStringValue.startsWith(QStringLiteral("TarrowinLog_")));
}

TEST_F(LogExportTest, NewAndExistingFilesGetTheArchive) {
  zipAnswer = archive;
  for (const char* name : {"new.zip", "existing.zip"}) {
    const auto target = folder.path() / name;
    if (std::string(name) == "existing.zip") folder.Write(name, "an older export that is longer");
    panel.choice = QString::fromStdString(target.string());
    EXPECT_EQ(exporter().exportLogs(), LogExporter::Result::saved) << name;
    EXPECT_EQ(TempFolder::Read(target), "PK-archive-bytes") << name;
  }
  EXPECT_TRUE(messages.errors.empty());
  EXPECT_NE(out.str().find("file selected:" + (folder.path() / "existing.zip").string()), std::string::npos);
  // No temporary file is left beside the chosen ones (config and state hold the camera
  // manager's settings).
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"archive", "bundle", "config", "existing.zip", "new.zip", "state"}));
}

// An export over a private file stays private; a chosen name that is a link gets the archive in
// the link's target, and the link stays.
TEST_F(LogExportTest, AnExportKeepsTheFileModeAndWritesThroughALink) {
  zipAnswer = archive;
  const auto privateExport = folder.Write("private.zip", "older");
  std::filesystem::permissions(privateExport, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  panel.choice = QString::fromStdString(privateExport.string());
  ASSERT_EQ(exporter().exportLogs(), LogExporter::Result::saved);
  EXPECT_EQ(std::filesystem::status(privateExport).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  const auto target = folder.Write("shared/logs.zip", "older");
  const auto link = folder.path() / "logs.zip";
  std::filesystem::create_symlink(target, link);
  panel.choice = QString::fromStdString(link.string());
  ASSERT_EQ(exporter().exportLogs(), LogExporter::Result::saved);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(TempFolder::Read(target), "PK-archive-bytes");
}

TEST_F(LogExportTest, FailuresAreShownAndLeaveTheFileAlone) {
  zipAnswer = archive;
  panel.choice = QString::fromStdString((folder.path() / "missing-folder" / "logs.zip").string());
  EXPECT_EQ(exporter().exportLogs(), LogExporter::Result::failed);
  ASSERT_EQ(messages.errors.size(), 1u);
  EXPECT_TRUE(messages.errors[0].contains(QStringLiteral("missing-folder")));
  EXPECT_NE(out.str().find("file save error:"), std::string::npos);

  const auto kept = folder.Write("kept.zip", "previous export");
  panel.choice = QString::fromStdString(kept.string());
  zipAnswer = std::nullopt;  // the log folder could not be packed
  EXPECT_EQ(exporter().exportLogs(), LogExporter::Result::failed);
  EXPECT_EQ(messages.errors.size(), 2u);
  EXPECT_EQ(TempFolder::Read(kept), "previous export");
}

class PlayerWindowTest : public EngineeringWindowsTest {
 protected:
  void SetUp() override {
    window = std::make_unique<PlayerController>(*player, scheduler);
    window->show();
  }

  // A clip of an hour, two minutes and five seconds: 745 tiny frames at one every five seconds.
  std::filesystem::path meetingClip() {
    const auto path = folder.path() / "meeting.mp4";
    cv::VideoWriter writer(path.string(), cv::CAP_FFMPEG, cv::VideoWriter::fourcc('m', 'p', '4', 'v'), 0.2,
                           cv::Size(16, 16));
    EXPECT_TRUE(writer.isOpened());
    for (int i = 0; i < 745; ++i) writer.write(cv::Mat(16, 16, CV_8UC3, cv::Scalar::all(i % 256)));
    return path;
  }
  std::vector<std::filesystem::path> stills(int count) {
    std::vector<std::filesystem::path> paths;
    for (int i = 0; i < count; ++i) {
      paths.push_back(folder.path() / ("still" + std::to_string(i) + ".png"));
      cv::imwrite(paths.back().string(), cv::Mat(4, 4, CV_8UC3, cv::Scalar::all(10 * i)));
    }
    return paths;
  }
  static std::filesystem::path fixture(const char* name) {
    const auto path = std::filesystem::path(CORVALLE_DATA_DIR) / "fixtures" / name;
    EXPECT_TRUE(std::filesystem::exists(path)) << path << ": run scripts/setup";
    return path;
  }

  std::shared_ptr<PlayerManager> player = makePlayer();

  // The open panel on show, answered as a user does: the names typed into its name field (in
  // quotes for several) in `directory`, then Open.
  QFileDialog* openPanel() {
    for (auto* panel : window->findChildren<QFileDialog*>(QStringLiteral("openFilePanel"))) {
      if (panel->isVisible()) return panel;
    }
    return nullptr;
  }
  static void answer(QFileDialog& panel, const std::filesystem::path& directory, const QStringList& names) {
    panel.setDirectory(QString::fromStdString(directory.string()));
    auto* name = panel.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(names.size() == 1 ? names.front() : '"' + names.join(QStringLiteral("\" \"")) + '"');
    static_cast<QDialog&>(panel).accept();
  }

  std::unique_ptr<PlayerController> window;
};

TEST_F(PlayerWindowTest, VideoSideWithoutAndWithAFile) {
  EXPECT_EQ(window->fileNameLabel->text(), QStringLiteral("No file"));
  EXPECT_EQ(window->totalTimeLabel->text(), QStringLiteral("00:00:00"));
  EXPECT_TRUE(window->videoView->isVisible());
  EXPECT_FALSE(window->imageView->isVisible());

  player->openVideo(meetingClip());
  player->play();
  advance(61500ms);
  mainQueue.Drain();
  EXPECT_EQ(window->fileNameLabel->text(), QStringLiteral("meeting.mp4"));
  EXPECT_EQ(window->totalTimeLabel->text(), QStringLiteral("01:02:05"));
  EXPECT_EQ(window->currentTimeLabel->text(), QStringLiteral("00:01:01"));
  saveScreenshot(window.get(), "player-video");
}

TEST_F(PlayerWindowTest, ImageSideCountsAndModeSwitch) {
  player->mode->setValue(PlayerMode::image);
  mainQueue.Drain();
  EXPECT_TRUE(window->imageView->isVisible());
  EXPECT_FALSE(window->videoView->isVisible());
  EXPECT_EQ(window->totalCountLabel->text(), QStringLiteral("0"));
  EXPECT_EQ(window->currentIndexLabel->text(), QStringLiteral("0"));
  player->openImages(stills(12));
  for (int i = 0; i < 4; ++i) player->stepForward();
  mainQueue.Drain();
  EXPECT_EQ(window->totalCountLabel->text(), QStringLiteral("12"));
  EXPECT_EQ(window->currentIndexLabel->text(), QStringLiteral("5"));
}

TEST_F(PlayerWindowTest, PlayButtonsFollowTheStatus) {
  player->status->setValue(PlayerStatus::playing);
  mainQueue.Drain();
  EXPECT_TRUE(window->imagePlayButton->isSelected);
  EXPECT_TRUE(window->videoPlayButton->state());
  player->status->setValue(PlayerStatus::pause);
  mainQueue.Drain();
  EXPECT_FALSE(window->imagePlayButton->isSelected);
  EXPECT_FALSE(window->videoPlayButton->isSelected);
}

TEST_F(PlayerWindowTest, TheVideoButtonPlaysAValidFileOnlyAndTheStepsMoveByAFrame) {
  // Without a valid file the video button does not start playing.
  window->videoPlayButton->isSelected = true;
  window->onClickVideoPlayButton();
  EXPECT_EQ(player->status->value(), PlayerStatus::noFile);
  EXPECT_FALSE(window->videoPlayButton->isSelected);

  player->openVideo(fixture("vtest.avi"));
  ASSERT_TRUE(player->hasValidAsset());
  window->onClickVideoPlayButton();
  EXPECT_EQ(player->status->value(), PlayerStatus::playing);
  advance(1000ms);
  mainQueue.Drain();
  EXPECT_TRUE(window->videoPlayButton->isSelected);
  window->onClickVideoPlayButton();
  EXPECT_EQ(player->status->value(), PlayerStatus::pause);
  advance(100ms);
  const double pausedAt = player->currentTime->value();
  EXPECT_NEAR(pausedAt, 1.0, 0.02);
  advance(500ms);
  EXPECT_EQ(player->currentTime->value(), pausedAt);

  const double frame = 1.0 / player->frameRate();
  window->onClickForward();
  EXPECT_NEAR(player->currentTime->value(), pausedAt + frame, 1e-6);
  window->onClickBackward();
  EXPECT_NEAR(player->currentTime->value(), pausedAt, 1e-6);
  EXPECT_EQ(player->status->value(), PlayerStatus::pause);
}

TEST_F(PlayerWindowTest, TheImageButtonPlaysAndPausesAndTheStepsMoveByAnImage) {
  player->openImages(stills(3));
  mainQueue.Drain();
  EXPECT_TRUE(window->imagePlayButton->isSelected) << "a list plays once opened";
  window->onClickImagePlayButton();
  EXPECT_EQ(player->status->value(), PlayerStatus::pause);
  window->onClickImagePlayButton();
  EXPECT_TRUE(window->imagePlayButton->state());
  EXPECT_EQ(player->status->value(), PlayerStatus::playing);
  window->onClickImagePlayButton();
  EXPECT_EQ(player->status->value(), PlayerStatus::pause);

  window->onClickForward();
  EXPECT_EQ(player->currentIndex(), 1);
  window->onClickBackward();
  window->onClickBackward();
  EXPECT_EQ(player->currentIndex(), 2);  // back past the first is the last
}

// The panel is window-modal and returns at once, so the test answers it as it shows.
TEST_F(PlayerWindowTest, SelectFileOpensThePanelForTheModesFiles) {
  window->selectFileButton->isSelected = true;
  window->onClickSelectFile(window->selectFileButton);
  EXPECT_FALSE(window->selectFileButton->isSelected);
  QFileDialog* panel = openPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->nameFilters(), QStringList{"Videos (*.mp4 *.MP4 *.mov *.MOV)"});
  EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
  const auto clip = meetingClip();
  answer(*panel, clip.parent_path(), {QString::fromStdString(clip.filename().string())});
  mainQueue.Drain();
  EXPECT_EQ(window->fileNameLabel->text(), QStringLiteral("meeting.mp4"));
  EXPECT_EQ(player->status->value(), PlayerStatus::pause);

  player->mode->setValue(PlayerMode::image);
  window->onClickSelectFile(window->selectFileButton);
  panel = openPanel();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->nameFilters(), QStringList{"Images (*.jpg *.JPG *.png *.PNG)"});
  EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFiles);
  answer(*panel, fixture("camera.png").parent_path(), {"astronaut.png", "camera.png"});
  mainQueue.Drain();
  EXPECT_EQ(player->imageCount(), 2u);
  EXPECT_EQ(window->totalCountLabel->text(), QStringLiteral("2"));
  EXPECT_EQ(player->status->value(), PlayerStatus::playing);
}

TEST_F(PlayerWindowTest, SubscribesOnceAcrossAppearances) {
  window->hide();
  window->show();
  window->onClickImagePlayButton();  // selected by hand
  player->status->setValue(PlayerStatus::pause);
  EXPECT_EQ(mainQueue.Drain(), 1u);
  EXPECT_FALSE(window->imagePlayButton->isSelected);
}

}  // namespace
