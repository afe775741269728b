#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QRectF>

#include "CustomView/BorderView/BorderProperty.h"
#include "Extensions/CameraProjection.h"
#include "Extensions/Observable.h"
#include "KetrelRoiPair.h"
#include "Manager/CameraManagerTypes.h"
#include "Manager/IVisionService.h"
#include "ViewModels/EditMode.h"

class LayoutView;
class QWidget;

// What the main window needs of each neighbour, and no more. Each is bound to the real class by
// a thin adapter; tests give recording fakes. All calls on the main thread.
namespace main_window {

// The observable panel state shared with the boards: the control-board view model's own
// observables, so a write on either side reaches the other.
struct BoardViewModelState {
  std::shared_ptr<Observable<bool>> splitWindow;
  std::shared_ptr<Observable<EditMode>> editMode;
  std::shared_ptr<Observable<bool>> mirror;
  // The board's content frame; only its change matters here.
  std::shared_ptr<Observable<QRectF>> frame;
  // True: the board's end is to be brought into view (may be unset).
  std::shared_ptr<Observable<bool>> advancedEffect = {};
};

// One control board (the side board or the compact column) as the window drives it.
class ControlBoard {
 public:
  virtual ~ControlBoard() = default;
  virtual QWidget* view() = 0;
  virtual void setShouldAudioFit(bool on) = 0;
  virtual void initlayout() = 0;
  virtual void setupDefaultMode() = 0;
  virtual void scheduleFrameUpdate() = 0;
  // The board's own output view (side board only; null otherwise).
  virtual LayoutView* metalView() = 0;
  // The height of the board's content, for the scroll view's document.
  virtual int contentHeight() const = 0;
};

// The application menu's eight closures; the application delegate calls each for its item.
struct MenuEvents {
  std::function<void()> menuUpdateEvent, menuAutoDetectEvent, menuDetectOnceEvent, menuAutoTrackEvent,
      menuCleanAllEvent, menuTrackAllEvent, menuUntrackAllEvent, menuWebsiteEvent;
};

}  // namespace main_window
