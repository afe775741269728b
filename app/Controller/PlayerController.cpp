/*
 * Builds the file player window and keeps its labels and buttons in step with a PlayerManager.
 * Clicks call the manager, and the manager's observables call back into the show methods, which
 * paint the result. The constructor only builds and wires the widgets; subscriptions and first
 * values come with the first show event. Files picked in the dialog go straight to the manager
 * through a weak reference, not through this window.
 */
#include "Controller/PlayerController.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <vector>

#include "Controller/ControlBoard/CustomButton.h"
#include "Extensions/StringExtension.h"
#include "Manager/PlayerManager.h"

namespace {

CustomButton* makeButton(const QString& title, Scheduler& scheduler, QWidget* parent) {
  auto* button = new CustomButton(QRect(0, 0, 90, 28), scheduler, parent);
  button->setCheckable(true);
  button->setTitle(title);
  button->setCornerRadius(4);
  button->setBorderWidth(1);
  // The rectangle given above is only a starting geometry; without a fixed size the layouts could
  // resize the button.
  button->setFixedSize(90, 28);
  return button;
}

QString timeText(double seconds) { return QString::fromStdString(timeString(static_cast<float>(seconds))); }

// The panel's filter for the mode's types: "Videos (*.mp4 *.MP4 *.mov *.MOV)".
QString nameFilter(PlayerMode mode) {
  QStringList patterns;
  for (const std::string& type : PlayerManager::allowedTypes(mode)) patterns << "*." + QString::fromStdString(type);
  return (mode == PlayerMode::image ? QStringLiteral("Images (") : QStringLiteral("Videos (")) + patterns.join(' ') +
         ')';
}

}  // namespace

PlayerController::PlayerController(PlayerManager& player, Scheduler& scheduler, QWidget* parent)
    : QWidget(parent), player_(player) {
  setObjectName(QStringLiteral("PlayerController"));
  setWindowTitle(QStringLiteral("Player"));
  auto* column = new QVBoxLayout(this);

  imageView = new QWidget(this);
  auto* images = new QGridLayout(imageView);
  imagePlayButton = makeButton(QStringLiteral("Play"), scheduler, imageView);
  totalCountLabel = new QLabel(QStringLiteral("0"), imageView);
  currentIndexLabel = new QLabel(QStringLiteral("0"), imageView);
  images->addWidget(new QLabel(QStringLiteral("Image"), imageView), 0, 0);
  images->addWidget(currentIndexLabel, 0, 1);
  images->addWidget(new QLabel(QStringLiteral("of"), imageView), 0, 2);
  images->addWidget(totalCountLabel, 0, 3);
  images->addWidget(imagePlayButton, 0, 4);

  videoView = new QWidget(this);
  auto* video = new QGridLayout(videoView);
  fileNameLabel = new QLabel(QStringLiteral("No file"), videoView);
  currentTimeLabel = new QLabel(timeText(0), videoView);
  totalTimeLabel = new QLabel(timeText(0), videoView);
  videoPlayButton = makeButton(QStringLiteral("Play"), scheduler, videoView);
  video->addWidget(fileNameLabel, 0, 0, 1, 4);
  video->addWidget(currentTimeLabel, 1, 0);
  video->addWidget(new QLabel(QStringLiteral("/"), videoView), 1, 1);
  video->addWidget(totalTimeLabel, 1, 2);
  video->addWidget(videoPlayButton, 1, 3);

  // Has no parent until addLayout() below hands it to the column; the buttons themselves already
  // belong to this window.
  auto* controls = new QHBoxLayout;
  selectFileButton = makeButton(QStringLiteral("Select file"), scheduler, this);
  backwardButton = new QPushButton(QStringLiteral("◀︎ Step"), this);
  forwardButton = new QPushButton(QStringLiteral("Step ▶︎"), this);
  controls->addWidget(selectFileButton);
  controls->addStretch();
  controls->addWidget(backwardButton);
  controls->addWidget(forwardButton);

  // Both sides sit in the column. showMode() hides one of them, and the layout then gives it no
  // space.
  column->addWidget(imageView);
  column->addWidget(videoView);
  column->addLayout(controls);

  connect(selectFileButton, &QAbstractButton::clicked, this, [this] { onClickSelectFile(selectFileButton); });
  connect(imagePlayButton, &QAbstractButton::clicked, this, [this] { onClickImagePlayButton(); });
  connect(videoPlayButton, &QAbstractButton::clicked, this, [this] { onClickVideoPlayButton(); });
  connect(forwardButton, &QPushButton::clicked, this, [this] { onClickForward(); });
  connect(backwardButton, &QPushButton::clicked, this, [this] { onClickBackward(); });
}

// Qt sends this at every show, so viewDidAppear() has to bear repeated calls.
void PlayerController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  viewDidAppear();
}

