/*
 * Shows the offered display modes as a narrow column of buttons, one page at a time, with arrows
 * for paging. Settings, the audio-fit flag and the camera type give displayModeArray;
 * layoutCurrentPage builds one button per entry, and updateDisplayModeButtons then marks them from
 * the camera's mode and connection. The two lists run in parallel by index, and a rebuild has to
 * be followed by that marking step. Presses go to the camera manager, and the marks are read back
 * from it.
 */
#include "Controller/ControlBoard/SmallControlBoardController.h"

#include <QPointer>
#include <QVBoxLayout>
#include <algorithm>

#include "Controller/ControlBoard/BoardImages.h"
#include "Controller/ControlBoard/CompactPaging.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/DisplayModeCatalog.h"
#include "Controller/ControlBoard/PageArrowButton.h"
#include "Controller/ControlBoard/ResourceTable.h"
#include "Controller/ControlBoard/ViewAlpha.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/LanguageManager.h"
#include "Manager/LogManager.h"

namespace {

int tagOf(const CustomButton* button) { return button->property("tag").toInt(); }

void applyLook(CustomButton* button, const DisplayModeCatalog::ModeButtonLook& look, bool tips,
               const LanguageManager& languages) {
  button->setProperty("tag", look.id);
  button->setSelectedImage(BoardImages::image(QString::fromStdString(look.selectedImage)));
  button->setUnselectedImage(BoardImages::image(QString::fromStdString(look.unselectedImage)));
  // Set even when there is no tip, so that a button changing its look loses the old one.
  button->setToolTip(tips && !look.tipKey.empty() ? QString::fromStdString(languages.localizedString(look.tipKey))
                                                  : QString());
}

}  // namespace

SmallControlBoardController::SmallControlBoardController(const ControlBoardServices& services, QWidget* parent)
    : QWidget(parent), services_(services) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ResourceTable::color("59Color", Qt::darkGray));
  setPalette(palette);
  preButton = new PageArrowButton(PageArrowButton::Direction::up, this);
  nextButton = new PageArrowButton(PageArrowButton::Direction::down, this);
  displayStackView0 = new QWidget(this);
  auto* stack = new QVBoxLayout(displayStackView0);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(kGap);
  stack->setAlignment(Qt::AlignTop);
  connect(preButton, &QAbstractButton::clicked, this, [this] { onClickPrev(); });
  connect(nextButton, &QAbstractButton::clicked, this, [this] { onClickNext(); });
  resize(kColumnWidth, kColumnHeight);
  // A hidden widget receives its resize event only when it is shown, so the first layout is done
  // by hand.
  layoutColumn();
  viewDidLoad();
}

SmallControlBoardController::~SmallControlBoardController() = default;

void SmallControlBoardController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutColumn();
}

// Centres the column: up arrow, button area, down arrow. In a window that is too low, the column
// starts at the top edge so the up arrow stays reachable.
void SmallControlBoardController::layoutColumn() {
  const int left = (width() - kColumnWidth) / 2;
  const int top = std::max(0, (height() - kColumnHeight) / 2);
  // Room for three buttons and the two gaps between them. This does not follow perPageCount, so a
  // change there needs a matching change here.
  const int buttons = 3 * kButtonSide + 2 * kGap;
  preButton->setGeometry(left, top, kColumnWidth, kArrowHeight);
  displayStackView0->setGeometry(left + (kColumnWidth - kButtonSide) / 2, top + kArrowHeight + kGap, kButtonSide,
                                 buttons);
  nextButton->setGeometry(left, top + kArrowHeight + kGap + buttons + kGap, kColumnWidth, kArrowHeight);
}

bool SmallControlBoardController::isConnected() const {
  return services_.camera.connectMode->value() == ConnectMode::connected;
}

void SmallControlBoardController::viewDidLoad() {
  services_.log.debug("");
  initlayout();
  bindConnectMode();
}

void SmallControlBoardController::initlayout() {
  services_.log.debug("");
  updateDisplayModeArray();
  updateDisplayModeButtons();
}

