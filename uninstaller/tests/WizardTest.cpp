/*
 * Drives the uninstaller's window as a user would, by clicking its buttons, and checks which page
 * shows, what is printed and when the program is told to end. A click on Continue runs the real
 * script runner over a recorded process and described files; the progress page's delays wait in a
 * manual queue, so time moves when a test calls Advance. The tests without the fixture cover the
 * pages' texts, the progress tint and the search for the resource folder.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <sstream>

#include "MainViewController.h"
#include "TestApp.h"
#include "ManualDelayedQueue.h"
#include "auth/FakeFileStatusReader.h"
#include "auth/RecordingRunner.h"

using namespace Corvalle_Uninstaller;
using std::chrono::milliseconds;

namespace {

const std::filesystem::path kFolder = "/usr/share/corvalle-uninstaller";

void App() { TestApp(); }

void Screenshot(QWidget& widget, const QString& name) {
  const QString folder = UNINSTALLER_SCREENSHOT_DIR;
  QDir().mkpath(folder);
  // A failed ASSERT leaves this helper alone: the test is marked failed but carries on after the
  // call.
  ASSERT_TRUE(widget.grab().save(folder + "/" + name + ".png"));
}

BundleInfo Bundle(QVariantMap info = {{BundleInfo::kNameKey, "CorvalleUninstaller"},
                                      {BundleInfo::kShortVersionKey, "0.1.0"}}) {
  return BundleInfo(std::move(info), kFolder);
}

// The whole window over a recording runner, a described file system and virtual time.
class WizardTest : public ::testing::Test {
 protected:
  WizardTest() {
    // Widgets need an application. The window is made in this body, not in a member initialiser,
    // so this call comes first.
    App();
    files_.AddRootOwnedFile(kFolder / "script.sh");
    files_.AddRootOwnedFile(kFolder / "script_all.sh");
    // The callback runs the script within the click, so the outcome is settled when Continue()
    // returns.
    window_ = std::make_unique<MainViewController>(
        bundle_, [this](bool deleteAll) { return scripts_.runUninstallScript(deleteAll); }, queue_,
        [this] { ++terminations_; });
    // The size main() gives the window, so the screenshots match the program.
    window_->setFixedSize(560, 380);
    window_->show();
  }

  // True when the given page is visible, the other two are not and the window's state agrees. The
  // views stand in the order of the enum's values, which the cast relies on; visibility also needs
  // the window shown, as the constructor does.
  bool Shows(UninstallState page) const {
    QWidget* views[] = {window_->welcomeView, window_->progressView, window_->completeView};
    for (int i = 0; i < 3; ++i) {
      if (views[i]->isVisible() != (i == static_cast<int>(page))) return false;
    }
    return window_->state == page;
  }
  void Continue() { window_->welcomeController->nextButton->click(); }

  BundleInfo bundle_ = Bundle();
  FakeFileStatusReader files_;
  RecordingRunnerFactory runners_;
  std::ostringstream out_;
  // Made from files_, runners_ and out_, which must therefore stay declared above it.
  UninstallScriptRunner scripts_{runners_, files_, kFolder, out_};
  ManualDelayedQueue queue_;
  int terminations_ = 0;
  // Last, so it is destroyed first, while the queue and script runner its callbacks use still
  // exist.
  std::unique_ptr<MainViewController> window_;
};

TEST_F(WizardTest, CancelKeepsTheWelcomePageAndContinueAsksAgain) {
  runners_.launch_status = PrivilegedRunner::kUserCanceled;
  Continue();
  EXPECT_EQ(out_.str(), "User cancel\n");
  EXPECT_TRUE(Shows(UninstallState::welcome));
  EXPECT_TRUE(window_->welcomeController->errorLabel->isHidden());
  Continue();
  // Both clicks reached the runner: a dismissed prompt leaves Continue working.
  EXPECT_EQ(runners_.runs().size(), 2u);
  // Nothing is waiting, so the progress sequence was not started.
  EXPECT_EQ(queue_.Pending(), 0u);
}

TEST_F(WizardTest, NotAuthorisedKeepsTheWelcomePageWithTheReason) {
  runners_.launch_status = PrivilegedRunner::kNotAuthorized;
  Continue();
  EXPECT_EQ(out_.str(), "Somethine wrong : 127\n");
  EXPECT_TRUE(Shows(UninstallState::welcome));
  // A dismissed prompt shows no error, but a failed authorisation does.
  EXPECT_FALSE(window_->welcomeController->errorLabel->isHidden());
}

// The pages in order: the script has ended before the progress page shows; the bar then plays
// its fixed sequence and the complete page follows after 3 s; Close ends the program.
TEST_F(WizardTest, SuccessPlaysTheProgressAndReachesTheCompletePage) {
  Screenshot(*window_, "welcome");
  runners_.output = "removed /usr/bin/corvalle\n";
  Continue();
  ASSERT_TRUE(Shows(UninstallState::progress));
  ProgressController& progress = *window_->progressController;
  EXPECT_EQ(progress.valueLabel->text(), "0");
  EXPECT_EQ(progress.progressBar->value(), 0);
  Screenshot(*window_, "progress-start");

  // Stopping 1 ms short shows that the value changes at 1000 ms and not earlier. Counted from the
  // click: 90 at 1000 ms, 100 at 2000 ms, the complete page at 3000 ms.
  queue_.Advance(milliseconds(999));
  EXPECT_EQ(progress.valueLabel->text(), "0");
  queue_.Advance(milliseconds(1));
  EXPECT_EQ(progress.valueLabel->text(), "90");
  EXPECT_EQ(progress.progressBar->value(), 90);
  Screenshot(*window_, "progress-90");
  queue_.Advance(milliseconds(1000));
  EXPECT_EQ(progress.valueLabel->text(), "100");
  EXPECT_EQ(progress.progressBar->value(), 100);
  // Reaching 100 does not turn the page; that takes one more second.
  EXPECT_TRUE(Shows(UninstallState::progress));
  queue_.Advance(milliseconds(1000));
  ASSERT_TRUE(Shows(UninstallState::complete));
  Screenshot(*window_, "complete");

  // Reaching the last page does not end the program by itself; the click on Close does.
  EXPECT_EQ(terminations_, 0);
  window_->completeController->finishButton->click();
  EXPECT_EQ(terminations_, 1);
}

// A script that ends non-zero is a failure the user sees, never "uninstall complete".
TEST_F(WizardTest, AFailingScriptStaysOnTheWelcomePageWithItsError) {
  runners_.output = "could not remove /usr/lib/libketrel.so\n";
  runners_.exit_status = 1;
  Continue();
  EXPECT_TRUE(Shows(UninstallState::welcome));
  QLabel& error = *window_->welcomeController->errorLabel;
  EXPECT_FALSE(error.isHidden());
  EXPECT_TRUE(error.text().contains("exit status 1")) << error.text().toStdString();
  EXPECT_TRUE(error.text().contains("could not remove /usr/lib/libketrel.so"));
  EXPECT_NE(out_.str().find("outputString: Exit status: 1"), std::string::npos);
  // An empty queue means no delayed step can later move the window on to the complete page.
  EXPECT_EQ(queue_.Pending(), 0u);
  Screenshot(*window_, "welcome-failed");

  // A later run that completes clears the error and moves on.
  runners_.exit_status = 0;
  // The output still says "could not remove", so the exit status, now 0, decides the outcome, not
  // the text.
  Continue();
  // isHidden reads the label's own flag; isVisible would be false here anyway, because the welcome
  // page is no longer shown.
  EXPECT_TRUE(error.isHidden());
  EXPECT_TRUE(Shows(UninstallState::progress));
}

TEST_F(WizardTest, TheCheckboxChoosesTheScriptAndTickingTwiceUnticks) {
  CustomButton& check = *window_->welcomeController->checkButton;
  check.click();
  EXPECT_TRUE(check.isSelected());
  EXPECT_TRUE(check.state());
  EXPECT_EQ(check.image().cacheKey(), check.looks().selectedImage.cacheKey());
  Screenshot(*window_, "welcome-ticked");
  // A dismissed prompt keeps the welcome page, so the same window can be asked again after the box
  // is unticked.
  runners_.launch_status = PrivilegedRunner::kUserCanceled;
  Continue();
  EXPECT_EQ(runners_.runs().back().arguments.front(), (kFolder / "script_all.sh").string());

  check.click();
  EXPECT_FALSE(check.isSelected());
  EXPECT_FALSE(check.state());
  EXPECT_EQ(check.image().cacheKey(), check.looks().unselectedImage.cacheKey());
  // Unticking must bring back the plain border and text colours as well as the image.
  EXPECT_EQ(check.layerBorderColor(), check.looks().borderColor);
  EXPECT_EQ(check.titleColor(), check.looks().textColor);
  Continue();
  EXPECT_EQ(runners_.runs().back().arguments.front(), (kFolder / "script.sh").string());
}

// Closing the window ends the program, here in the middle of the progress sequence.
TEST_F(WizardTest, ClosingTheWindowTerminates) {
  Continue();
  ASSERT_TRUE(Shows(UninstallState::progress));
  // The close comes with progress steps still waiting in the queue, and the program is told to end
  // exactly once.
  window_->close();
  EXPECT_EQ(terminations_, 1);
}

// A bundle's values and the label texts they must give; version is expected on all three pages.
struct TextCase {
  const char* name;
  QVariantMap info;
  QString welcome, progress, complete, version;
};

TEST(WizardTexts, FollowTheBundleNameAndVersion) {
  App();
  // "Uninstaller" is removed wherever it occurs, so "UninstallerXUninstaller" gives "X". "Corvalle
  // Uninstaller" gives "Corvalle" with its blank, hence two blanks before "is uninstalling". A
  // name that is not text, here 7, counts as empty, and a version that is not text, here 1.5,
  // counts as absent.
  const TextCase cases[] = {
      {"joined name", {{BundleInfo::kNameKey, "CorvalleUninstaller"}, {BundleInfo::kShortVersionKey, "0.1.0"}},
       "Uninstall Corvalle", "Corvalle is uninstalling", "Corvalle uninstall complete", "Version 0.1.0"},
      // Only "Uninstaller" is removed: the blank before it stays.
      {"name with a blank", {{BundleInfo::kNameKey, "Corvalle Uninstaller"}, {BundleInfo::kShortVersionKey, "2.3"}},
       "Uninstall Corvalle ", "Corvalle  is uninstalling", "Corvalle  uninstall complete", "Version 2.3"},
      // Without a version the labels keep their own text.
      {"no version", {{BundleInfo::kNameKey, "UninstallerXUninstaller"}}, "Uninstall X", "X is uninstalling",
       "X uninstall complete", "Version"},
      {"name and version not text", {{BundleInfo::kNameKey, 7}, {BundleInfo::kShortVersionKey, 1.5}}, "Uninstall ",
       " is uninstalling", " uninstall complete", "Version"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.name);
    const BundleInfo bundle = Bundle(c.info);
    // The script callback is a stub, as this test reads labels and clicks nothing.
    WelcomeController welcome(bundle, [](bool) { return UninstallResult{}; });
    ManualDelayedQueue queue;
    ProgressController progress(bundle, queue);
    CompleteController complete(bundle);
    EXPECT_EQ(welcome.descLabel->text(), c.welcome);
    EXPECT_EQ(progress.descLabel->text(), c.progress);
    EXPECT_EQ(complete.descLabel->text(), c.complete);
    for (QLabel* label : {welcome.versionLabel, progress.versionLabel, complete.versionLabel}) {
      EXPECT_EQ(label->text(), c.version);
    }
    EXPECT_EQ(welcome.nextButton->text(), "Continue");
    EXPECT_EQ(complete.finishButton->text(), "Close");
  }
}

TEST(WizardLook, ProgressTintKeepsTheBarsOpacityAndDropsAnInvalidColour) {
  // An alpha of 100 goes in and a fully opaque colour comes out, so the tint does not change the
  // bar's opacity.
  EXPECT_EQ(ProgressTint(QColor(40, 150, 245, 100)), QColor(40, 150, 245));
  // QColor's equality also compares the colour model, so an HSV red must come back as RGB to
  // match.
  EXPECT_EQ(ProgressTint(QColor::fromHsv(0, 255, 255)), QColor(255, 0, 0));
  EXPECT_FALSE(ProgressTint(QColor()));
}

TEST(ResourceFolder, LiesBesideTheProgramFolderOrFallsBack) {
  const std::filesystem::path fallback = "/build/uninstaller/Resources";
  struct Case {
    const char* program;
    const char* bin;
    const char* data;
    const char* expected;
  } cases[] = {
      {"/usr/bin/corvalle-uninstaller", "bin", "share", "/usr/share/corvalle-uninstaller"},
      {"/tmp/p/usr/local/bin/corvalle-uninstaller", "bin", "share", "/tmp/p/usr/local/share/corvalle-uninstaller"},
      {"/opt/c/sbin/x/corvalle-uninstaller", "sbin/x", "share", "/opt/c/share/corvalle-uninstaller"},
      {"/opt/c/bin/corvalle-uninstaller", "/opt/c/bin", "/srv/data", "/srv/data/corvalle-uninstaller"},
      {"/work/build/uninstaller/corvalle-uninstaller", "bin", "share", "/build/uninstaller/Resources"},
      {"", "bin", "share", "/build/uninstaller/Resources"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(ResourceFolderFor(c.program, c.bin, c.data, fallback), std::filesystem::path(c.expected));
  }
}

}  // namespace