void PlayerController::viewDidAppear() {
  // Once: the observables never drop a closure, so each appearance would add another set.
  if (subscribed_) return;
  subscribed_ = true;
  // Becomes null when the widget is destroyed; the closures stay behind in the observables and
  // check it before touching a label.
  QPointer<PlayerController> self(this);

  // Each block below registers its closure and then paints the current value by hand, so the
  // window is right even if nothing changes after it opens.
  auto complete = player_.setupComplete;
  complete->addValueChanged([self](bool value) {
    if (self) self->showSetupComplete(value);
  });
  showSetupComplete(complete->value());

  auto current = player_.currentTime;
  current->addValueChanged([self](double seconds) {
    if (self) self->currentTimeLabel->setText(timeText(seconds));
  });
  currentTimeLabel->setText(timeText(current->value()));

  auto status = player_.status;
  status->addValueChanged([self](PlayerStatus value) {
    // Passed as int, the type in the header, which does not declare the enum; showStatus() casts
    // it back.
    if (self) self->showStatus(static_cast<int>(value));
  });
  showStatus(static_cast<int>(status->value()));

  auto mode = player_.mode;
  mode->addValueChanged([self](PlayerMode value) {
    if (self) self->showMode(static_cast<int>(value));
  });
  showMode(static_cast<int>(mode->value()));
}

// Fills only the labels of the manager's current mode and leaves the other side's text as it was.
// An incomplete setup resets them to "No file" and zero time, or to image 0 of 0.
void PlayerController::showSetupComplete(bool complete) {
  if (player_.mode->value() == PlayerMode::video) {
    fileNameLabel->setText(complete ? QString::fromStdString(player_.fileName()) : QStringLiteral("No file"));
    totalTimeLabel->setText(timeText(complete ? player_.duration() : 0));
    return;
  }
  totalCountLabel->setText(complete ? QString::number(player_.imageCount()) : QStringLiteral("0"));
  // The index counts from zero and the label from one: index 0 of 12 images reads "1 of 12". A
  // shown 0 therefore means that no sequence is ready.
  currentIndexLabel->setText(complete ? QString::number(player_.currentIndex() + 1) : QStringLiteral("0"));
}

void PlayerController::showStatus(int status) {
  const bool playing = static_cast<PlayerStatus>(status) == PlayerStatus::playing;
  // Both buttons are marked whatever the mode, so the hidden one is already right when its side
  // appears.
  imagePlayButton->markSelected(playing);
  videoPlayButton->markSelected(playing);
}

void PlayerController::showMode(int mode) {
  const bool video = static_cast<PlayerMode>(mode) == PlayerMode::video;
  videoView->setVisible(video);
  imageView->setVisible(!video);
}

void PlayerController::onClickSelectFile(CustomButton* sender) {
  // The button starts an action and has no lasting state, so its mark is cleared. A null sender is
  // accepted and the panel still opens.
  if (sender) sender->markSelected(false);
  openFilePanel();
}

// Returns as soon as the panel is up; the choice arrives later in the closure. The mode is read
// once, so the filter, the number of files allowed and the final open call agree even if the
// manager's mode changes meanwhile.
void PlayerController::openFilePanel() {
  const PlayerMode mode = player_.mode->value();
  auto* panel = new QFileDialog(window());
  panel->setObjectName(QStringLiteral("openFilePanel"));
  // The panel outlives this call, so it is made on the heap and deletes itself when closed.
  panel->setAttribute(Qt::WA_DeleteOnClose);
  // The toolkit's own dialog everywhere, so it is a sheet on the window as the panel is.
  panel->setOption(QFileDialog::DontUseNativeDialog);
  panel->setOption(QFileDialog::ReadOnly);  // no folder creation
  panel->setAcceptMode(QFileDialog::AcceptOpen);
  panel->setFileMode(mode == PlayerMode::image ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  panel->setNameFilter(nameFilter(mode));
  panel->setWindowModality(Qt::WindowModal);
  std::weak_ptr<PlayerManager> weak = player_.weak_from_this();
  // With the panel as context, the connection ends when the panel does. The weak pointer keeps an
  // open panel from prolonging the manager's life.
  QObject::connect(panel, &QFileDialog::filesSelected, panel, [weak, mode](const QStringList& files) {
    auto player = weak.lock();
    if (!player || files.isEmpty()) return;
    if (mode == PlayerMode::video) {
      player->openVideo(files.front().toStdString());
      return;
    }
    std::vector<std::filesystem::path> paths;
    for (const QString& file : files) paths.emplace_back(file.toStdString());
    player->openImages(paths);
  });
  panel->open();
}

void PlayerController::onClickImagePlayButton() {
  // The mark is flipped first and its new value picks the call: a click on an unmarked button
  // plays, one on a marked button pauses.
  imagePlayButton->markSelected(!imagePlayButton->isSelected);
  if (imagePlayButton->isSelected) {
    player_.play();
  } else {
    player_.pause();
  }
}

// Unlike the image button, this one does not flip the mark itself: it acts on the mark as it
// stands, and showStatus() updates it when the status changes. Without a valid asset the mark is
// cleared and the manager is not asked to play.
void PlayerController::onClickVideoPlayButton() {
  if (!player_.hasValidAsset()) {
    videoPlayButton->markSelected(false);
    return;
  }
  if (videoPlayButton->isSelected) {
    player_.pause();
  } else {
    player_.play();
  }
}

void PlayerController::onClickForward() { player_.stepForward(); }
void PlayerController::onClickBackward() { player_.stepBackward(); }
