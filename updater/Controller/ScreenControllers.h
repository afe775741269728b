#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "Controller/ProgressModel.h"

// The five passive screens. The flow sets their texts and hands them the closures their
// buttons run. Main thread only.

// Tells the user why the firmware could not be written to the device's volume.
class PrivacyController : public QWidget {
 public:
  explicit PrivacyController(QWidget* parent = nullptr);
  static const char* const kInstructionText;
  QLabel* textLabel;
};

class ConnectController : public QWidget {
 public:
  explicit ConnectController(QWidget* parent = nullptr);
  void showSearching();
  void showError(const std::string& message);
  void onClickTryAgain();
  std::function<void()> tryAgainAction;
  QWidget* searchView;
  QLabel* searchTitle;
  QWidget* errorView;
  QLabel* errorMeassage;
  QPushButton* tryAgainButton;
};

class ProgresController : public QWidget {
 public:
  explicit ProgresController(QWidget* parent = nullptr);
  void showType(int type);
  void setUacProgress(int value);
  void setUvcProgress(int value);
  const ProgressModel& model() const { return model_; }
  QProgressBar* progressIndicator;
  QProgressBar* progressBar;
  QLabel* progressValueLabel;
  QLabel* message;

 private:
  void refresh();
  ProgressModel model_;
};

class CompleteController : public QWidget {
 public:
  // `open` starts the application and answers whether it could; `quit` ends the updater.
  CompleteController(std::function<bool()> open, std::function<void()> quit, QWidget* parent = nullptr);
  void setCameraName(const std::string& name);
  void onClickOpenStudio();
  std::string cameraName;
  QLabel* titleLabel;
  QPushButton* openButton;

 private:
  std::function<bool()> open_;
  std::function<void()> quit_;
};

class ErrorController : public QWidget {
 public:
  explicit ErrorController(QWidget* parent = nullptr);
  void setLatestVersion(const std::vector<std::string>& names);
  void setInstallError(const std::string& name);
  void setCheckFailed();
  void onClickActionButton();
  std::function<void()> action;
  QLabel* imageView;
  QLabel* messageLabel;
  QPushButton* actionButton;
};
