#pragma once

#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

#include "Controller/ControlBoard/TimedAnimation.h"

class QGraphicsOpacityEffect;
class QWidget;
class UpdateController;

// Holds the update prompt over the main window: binds the prompt when its segue is prepared and
// fades its view in and out in 0.3 s. Showing it first puts the window back into its full shape.
// Main thread; the fades run on the given scheduler.
class UpdatePromptHolder {
 public:
  static constexpr std::chrono::microseconds kFade{300000};
  static inline const QString kSegueIdentifier = QStringLiteral("UpdateController");

  UpdatePromptHolder(QWidget& updateView, Scheduler& scheduler, std::function<void()> applyFullWindow);
  ~UpdatePromptHolder();

  // Binds `destination` for the segue "UpdateController"; any other identifier does nothing.
  void prepareForSegue(const QString& identifier, UpdateController* destination);
  void showUpdateView(bool show);

  UpdateController* updateController() const { return updateController_; }
  double alpha() const;

 private:
  QPointer<QWidget> updateView_;
  QGraphicsOpacityEffect* opacity_;
  TimedAnimation fade_;
  std::function<void()> applyFullWindow_;
  UpdateController* updateController_ = nullptr;
  std::shared_ptr<UpdatePromptHolder*> self_;
};
