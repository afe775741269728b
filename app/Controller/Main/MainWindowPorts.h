#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include <QRectF>

#include "APIService/CompanyModel.h"
#include "Controller/Main/UpdateMode.h"
#include "CustomView/BorderView/BorderProperty.h"
#include "Extensions/CameraProjection.h"
#include "Extensions/Observable.h"
#include "KetrelRoiPair.h"
#include "Manager/CameraManagerTypes.h"
#include "Manager/IVisionService.h"
#include "ViewModels/EditMode.h"

class LayoutView;
class MachManagerDelegate;
class PixelBuffer;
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

// The region overlay over the preview.
class BorderOverlay {
 public:
  virtual ~BorderOverlay() = default;
  virtual QWidget* view() = 0;
  virtual void setBorders(std::vector<BorderProperty> borders) = 0;
  virtual void setNeedsDisplay() = 0;
  virtual void setInEditMode(bool on) = 0;
  virtual void setSelectedRectId(std::int64_t id) = 0;
  virtual void setHoveringRectId(std::int64_t id) = 0;
  virtual void setMirror(bool mirror) = 0;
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

// The relay client, studio role.
class RelayClient {
 public:
  virtual ~RelayClient() = default;
  virtual void pushFrame(const std::shared_ptr<PixelBuffer>& frame) = 0;
  virtual bool isStreaming() const = 0;
  virtual void setDelegate(std::shared_ptr<MachManagerDelegate> delegate) = 0;
};

// The update prompt in the window's update area.
class UpdatePrompt {
 public:
  virtual ~UpdatePrompt() = default;
  virtual UpdateMode mode() const = 0;
  virtual void setMode(UpdateMode mode) = 0;
  virtual void updateModeLayout() = 0;
  virtual void checkUpdate() = 0;
};

struct VersionCheckRequest {
  int action = 0;
  std::int64_t length = 0;
  std::string version, fwVersion, companyNo, os, vendorID, productID;
};

// The web service's version check: the answer, when one comes, on the main queue.
class UsageReporter {
 public:
  virtual ~UsageReporter() = default;
  virtual void versionCheck(const VersionCheckRequest& request, std::function<void(std::string answer)> completion) = 0;
};

// The settings the window reads and writes.
class MainSettings {
 public:
  virtual ~MainSettings() = default;
  virtual bool showPowerby() const = 0;
  virtual bool defaultSimple() const = 0;
  virtual void setDefaultLargeNavigator(bool on) = 0;
  virtual std::string companyNo() const = 0;  // "verdor"
  // fov1Value, fov2Value, fov3Value.
  virtual std::array<int, 3> fovValues() const = 0;
  // speakColorR, G, B (0 to 255): the output picture's border colour.
  virtual std::array<int, 3> speakColor() const = 0;
  virtual void saveConfigFile() = 0;
  virtual void savePresetFile() = 0;
};

// What the application delegate holds for the window.
class AppDelegateView {
 public:
  virtual ~AppDelegateView() = default;
  virtual std::optional<std::chrono::system_clock::time_point> appStartTime() const = 0;
  virtual std::optional<CompanyModel> companyModel() const = 0;
};

class MainLog {
 public:
  virtual ~MainLog() = default;
  virtual void debug(std::string_view message, std::source_location where = std::source_location::current()) = 0;
  virtual void info(std::string_view message, std::source_location where = std::source_location::current()) = 0;
};

// The application menu's eight closures; the application delegate calls each for its item.
struct MenuEvents {
  std::function<void()> menuUpdateEvent, menuAutoDetectEvent, menuDetectOnceEvent, menuAutoTrackEvent,
      menuCleanAllEvent, menuTrackAllEvent, menuUntrackAllEvent, menuWebsiteEvent;
};

}  // namespace main_window
