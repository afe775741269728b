#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QPainter>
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

// Draws its borders as plain outlines, so screenshots show where they fall.
class OutlineWidget final : public QWidget {
 public:
  std::vector<BorderProperty>* borders = nullptr;

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!borders) return;
    QPainter painter(this);
    for (const auto& b : *borders) {
      const QColor colour = b.mode == BorderMode::speak      ? QColor(255, 80, 80)
                            : b.mode == BorderMode::tracking ? QColor(80, 220, 120)
                            : b.mode == BorderMode::focus || b.mode == BorderMode::pip ? QColor(255, 200, 0)
                                                                                       : QColor(230, 230, 230);
      painter.setPen(QPen(colour, b.lineWidth, b.isDashed ? Qt::DashLine : Qt::SolidLine));
      painter.drawPolyline(b.points.data(), static_cast<int>(b.points.size()));
      if (b.hasTag) painter.drawText(b.points[1] + QPointF(4, -4), QString::fromStdString(b.name));
    }
  }
};

class Overlay final : public BorderOverlay {
 public:
  Overlay() {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->borders = &borders;
  }
  QWidget* view() override { return widget; }
  void setBorders(std::vector<BorderProperty> list) override { borders = std::move(list); }
  void setNeedsDisplay() override { ++redraws; }
  void setInEditMode(bool on) override { inEditMode = on; }
  void setSelectedRectId(std::int64_t id) override { selectedRectId = id; }
  void setHoveringRectId(std::int64_t id) override { hoveringRectId = id; }
  void setMirror(bool on) override { mirror = on; }

  OutlineWidget* widget = new OutlineWidget;  // the window takes it over
  std::vector<BorderProperty> borders;
  int redraws = 0;
  bool inEditMode = false, mirror = false;
  std::int64_t selectedRectId = 0, hoveringRectId = 0;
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

class Relay final : public RelayClient {
 public:
  void pushFrame(const std::shared_ptr<PixelBuffer>& frame) override { pushed.push_back(frame); }
  bool isStreaming() const override { return streaming; }
  void setDelegate(std::shared_ptr<MachManagerDelegate> d) override { delegate = std::move(d); }
  std::vector<std::shared_ptr<PixelBuffer>> pushed;
  bool streaming = false;
  std::shared_ptr<MachManagerDelegate> delegate;
};

class Reporter final : public UsageReporter {
 public:
  explicit Reporter(std::vector<std::string>& order) : order_(order) {}
  void versionCheck(const VersionCheckRequest& r, std::function<void(std::string)> done) override {
    order_.push_back("versionCheck");
    requests.push_back(r);
    completion = std::move(done);
  }
  std::vector<VersionCheckRequest> requests;
  std::function<void(std::string)> completion;

 private:
  std::vector<std::string>& order_;
};

class Settings final : public MainSettings {
 public:
  explicit Settings(std::vector<std::string>& order) : order_(order) {}
  bool showPowerby() const override { return powerby; }
  bool defaultSimple() const override { return simple; }
  void setDefaultLargeNavigator(bool on) override { largeNavigator = on; }
  std::string companyNo() const override { return "C-17"; }
  std::array<int, 3> fovValues() const override { return {10, 20, 30}; }
  std::array<int, 3> speakColor() const override { return {200, 10, 50}; }
  void saveConfigFile() override { order_.push_back("saveConfigFile"); }
  void savePresetFile() override { order_.push_back("savePresetFile"); }
  bool powerby = true, simple = false, largeNavigator = false;

 private:
  std::vector<std::string>& order_;
};

class App final : public AppDelegateView {
 public:
  std::optional<std::chrono::system_clock::time_point> appStartTime() const override { return start; }
  std::optional<CompanyModel> companyModel() const override { return company; }
  std::optional<std::chrono::system_clock::time_point> start;
  std::optional<CompanyModel> company;
};

class Log final : public MainLog {
 public:
  void debug(std::string_view m, std::source_location) override { lines.push_back("debug: " + std::string(m)); }
  void info(std::string_view m, std::source_location) override { lines.push_back("info: " + std::string(m)); }
  bool contains(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  std::vector<std::string> lines;
};

class Prompt final : public UpdatePrompt {
 public:
  UpdateMode mode() const override { return mode_; }
  void setMode(UpdateMode m) override {
    mode_ = m;
    calls.push_back("setMode(" + std::to_string(static_cast<int>(m)) + ")");
  }
  void updateModeLayout() override { calls.push_back("updateModeLayout"); }
  void checkUpdate() override { calls.push_back("checkUpdate"); }
  std::vector<std::string> calls;

 private:
  UpdateMode mode_ = UpdateMode::auto_;
};

}  // namespace fakes
