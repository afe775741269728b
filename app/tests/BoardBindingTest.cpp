// The two control boards bound to the real camera manager (simulated camera), and the program's
// assembled window with both boards.
#include "AssembledWindowFixture.h"
#include "Controller/ControlBoard/DisplayModeCatalog.h"

namespace {

using namespace assembled_window;

// What the boards' calls do to the real camera manager (connected to the simulated camera).
TEST_F(BoardBindingTest, BoardActionsReachTheCameraManager) {
  Connect();
  ASSERT_EQ(manager->connectMode->value(), ConnectMode::connected);

  struct Case {
    const char* name;
    std::function<void()> act;
    std::function<bool()> holds;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"a mode id becomes the manager's mode, which it applies and records",
       [&] { DisplayId::choose(*manager, 12); },
       [&] { return manager->displayMode->value() == Display::grid && Config().defaultDisplayMode == 2; }},
      {"audio fit is recorded as 81", [&] { DisplayId::choose(*manager, 91); },
       [&] { return manager->displayMode->value() == Display::audioFit && Config().defaultDisplayMode == 81; }},
      {"an id the manager does not know changes nothing", [&] { DisplayId::choose(*manager, 19); },
       [&] { return manager->displayMode->value() == Display::audioFit; }},
      {"noise reduction is stored as a fraction", [&] { manager->setNrValue(0.4f); },
       [&] { return manager->nr().value == 0.4f; }},
      {"noise reduction beyond the range is clamped", [&] { manager->setNrValue(1.5f); },
       [&] { return manager->nr().value == 1.0f; }},
      {"noise reduction that is not a number is ignored", [&] { manager->setNrValue(nan); },
       [&] { return manager->nr().value == 1.0f; }},
      {"a brightness command reaches the camera and, done, the control's value",
       [&] { manager->enqueueUVCEvent(UVCMode::brightness, 0.25f); },
       [&] { return manager->brightness().value == 0.25f; }},
      {"a gamma command", [&] { manager->enqueueUVCEvent(UVCMode::gamma, 0.75f); },
       [&] { return manager->gamma().value == 0.75f; }},
      {"a flicker command takes the mode's raw value", [&] { manager->enqueueUVCEvent(UVCMode::flicker, 2); },
       [&] { return manager->flicker().value == FlickerMode::sixty; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.act();
    RunAll();
    EXPECT_TRUE(c.holds());
  }
  EXPECT_THAT(Infos(), testing::IsSupersetOf({testing::EndsWith("[UVC] Set brightness success"),
                                              testing::EndsWith("[UVC] Set gamma success"),
                                              testing::EndsWith("[UVC] Set flicker success")}));
}

TEST_F(AssembledWindowTest, BothBoardsFollowTheConnectedCameraAndDriveIt) {
  ControlBoardController* side = SideBoard();
  SmallControlBoardController* compact = CompactBoard();
  ASSERT_NE(side, nullptr);  // adopted by the window
  ASSERT_NE(compact, nullptr);
  EXPECT_TRUE(WindowPart<QScrollArea>("scrollView")->widget() == side);
  Settle();
  SaveScreenshot(side, "side-board-searching");
  EXPECT_FALSE(side->controlBox->isVisible());

  manager->connectCamera();
  Settle(2500ms);
  ASSERT_EQ(manager->connectMode->value(), ConnectMode::connected);
  EXPECT_FALSE(WindowPart("popupView")->isVisible());
  // The side board shows its panels and every offered mode, the current one marked.
  EXPECT_TRUE(side->controlBox->isVisible());
  EXPECT_TRUE(side->effectBox->isVisible());
  EXPECT_TRUE(side->navigatorBox->isVisible());
  auto* output = side->metalView->findChild<LayoutViewWidget*>("controlBoardMetalView");
  ASSERT_NE(output, nullptr);  // the output view the window composes and relays
  EXPECT_TRUE(output->isVisible());
  EXPECT_EQ(output->size(), side->metalView->size());
  EXPECT_EQ(side->displayModeArray, (std::vector<int>{10, 11, 90, 12, 13, 14, 15, 16, 18}));
  CustomButton* compose = ModeButton(side->displayModeButtons, 10);
  ASSERT_NE(compose, nullptr);
  EXPECT_TRUE(compose->isSelected);
  // The custom preset shows the camera's controls.
  EXPECT_EQ(side->pullDownButton->currentText(), "Custom");
  EXPECT_TRUE(side->cameraEffectStackView->isVisible());
  // The window sizes its scroll view's document to the board's column.
  EXPECT_EQ(side->height(), side->contentStackView->height());
  // The compact board offers the same modes, three a page, enabled.
  ASSERT_FALSE(compact->displayModeButtons.empty());
  EXPECT_TRUE(compact->displayModeButtons.front()->isEnabled());

  // A mode button sets the manager's mode, which the window follows too.
  CustomButton* panorama = ModeButton(side->displayModeButtons, 18);
  ASSERT_NE(panorama, nullptr);
  panorama->click();
  Settle();
  EXPECT_EQ(manager->displayMode->value(), Display::panorama);
  EXPECT_TRUE(panorama->isSelected);
  EXPECT_FALSE(compose->isSelected);
  EXPECT_EQ(Config().defaultDisplayMode, 8);
  CustomButton* compactCompose = ModeButton(compact->displayModeButtons, 10);
  ASSERT_NE(compactCompose, nullptr);
  compactCompose->click();
  Settle();
  EXPECT_EQ(manager->displayMode->value(), Display::compose);

  // The board's place beside and below the narrower, shorter board has the board's colour.
  auto* place = WindowPart<QScrollArea>("scrollView");
  const QImage placeImage = place->grab().toImage();
  const QColor boardColour = side->palette().color(QPalette::Window);
  EXPECT_EQ(placeImage.pixelColor(placeImage.width() - 20, 5), boardColour);

  SaveScreenshot(side, "side-board-connected");
  SaveScreenshot(compact, "compact-board-connected");
  SaveScreenshot(outer.get(), "window-with-boards");
}

TEST_F(AssembledWindowTest, TheWindowAndTheBoardsShareOnePanelState) {
  ControlBoardController* side = SideBoard();
  ASSERT_NE(side, nullptr);
  manager->connectCamera();
  Settle(2500ms);

  // The board's mirror switch mirrors the output (rendering state) and the window's overlay.
  side->mirrorSwitch->setOn(true, false);
  side->onSwitchMirror();
  Settle();
  EXPECT_TRUE(viewModel.mirror->value());
  EXPECT_TRUE(MetalManager::shared().mirror);
  side->mirrorSwitch->setOn(false, false);
  side->onSwitchMirror();
  Settle();
  EXPECT_FALSE(MetalManager::shared().mirror);

  // The board's ignore button puts the window into ignore editing; the window's cancel ends it.
  side->ignoreButton->click();
  Settle();
  EXPECT_EQ(viewModel.editMode->value(), EditMode::ignore);
  EXPECT_TRUE(WindowPart("ignoreView")->isVisible());
  EXPECT_TRUE(WindowPart("editButtonStackView")->isVisible());
  static_cast<QAbstractButton*>(WindowPart("editCancelButton"))->click();
  Settle();
  EXPECT_EQ(viewModel.editMode->value(), EditMode::none);
  EXPECT_FALSE(WindowPart("ignoreView")->isVisible());

  // The board's split button hands the output picture to the window's navigator panel, and the
  // window's button hands it back.
  side->splitButton->click();
  Settle();
  EXPECT_TRUE(viewModel.splitWindow->value());
  EXPECT_TRUE(Config().defaultLargeNavigator);
  EXPECT_TRUE(WindowPart("navigatorView")->isVisible());
  EXPECT_FALSE(side->navigatorBox->isVisible());
  // The window fits its scroll view's document to the shorter column.
  EXPECT_EQ(side->height(), side->contentStackView->height());
  EXPECT_LT(side->height(), WindowPart<QScrollArea>("scrollView")->viewport()->height());
  SaveScreenshot(&window(), "window-with-split-navigator");
  static_cast<QAbstractButton*>(WindowPart("splitWindowButton"))->click();
  Settle();
  EXPECT_FALSE(viewModel.splitWindow->value());
  EXPECT_FALSE(WindowPart("navigatorView")->isVisible());
  EXPECT_TRUE(side->navigatorBox->isVisible());
}

// The camera manager outlives the window: what the boards and the window registered with it must
// reach nothing that is gone.
TEST_F(AssembledWindowTest, TheManagerOutlivingTheWindowCallsIntoNothingThatIsGone) {
  manager->connectCamera();
  Settle(2500ms);
  manager->onLayoutUpdate(LayoutResult{});  // a repaint of the board's output is queued
  assembly.reset();
  RunAll();
  manager->onLayoutUpdate(LayoutResult{});
  manager->displayMode->setValue(Display::grid);
  manager->detectEvent->setValue(1.0);
  for (const auto& flag : ManagerFlags()) flag->setValue(true);
  manager->disconnectCamera();
  viewModel.splitWindow->setValue(true);
  viewModel.frame->setValue(QRectF(0, 0, 1, 1));
  RunAll();
  QApplication::processEvents();
  EXPECT_EQ(manager->connectMode->value(), ConnectMode::disconnected);
}

// Choosing the custom preset at the smallest full window's content (640 x 360) and at the
// default one (1280 x 720), as a user does: scroll to the pull-down, pick "Custom". The camera's
// controls appear, the board brings them into the window, and a board taller than the window
// scrolls with a bar that shows on it; another preset hides them and the board shrinks back.
TEST_F(AssembledWindowTest, ChoosingCustomBringsItsSlidersIntoTheWindowAtBothSizes) {
  defaults.SetString("CurrentPreset", "Standard");
  manager->connectCamera();
  Settle(2500ms);
  ControlBoardController* side = SideBoard();
  auto* scroll = WindowPart<QScrollArea>("scrollView");
  QScrollBar* bar = scroll->verticalScrollBar();
  auto choose = [&](const QString& preset) {
    scroll->ensureWidgetVisible(side->pullDownButton);
    const int index = side->pullDownButton->findText(preset);
    ASSERT_GE(index, 0);
    side->pullDownButton->setCurrentIndex(index);
    emit side->pullDownButton->activated(index);
    Settle(1s);
  };
  for (QSize size : {QSize(640, 360), QSize(1280, 720)}) {
    SCOPED_TRACE(size.height());
    outer->resize(size);
    Settle();
    ASSERT_EQ(window().size(), size);
    choose("Custom");
    ASSERT_TRUE(side->cameraEffectStackView->isVisible());
    EXPECT_EQ(side->height(), side->contentStackView->height()) << "the document is the whole column";
    const QRect visible = scroll->viewport()->rect();
    const std::vector<std::pair<const char*, QWidget*>> controls = {
        {"exposure", side->evSlider},   {"exposure field", side->evTextField}, {"60 Hz", side->flicker60Button},
        {"lighting", side->lightingSlider}, {"noise", side->nrSlider},           {"gamma", side->gammaSlider},
        {"gamma field", side->gammaTextField}};
    for (const auto& [name, control] : controls) {
      const QRect frame(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
      EXPECT_TRUE(visible.contains(frame)) << name << " at y " << frame.y() << " in "
                                           << visible.height();
    }
    const bool taller = side->height() > scroll->viewport()->height();
    EXPECT_EQ(bar->isVisible(), taller);
    if (taller) {
      EXPECT_EQ(bar->maximum(), side->height() - scroll->viewport()->height());
      // The handle stands out from its track.
      const QImage picture = bar->grab().toImage();
      int lightest = 0, darkest = 255;
      for (int y = 0; y < picture.height(); ++y) {
        const int grey = qGray(picture.pixel(picture.width() / 2, y));
        lightest = std::max(lightest, grey);
        darkest = std::min(darkest, grey);
      }
      EXPECT_GT(lightest - darkest, 80) << "a scroll bar that shows";
    }
    QApplication::processEvents();
    SaveScreenshot(outer.get(), QString("board-custom-%1x%2").arg(size.width()).arg(size.height()));

    choose("Standard");
    EXPECT_FALSE(side->cameraEffectStackView->isVisible());
    EXPECT_EQ(side->height(), side->contentStackView->height()) << "the document shrinks with the column";
  }
}

// The update notice in the program's top-level window, asking a local web service.
class UpdateNoticeTest : public AssembledWindowTest {
 protected:
  UpdateNoticeTest() : AssembledWindowTest(Hosting{.topLevel = true, .updates = true}) {
    Answer(false);  // what the check at the first show hears
  }

  void Answer(bool newVersion) {
    webService.route("/1.5/version/check",
                     {200, nlohmann::json{{"success", true},
                                          {"errors", nlohmann::json::array()},
                                          {"data",
                                           {{"hasNewVersion", newVersion},
                                            {"version", "9.9.9"},
                                            {"hasNewFwVersion", false},
                                            {"fwVersion", ""}}}}
                               .dump()});
  }
  // Runs Qt's loop and the queues until the service has heard `requests` checks and the
  // condition holds, then a little longer, so that an answer still on its way lands too.
  template <class Condition>
  bool Answered(std::size_t requests, Condition condition) {
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < until && !(webService.requests.size() >= requests && condition())) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      RunAll();
    }
    for (const auto linger = std::chrono::steady_clock::now() + 300ms; std::chrono::steady_clock::now() < linger;) {
      QApplication::processEvents(QEventLoop::AllEvents, 10);
      RunAll();
    }
    return webService.requests.size() >= requests && condition();
  }
  MainController& controller() { return static_cast<MainController&>(window()); }
  UpdateView* Notice() { return static_cast<UpdateView*>(window().findChild<QWidget*>("updateNotice")); }
  double NoticeAlpha() {
    auto* effect = dynamic_cast<QGraphicsOpacityEffect*>(controller().updateView->graphicsEffect());
    return effect ? effect->opacity() : -1.0;
  }
  std::string Localized(std::string_view key) const { return languages->localizedString(key); }
};

// A newer version found while the window is the compact strip: the window takes its full shape
// and the notice fades in over it; cancelling fades it out.
TEST_F(UpdateNoticeTest, ANewVersionShowsTheNoticeAndBringsTheCompactWindowBackToFull) {
  ASSERT_NE(Notice(), nullptr);
  ASSERT_TRUE(Answered(1, [] { return true; }));
  EXPECT_EQ(webService.requests.size(), 1u) << "one check when the window first shows";
  EXPECT_EQ(nlohmann::json::parse(webService.requests[0].body)["action"], 1);
  EXPECT_FALSE(controller().updateView->isVisible()) << "nothing newer: no notice";

  manager->connectCamera();
  Settle(2500ms);
  assembly->enterSimpleMode();
  Settle();
  ASSERT_TRUE(controller().isSimpleMode);
  const QSize compact = top->size();
  EXPECT_LT(compact.height(), 300);

  Answer(true);
  delegate->menuUpdateEvent();  // the help menu's check
  ASSERT_TRUE(Answered(2, [&] { return controller().updateView->isVisible(); }));
  EXPECT_EQ(webService.requests.size(), 2u);
  EXPECT_FALSE(controller().isSimpleMode);
  EXPECT_GT(top->height(), compact.height());
  EXPECT_EQ(Notice()->descLabel->text().toStdString(), Localized("update_latest_version_app_name"));
  EXPECT_TRUE(Notice()->updateButton->isVisibleTo(Notice()));
  Settle(350ms);
  EXPECT_DOUBLE_EQ(NoticeAlpha(), 1.0);
  EXPECT_GE(controller().updateView->height(), Notice()->height()) << "the area holds the whole notice";
  QApplication::processEvents();
  SaveScreenshot(top.get(), "window-with-update-notice");

  Notice()->cancelButton->click();
  Settle(350ms);
  EXPECT_FALSE(controller().updateView->isVisible());
}

// Asked from the menu with nothing newer, the window says so and the notice stays until OK: one
// check per request, so no second answer takes the notice away.
TEST_F(UpdateNoticeTest, TheMenuCheckSaysUpToDateAndTheNoticeStays) {
  ASSERT_TRUE(Answered(1, [] { return true; }));
  delegate->menuUpdateEvent();
  ASSERT_TRUE(Answered(2, [&] { return controller().updateView->isVisible(); }));
  Settle(350ms);
  EXPECT_EQ(webService.requests.size(), 2u);
  EXPECT_TRUE(controller().updateView->isVisible());
  EXPECT_EQ(Notice()->descLabel->text().toStdString(), Localized("app_version_latest_name"));
  EXPECT_TRUE(Notice()->okButton->isVisibleTo(Notice()));
  SaveScreenshot(top.get(), "window-with-up-to-date-notice");

  Notice()->okButton->click();
  Settle(350ms);
  EXPECT_FALSE(controller().updateView->isVisible());
}

}  // namespace
