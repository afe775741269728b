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
