#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include <QColor>
#include <QPointer>
#include <QWidget>

#include "dispatch/Scheduler.h"

class FadingLabel;
class MainQueue;
class QAbstractAnimation;
class QPushButton;

// The pill-shaped button over the panorama that starts the base-position edit: an icon and a
// label that shows while the pointer is over it. Nothing is built, tracked or clickable before
// setup(). A new widening or shrinking stops the one still running, so the last asked wins. The
// label fades by its own alpha and the pill by an effect only while it is not opaque: no view
// inside it carries a graphics effect. Main thread only.
class BasePositionView : public QWidget {
 public:
  struct Options {
    std::string labelText;     // "button_baseposition_name", localised
    std::string iconPath;      // "icon_editposition"; a missing file shows no icon
    Scheduler* scheduler = nullptr;  // the delayed collapse; without one it runs at once
    MainQueue* mainQueue = nullptr;  // where the delayed collapse runs
    double timeScale = 1.0;    // 0 in tests: animations end at once
  };
  static const QColor kBackgroundColor;  // "59Color"
  static const QColor kLabelColor;       // "veryLightPinkColor"

  explicit BasePositionView(Options options, QWidget* parent = nullptr);
  ~BasePositionView() override;

  // Builds the content again from nothing each time it is called.
  void setup();
  void onClickButton();
  // Widens the pill (0.4 s) and fades the label in (0.5 s).
  void expand();
  // After `delay`, shrinks the pill to its icon and fades the label out (0.4 s). A collapse
  // already scheduled runs even when an expand comes between.
  void collapse(std::chrono::milliseconds delay);

  // The whole pill's alpha (0 to 1), as the main window sets it by the camera.
  void setAlphaValue(double alpha);
  double alphaValue() const { return alpha_; }

  std::function<void()> onClickHandler;
  FadingLabel* title = nullptr;
  QWidget* backgroundView = nullptr;
  QPushButton* button = nullptr;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::chrono::milliseconds scaled(std::chrono::milliseconds duration) const;
  void collapseNow();
  void animate(const QRect& pill, double labelAlpha, std::chrono::milliseconds pillTime,
               std::chrono::milliseconds labelTime);

  Options options_;
  bool tracking_ = false;
  double alpha_ = 1.0;
  std::vector<Timer> collapses_;
  QPointer<QAbstractAnimation> pillAnimation_;
  QPointer<QAbstractAnimation> labelAnimation_;
};