void SmallControlBoardController::setShouldAudioFit(bool value) {
  shouldAudioFit = value;
  services_.log.debug("");
  // The flag is an input of offeredModes, so the list, pages and buttons are all built again.
  initlayout();
}

void SmallControlBoardController::bindConnectMode() {
  // The handler is not removed when the board goes away; the guarded pointer turns null then and
  // the handler does nothing.
  QPointer<SmallControlBoardController> self(this);
  services_.camera.connectMode->addValueChanged([self](ConnectMode) {
    if (!self) return;
    self->updateDisplayModeArray();
    self->updateDisplayModeButtons();
  });
  // Applies the connection state as it is now, without waiting for the next change.
  updateDisplayModeArray();
  updateDisplayModeButtons();
}

// Derives the list from the current settings: offered ids, then one id per button (the two speaker
// modes may share one), then placeholders that fill up the pages. It ends by rebuilding the
// buttons, so callers need only mark them.
void SmallControlBoardController::updateDisplayModeArray() {
  const auto flags = DisplayModeCatalog::Flags::from(services_.config);
  const auto offered = DisplayModeCatalog::offeredModes(flags, shouldAudioFit, services_.camera.is360Camera());
  std::vector<int> ids;
  for (const auto& look : DisplayModeCatalog::buttonsFor(offered, flags)) ids.push_back(look.id);
  displayModeArray = CompactPaging::withPlaceholders(std::move(ids), perPageCount);
  maxPage = CompactPaging::maxPage(displayModeArray.size(), perPageCount);
  // A shorter list must not leave the board on a page that no longer exists.
  if (currentPageIndex >= maxPage) currentPageIndex = std::max(0, maxPage - 1);
  layoutCurrentPage();
}

