/*
 * Fades a widget through an opacity effect it installs, driven by the displayHandle it gives to an
 * UpdateController. The widget belongs to others and may vanish first, so it is reached through
 * guarded pointers.
 */
#include "Controller/Main/UpdatePromptHolder.h"

#include "Controller/Main/UpdateController.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>

UpdatePromptHolder::UpdatePromptHolder(QWidget& updateView, Scheduler& scheduler,
                                       std::function<void()> applyFullWindow)
    : updateView_(&updateView),
      opacity_(new QGraphicsOpacityEffect(&updateView)),
      fade_(scheduler),
      applyFullWindow_(std::move(applyFullWindow)),
      self_(std::make_shared<UpdatePromptHolder*>(this)) {
  updateView.setGraphicsEffect(opacity_);  // the view owns the effect
}

// Clearing the pointer also covers a callback that has already locked its own copy of self_.
UpdatePromptHolder::~UpdatePromptHolder() { *self_ = nullptr; }

void UpdatePromptHolder::prepareForSegue(const QString& identifier, UpdateController* destination) {
  if (identifier != kSegueIdentifier || !destination) return;
  updateController_ = destination;
  destination->displayHandle = [weak = std::weak_ptr(self_)](bool show) {
    if (auto self = weak.lock(); self && *self) (*self)->showUpdateView(show);
  };
}

double UpdatePromptHolder::alpha() const { return updateView_ ? opacity_->opacity() : 0.0; }

void UpdatePromptHolder::showUpdateView(bool show) {
  if (!updateView_) return;
  QPointer<QGraphicsOpacityEffect> opacity = opacity_;
  if (show) {
    if (applyFullWindow_) applyFullWindow_();
    // Opacity drops to 0 before show(), otherwise the view could flash at its old opacity.
    opacity_->setOpacity(0);
    updateView_->show();
    fade_.start(kFade, TimingCurve::linear, [opacity](double p) {
      if (opacity) opacity->setOpacity(p);
    });
    return;
  }
  // Hiding starts from the present opacity, so an interrupted fade-in does not jump: from 0.4, the
  // halfway value is 0.2.
  const double from = opacity_->opacity();
  QPointer<QWidget> view = updateView_;
  fade_.start(
      kFade, TimingCurve::linear,
      [opacity, from](double p) {
        if (opacity) opacity->setOpacity(from * (1 - p));
      },
      [view] {
        // The widget is hidden after the fade; until then it stays visible and can still receive
        // clicks.
        if (view) view->hide();
      });
}
