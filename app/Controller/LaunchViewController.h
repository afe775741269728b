#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Controller/TutorialPager.h"
#include "dispatch/Scheduler.h"

class CameraManager;
class ConfigManager;
class CustomButton;
class CustomView;
class MachManager;
class MainScreen;
class QLabel;
class QPushButton;
class UserDefaults;

// The main window controller as the launch screen hands over to it: its view, which becomes the
// window's content, and its compact switch.
struct MainControllerSlot {
  QWidget* view = nullptr;
  std::function<bool()> enterSimpleMode;
};

// The first window's content: it loads the settings, starts the camera search, shows the
// version for three seconds, then the tutorial (when due) or the main window in its place. The
// tutorial is due when it is enabled, has pages, and "TutorialSkip" is not true.
//
// Main thread. The timer runs on the given scheduler. showMain() replaces this view with the main
// controller's in the same window and deletes it later; it needs a QMainWindow around it.
class LaunchViewController : public QWidget {
 public:
  static constexpr std::chrono::microseconds kLaunchDelay{3000000};
  static inline const char* const kTutorialSkip = "TutorialSkip";

  struct Dependencies {
    ConfigManager& config;
    UserDefaults& defaults;
    std::function<void()> setupSettings;
    CameraManager& camera;
    const MachManager& mach;  // the relay client: a virtual camera may be streaming
    const MainScreen& screen;
    Scheduler& scheduler;
    std::function<MainControllerSlot()> makeMainController;
    std::function<std::string(std::string_view)> localizedString;
    std::function<std::string(std::string_view)> localizedImageName;
    std::string version;  // empty: the label keeps its text
  };

  explicit LaunchViewController(Dependencies dependencies, QWidget* parent = nullptr);
  ~LaunchViewController() override;

  void viewDidLoad();
  void showTutorial();
  void showMain();

  void onClickRemember();
  void onClickPrevTutorial();
  void onClickNextTutorial();
  void onClickSkip() { showMain(); }
  void onClickStart() { showMain(); }

  bool isTutorialDue() const;
  bool isLaunchTimerActive() const { return launchTimer_.isActive(); }
  std::size_t tutorialIndex() const { return pager_.tutorialIndex(); }
  static double alphaOf(const QWidget* widget);

  QLabel* contentImage;
  QLabel* versionLabel;
  CustomView* launchBottomView;
  CustomButton* rememberButton;
  QLabel* rememberLabel;
  QPushButton* skipButton;
  CustomButton* startButton;
  CustomView* tutorialBottomView;
  QWidget* tutorialIndexView;
  QPushButton* prevButton;
  QPushButton* nextButton;
  QLabel* rightLabel;
  std::vector<QLabel*> dotIndexImageView;

 private:
  void showPage();
  QPixmap pagePicture(std::size_t index) const;
  void layoutChildren();
  void resizeEvent(QResizeEvent* event) override;

  Dependencies d_;
  TutorialPager pager_{0};
  Timer launchTimer_;
};