// Replaces the buttons of all pages, not just the visible one, because updateDisplayModeButtons
// has to see each offered mode. Only the buttons of the current page enter the stack and are
// shown.
void SmallControlBoardController::layoutCurrentPage() {
  // Deleting a taken layout item does not delete its widget, so the buttons are deleted
  // separately.
  QLayout* stack = displayStackView0->layout();
  while (QLayoutItem* item = stack->takeAt(0)) delete item;
  // Never called from a mode button's own press, so the buttons can go at once.
  for (CustomButton* button : displayModeButtons) delete button;
  displayModeButtons.clear();

  const auto flags = DisplayModeCatalog::Flags::from(services_.config);
  for (int entry : displayModeArray) {
    auto* button = new CustomButton(QRect(0, 0, kButtonSide, kButtonSide), services_.scheduler, this);
    button->setFixedSize(kButtonSide, kButtonSide);
    // Without an explicit hide, buttons of other pages would appear together with the board when
    // it is shown.
    button->hide();
    applyLook(button, DisplayModeCatalog::buttonFor(entry, flags), flags.enableButtonTips, services_.languages);
    if (entry == DisplayId::placeholder) {
      // Keeps its slot, unseen and unpressable.
      ViewAlpha::set(button, 0);
      button->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // updateDisplayModeButtons and buttonPressed recognise an empty slot by this flag, not by the
    // tag.
    button->setProperty("placeholder", entry == DisplayId::placeholder);
    connect(button, &QAbstractButton::clicked, this, [this, button] { buttonPressed(button); });
    displayModeButtons.push_back(button);
  }
  // Each arrow shows only when there is a page in its direction: on the first of two pages only
  // the down arrow is visible.
  preButton->setVisible(currentPageIndex >= 1);
  nextButton->setVisible(currentPageIndex < maxPage - 1);
  // The range excludes last.
  const auto range = CompactPaging::pageRange(displayModeButtons.size(), currentPageIndex, perPageCount);
  for (std::size_t i = range.first; i < range.last; ++i) {
    stack->addWidget(displayModeButtons[i]);
    displayModeButtons[i]->show();
  }
}

// Marks the button of the camera's mode, or clears and disables all of them while disconnected. It
// can also change the camera: when connected and no button carries the current mode, it selects
// compose.
void SmallControlBoardController::updateDisplayModeButtons() {
  const bool connected = isConnected();
  const int current = DisplayId::current(services_.camera);
  bool matched = false;
  for (CustomButton* button : displayModeButtons) {
    if (button->property("placeholder").toBool()) continue;
    if (connected) {
      const bool selected = tagOf(button) == current;
      matched = matched || selected;
      button->markSelected(selected);
      button->setButtonEnabled(true);
    } else {
      button->markSelected(false);
      button->setButtonEnabled(false);
    }
  }
  // The loop covered hidden pages too, so a mode on another page counts as matched and is not
  // replaced.
  if (matched || !connected) return;
  DisplayId::choose(services_.camera, DisplayId::compose);
  // Marks compose directly instead of calling this method again, which would repeat without end if
  // compose had no button.
  for (CustomButton* button : displayModeButtons) {
    if (tagOf(button) == DisplayId::compose && !button->property("placeholder").toBool()) button->markSelected(true);
  }
}

void SmallControlBoardController::setupDefaultMode() {
  services_.log.debug("");
  // Placeholders are left out so that the fallback to the first offered id cannot pick an empty
  // slot.
  std::vector<int> offered;
  for (int entry : displayModeArray) {
    if (entry != DisplayId::placeholder) offered.push_back(entry);
  }
  if (const auto mode = DisplayModeCatalog::defaultMode(services_.config.defaultDisplayMode, offered)) {
    DisplayId::choose(services_.camera, *mode);
  }
  updateDisplayModeButtons();
}

void SmallControlBoardController::showSimpleUI(bool show) {
  services_.log.debug(show ? " show true" : " show false");
  // Turns to the page of the current mode whether show is true or false; the argument only reaches
  // the log.
  currentPageIndex = CompactPaging::pageOf(displayModeArray, DisplayId::current(services_.camera), perPageCount);
  layoutCurrentPage();
  updateDisplayModeButtons();
}

void SmallControlBoardController::onClickPrev() {
  // Repeats the condition that hides the arrow, so a call from elsewhere cannot leave the valid
  // pages.
  if (currentPageIndex - 1 < 0) return;
  --currentPageIndex;
  layoutCurrentPage();
  updateDisplayModeButtons();
}

void SmallControlBoardController::onClickNext() {
  if (currentPageIndex + 1 >= maxPage) return;
  ++currentPageIndex;
  layoutCurrentPage();
  updateDisplayModeButtons();
}

void SmallControlBoardController::onSwitchAudioFit() { services_.log.debug(""); }
void SmallControlBoardController::onSwitchBodyFit() { services_.log.debug(""); }

// Changes the pressed button in place. Calling layoutCurrentPage from here would delete the sender
// while its click is still being handled.
void SmallControlBoardController::buttonPressed(CustomButton* sender) {
  if (!isConnected() || sender->property("placeholder").toBool()) return;
  const auto flags = DisplayModeCatalog::Flags::from(services_.config);
  const auto press = DisplayModeCatalog::pressed(tagOf(sender), DisplayId::current(services_.camera), flags);
  // The new tag has to be in place before the final update; otherwise no button would match the
  // newly chosen speaker mode and the update would switch the camera to compose.
  if (press.tag) {
    applyLook(sender, DisplayModeCatalog::combinedSpeakerButton(*press.tag), flags.enableButtonTips,
              services_.languages);
    // The list follows the button, so the page of the mode stays right.
    const auto at = std::find(displayModeButtons.begin(), displayModeButtons.end(), sender);
    // The button's position is also its index in displayModeArray, since layoutCurrentPage adds
    // one button per entry in order.
    if (at != displayModeButtons.end()) displayModeArray[static_cast<std::size_t>(at - displayModeButtons.begin())] = *press.tag;
  }
  if (press.mode) DisplayId::choose(services_.camera, *press.mode);
  updateDisplayModeButtons();
}
