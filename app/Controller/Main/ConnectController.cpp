/*
 * Switches between a progress message and a not-found panel by the camera manager's connectMode.
 * The constructor builds both panels, registers for mode changes and then applies the present
 * mode; from there onConnectModeChanged does the switching. A click on the button asks the camera
 * manager to connect and touches no panel itself. Enter and leave events of the button reach
 * eventFilter, which recolours it through setButtonTitle.
 */
#include "ConnectController.h"

#include "Manager/CameraManager.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>


const QColor ConnectController::kTintColor{0, 145, 255};

ConnectController::ConnectController(CameraManager& camera, Localize localize, QWidget* parent)
    : QWidget(parent), camera_(camera), localize_(std::move(localize)) {
  // The style sheet below finds this widget by its object name, so the two must change together.
  setObjectName("ConnectController");
  setAttribute(Qt::WA_StyledBackground);
  setStyleSheet("#ConnectController { background-color: rgba(20, 20, 20, 235); } QLabel { color: white; }");

  messageView = new QWidget(this);
  messageView->setObjectName("messageView");
  messageLabel = new QLabel(messageView);
  messageLabel->setObjectName("messageLabel");
  messageLabel->setAlignment(Qt::AlignCenter);
  (new QVBoxLayout(messageView))->addWidget(messageLabel);

  cannotFindView = new QWidget(this);
  cannotFindView->setObjectName("cannotFindView");
  cantFindCameraLabel = new QLabel(cannotFindView);
  cantFindCameraLabel->setObjectName("cantFindCameraLabel");
  cantFindCameraLabel->setAlignment(Qt::AlignCenter);
  tryAgainBgView = new QWidget(cannotFindView);
  tryAgainBgView->setObjectName("tryAgainBgView");
  tryAgainBgView->setFixedSize(160, 36);
  tryAgainButton = new QPushButton(tryAgainBgView);
  tryAgainButton->setObjectName("tryAgainButton");
  tryAgainButton->setFlat(true);
  // Inset by 2 pixels on each side of the 160 by 36 frame (2 + 156 + 2 and 2 + 32 + 2), so the
  // button does not cover the frame's 1 pixel border.
  tryAgainButton->setGeometry(2, 2, 156, 32);
  auto* column = new QVBoxLayout(cannotFindView);
  column->addStretch();
  column->addWidget(cantFindCameraLabel);
  column->addWidget(tryAgainBgView, 0, Qt::AlignHCenter);
  column->addStretch();

  // Hover over the button only: enter and leave of that one widget.
  tryAgainButton->setAttribute(Qt::WA_Hover);
  tryAgainButton->installEventFilter(this);
  connect(tryAgainButton, &QPushButton::clicked, this, [this] { onClickTryAgainButton(); });

  // Centred in the tint colour first, then the plain title, as the screen starts unhovered.
  setButtonTitle(kTintColor, Qt::transparent);
  tryAgainButton->setText(QString::fromStdString(localize_("button_retry_name")));
  cantFindCameraLabel->setText(QString::fromStdString(localize_("error_msg_not_find")));

  // The guard turns null when the widget is destroyed, so a mode change after that is dropped.
  QPointer<ConnectController> self(this);
  camera_.connectMode->addValueChanged([self](ConnectMode mode) {
    if (self) self->onConnectModeChanged(mode);
  });
  // Neither panel has been hidden yet, so the present mode is applied here instead of waiting for
  // a change.
  onConnectModeChanged(camera_.connectMode->value());
}

void ConnectController::onConnectModeChanged(ConnectMode mode) {
  switch (mode) {
    case ConnectMode::searching:
    case ConnectMode::connecting:
      cannotFindView->hide();
      messageView->show();
      messageLabel->setText(
          QString::fromStdString(localize_(mode == ConnectMode::searching ? "msg_searching" : "connect_msg")));
      break;
    // Both panels stay as they were; taking this screen away is not done here.
    case ConnectMode::connected:
      break;
    case ConnectMode::disconnected:
      cannotFindView->show();
      messageView->hide();
      break;
  }
}

void ConnectController::onClickTryAgainButton() { camera_.connectCamera(); }

void ConnectController::viewDidAppear() {
  tryAgainBgView->setStyleSheet(
      QString("#tryAgainBgView { border: 1px solid %1; border-radius: 4px; }").arg(kTintColor.name()));
  tryAgainBgView->setAttribute(Qt::WA_StyledBackground);
}

void ConnectController::setButtonTitle(const QColor& color, const QColor& background) {
  // HexArgb keeps the alpha: Qt::transparent becomes "#00000000", while the default format would
  // give "#000000", an opaque black.
  tryAgainButton->setStyleSheet(QString("QPushButton { color: %1; background-color: %2; border: none; text-align: center; }")
                                    .arg(color.name(), background.name(QColor::HexArgb)));
  tryAgainButton->setText(QString::fromStdString(localize_("button_retry_name")));
}

void ConnectController::mouseEntered() {
  hovered_ = true;
  setButtonTitle(Qt::white, kTintColor);
}

void ConnectController::mouseExited() {
  hovered_ = false;
  setButtonTitle(kTintColor, Qt::transparent);
}

bool ConnectController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == tryAgainButton) {
    if (event->type() == QEvent::Enter) mouseEntered();
    if (event->type() == QEvent::Leave) mouseExited();
  }
  // The event is watched, not consumed, so the button still handles its own enter and leave.
  return QWidget::eventFilter(watched, event);
}

void ConnectController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Both panels fill the whole widget and lie over each other, which works because a mode change
  // hides one as it shows the other.
  messageView->setGeometry(rect());
  cannotFindView->setGeometry(rect());
}

void ConnectController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  viewDidAppear();
}
