/*
 * Shows live camera and system readings on an engineering panel and starts file playback or a log
 * export. The constructor builds the widgets and connects the buttons; viewDidLoad() then fills
 * the fields and subscribes to the camera manager's observables. From there each change arrives
 * through a show method or selectDevice(), while clicks go out to the player's mode and the
 * callbacks in the dependencies.
 */
#include "Controller/BackDoorController.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

#include "Manager/CameraManager.h"
#include "Manager/PlayerManager.h"
#include "Manager/USBManager.h"
#include "system/SystemInfo.h"

namespace {

// Keeps the order of the devices, so an index into the names is also an index into the device list
// and the menu.
std::vector<std::string> Names(const std::vector<CaptureDevice>& devices) {
  std::vector<std::string> names;
  names.reserve(devices.size());
  for (const auto& device : devices) names.push_back(device.localizedName);
  return names;
}

}  // namespace

int BackDoorController::cameraIndex(const std::vector<std::string>& devices, const std::string& name) {
  int index = 0;
  for (std::size_t i = 0; i < devices.size(); ++i) {
    // There is no break, so a later duplicate wins: for "A" in {A, B, A} the result is 2. An
    // unknown name leaves 0, the same result as a match on the first device.
    if (devices[i] == name) index = static_cast<int>(i);
  }
  return index;
}

BackDoorController::BackDoorController(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), d_(std::move(dependencies)) {
  setObjectName(QStringLiteral("BackDoorController"));
  setWindowTitle(QStringLiteral("Engineering"));
  auto* form = new QFormLayout(this);
  macosLabel = new QLineEdit(this);
  cameraVersionLabel = new QLineEdit(this);
  studioVersionLabel = new QLineEdit(this);
  fpsLabel = new QLineEdit(this);
  ketrelFPSLabel = new QLineEdit(this);
  cameraMenu = new QComboBox(this);
  videoModeButton = new QRadioButton(QStringLiteral("Video"), this);
  imageModeButton = new QRadioButton(QStringLiteral("Image"), this);
  openFileButton = new QPushButton(QStringLiteral("Open file"), this);
  exportButton = new QPushButton(QStringLiteral("Export logs"), this);
  macosLabel->setReadOnly(true);
  // The two radio buttons behave as a pair through their own actions.
  videoModeButton->setAutoExclusive(false);
  imageModeButton->setAutoExclusive(false);
  videoModeButton->setChecked(true);

  auto* modes = new QHBoxLayout;
  modes->addWidget(videoModeButton);
  modes->addWidget(imageModeButton);
  modes->addWidget(openFileButton);
  form->addRow(QStringLiteral("System"), macosLabel);
  form->addRow(QStringLiteral("Camera firmware"), cameraVersionLabel);
  form->addRow(QStringLiteral("Application"), studioVersionLabel);
  form->addRow(QStringLiteral("Camera FPS"), fpsLabel);
  form->addRow(QStringLiteral("Engine FPS"), ketrelFPSLabel);
  form->addRow(QStringLiteral("Camera"), cameraMenu);
  form->addRow(QStringLiteral("File source"), modes);
  form->addRow(QString(), exportButton);

  connect(videoModeButton, &QRadioButton::clicked, this, [this] { onClickVideoModeButton(); });
  connect(imageModeButton, &QRadioButton::clicked, this, [this] { onClickImageModeButton(); });
  connect(openFileButton, &QPushButton::clicked, this, [this] { onClickOpenFile(); });
  connect(exportButton, &QPushButton::clicked, this, [this] { onClickExport(); });
}

// Call it once, after construction: each call adds another set of subscriptions. Every observable
// is subscribed to and then read, so the panel shows the present value without waiting for a
// change.
void BackDoorController::viewDidLoad() {
  for (QLineEdit* field : {fpsLabel, ketrelFPSLabel, cameraVersionLabel, studioVersionLabel}) field->setReadOnly(true);
  macosLabel->setText(QString::fromStdString(d_.system.OsVersionText()));
  cameraVersionLabel->setText(QString::fromStdString(d_.usb.firmwareVersion()));
  studioVersionLabel->setText(QString::fromStdString(d_.version));

  // The observables may keep these closures after the panel is deleted; the QPointer then reads
  // null and the closure does nothing.
  QPointer<BackDoorController> self(this);
  auto inReading = d_.camera.inReading;
  inReading->addValueChanged([self](bool reading) {
    if (self) self->showInReading(reading);
  });
  showInReading(inReading->value());

  auto fps = d_.camera.FPS;
  fps->addValueChanged([self](std::int64_t value) {
    if (self) self->showFPS(value);
  });
  showFPS(fps->value());

  auto ketrel = d_.camera.ketrelFPS;
  ketrel->addValueChanged([self](std::int64_t value) {
    if (self) self->showKetrelFPS(value);
  });
  showKetrelFPS(ketrel->value());

  auto devices = d_.camera.cameraDevices;
  devices->addValueChanged([self](const std::vector<CaptureDevice>& list) {
    if (self) self->showDevices(list);
  });
  // The menu has to be filled before selectDevice() runs below, since an index cannot be selected
  // in an empty menu.
  showDevices(devices->value());

  auto current = d_.camera.currentDeviceName;
  current->addValueChanged([self](const std::string& name) {
    if (self) self->selectDevice(name);
  });
  selectDevice(current->value());
}

void BackDoorController::showInReading(bool reading) {
  openFileButton->setText(reading ? QStringLiteral("Stop") : QStringLiteral("Open file"));
}

void BackDoorController::showFPS(std::int64_t fps) { fpsLabel->setText(QString::number(fps)); }

void BackDoorController::showKetrelFPS(std::int64_t fps) {
  // An engine rate of 60 with the camera at 30 is shown as 30. The camera's rate is read at the
  // moment the engine's value arrives.
  ketrelFPSLabel->setText(QString::number(std::min(fps, d_.camera.FPS->value())));
}

void BackDoorController::showDevices(const std::vector<CaptureDevice>& devices) {
  cameraMenu->clear();
  for (const auto& device : devices) cameraMenu->addItem(QString::fromStdString(device.localizedName));
}

void BackDoorController::selectDevice(const std::string& name) {
  // The index is looked up in the manager's device list, not in the menu; it fits the menu because
  // showDevices() adds the items in that same order.
  const int index = cameraIndex(Names(d_.camera.cameraDevices->value()), name);
  cameraMenu->setCurrentIndex(index);
  d_.out << "deviceName:" << name << '\n' << "cameraIndex:" << index << std::endl;
}

void BackDoorController::onClickVideoModeButton() {
  // With auto-exclusion off, clicking a checked button unchecks it, so both states are set here to
  // keep exactly one of the pair checked. setChecked() does not emit clicked, so the handlers
  // don't call each other.
  videoModeButton->setChecked(true);
  imageModeButton->setChecked(false);
}

void BackDoorController::onClickImageModeButton() {
  imageModeButton->setChecked(true);
  videoModeButton->setChecked(false);
}

void BackDoorController::onClickOpenFile() {
  // The mode is set before the player window is asked for, so it is already in place when the
  // window appears.
  d_.player.mode->setValue(videoModeButton->isChecked() ? PlayerMode::video : PlayerMode::image);
  if (d_.showPlayerWindow) d_.showPlayerWindow();
}

void BackDoorController::onClickExport() {
  if (d_.exportLogs) d_.exportLogs();
}
