#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "MainWindowPorts.h"
#include "RegionEditFixture.h"
#include "desktop/RecordingDesktop.h"
#include "dispatch/ManualMainQueue.h"

// Recording fakes of the main window's neighbours.
namespace fakes {

using namespace main_window;

// One vision service under the window and its region editor, as the program has one: the
// window's calls in `calls` ("name(value)"), the editor's in the base's `log`; a call both make
// goes to both. A mirror turns every region and the focus rectangle over the panorama's width.
class Vision final : public RecordingRegionEditService {
 public:
  std::vector<std::string> calls;

  void enableSmallVideoWindow(bool on) override { add("enableSmallVideoWindow", on); }
  void enableDrawRefLine(bool on) override { add("enableDrawRefLine", on); }
  void enableDrawRect(bool on) override { add("enableDrawRect", on); }
  void StartIgnoreAreaEditing() override { calls.push_back("StartIgnoreAreaEditing"); }
  void EndIgnoreAreaEditing(bool commit) override { add("EndIgnoreAreaEditing", commit); }
  void setMirror(bool on) override {
    add("setMirror", on);
    if (on == mirrored) return;
    mirrored = on;
    for (Region& r : regions) r.rect.x = cameraWidth - r.rect.x - r.rect.width;
    if (focusRect) focusRect->x = cameraWidth - focusRect->x - focusRect->width;
  }
  void setDatumPoint() override { calls.push_back("setDatumPoint"); }
  void setContentOffset(std::int32_t offset) override {
    add("setContentOffset", offset);
    RecordingRegionEditService::setContentOffset(offset);
  }
  void ClearAllRect() override {
    calls.push_back("ClearAllRect");
    RecordingRegionEditService::ClearAllRect();
  }
  // The editor's calls that change something in the service (the queries left out).
  std::vector<std::string> editorRequests() const {
    std::vector<std::string> out;
    for (const auto& line : log) {
      const std::string name = line.substr(0, line.find(' '));
      if (name != "FindRect" && name.rfind("Get", 0) != 0 && name != "IsRectPinned") out.push_back(line);
    }
    return out;
  }

  bool mirrored = false;

 private:
  void add(const char* name, long long value) { calls.push_back(std::string(name) + "(" + std::to_string(value) + ")"); }
};

class Camera final : public CameraManagerView {
 public:
  explicit Camera(MainQueue& queue)
      : connect_(Observable<ConnectMode>::create(queue, ConnectMode::searching)),
        display_(Observable<Display>::create(queue, Display::compose)),
        speaker_(Observable<bool>::create(queue, false)),
        autoTracking_(Observable<bool>::create(queue, false)),
        faceDetect_(Observable<bool>::create(queue, false)),
        fov_(Observable<VerticalFovMode>::create(queue, VerticalFovMode::mid)) {}

  Observable<ConnectMode>& connectMode() override { return *connect_; }
  Observable<Display>& displayMode() override { return *display_; }
  Observable<bool>& isSpeakerConnect() override { return *speaker_; }
  Observable<bool>& isAutoTracking() override { return *autoTracking_; }
  Observable<bool>& isFaceAutoDetect() override { return *faceDetect_; }
  Observable<VerticalFovMode>& verticalFov() override { return *fov_; }
  void addRoiObserver(const std::string& name, RoiHandler handler) override { roiObservers.emplace(name, std::move(handler)); }
  void addDisplayModeObserver(const std::string& name, std::function<void()> handler) override {
    displayObservers.emplace(name, std::move(handler));
  }
  CameraFormat cameraFormat() const override { return format; }
  bool is360Camera() const override { return is360; }
  Projection projection() const override { return {ProjectionType::eqt, 360, 90, 360, 90, 3840, 1080}; }
  std::uint16_t apiVersion() const override { return 6; }
  std::shared_ptr<IVisionService> manager() override { return Always(vision)(); }
  void connectCamera() override { ++connectCalls; }
  std::string firmwareVersion() const override { return "1.2.3"; }
  std::string vendorId() const override { return "0x2bd9"; }
  std::string productId() const override { return "0x0011"; }

  // The camera road: one laid-out frame to every region observer.
  void layOut(const std::vector<KetrelRoiPair>& output, const std::vector<KetrelRoiPair>& small) {
    for (auto& [name, handler] : roiObservers) handler(output, small);
  }
  void setDisplayMode(Display mode) {
    display_->setValue(mode);
    for (auto& [name, handler] : displayObservers) handler();
  }

  Vision vision;
  CameraFormat format{3840, 1080, 0, 0, true};
  bool is360 = true;
  int connectCalls = 0;
  std::map<std::string, RoiHandler> roiObservers;
  std::map<std::string, std::function<void()>> displayObservers;

 private:
  std::shared_ptr<Observable<ConnectMode>> connect_;
  std::shared_ptr<Observable<Display>> display_;
  std::shared_ptr<Observable<bool>> speaker_, autoTracking_, faceDetect_;
  std::shared_ptr<Observable<VerticalFovMode>> fov_;
};

// An empty board panel until the boards come.
class Board final : public ControlBoard {
 public:
  Board(const char* name, LayoutView* output) : output_(output) {
    widget->setObjectName(name);
    widget->setAttribute(Qt::WA_StyledBackground);
    widget->setStyleSheet("background: #303030;");
  }
  QWidget* view() override { return widget; }
  void setShouldAudioFit(bool on) override { calls.push_back(std::string("shouldAudioFit=") + (on ? "1" : "0")); }
  void initlayout() override { calls.push_back("initlayout"); }
  void setupDefaultMode() override { calls.push_back("setupDefaultMode"); }
  void scheduleFrameUpdate() override { calls.push_back("scheduleFrameUpdate"); }
  LayoutView* metalView() override { return output_; }
  int contentHeight() const override { return 600; }
  int count(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }

  QWidget* widget = new QWidget;
  std::vector<std::string> calls;

 private:
  LayoutView* output_;
};

}  // namespace fakes
