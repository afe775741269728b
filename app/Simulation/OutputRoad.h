#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "KetrelRoiPair.h"
#include "Manager/EffectFrameHub.h"

class MachManager;
class QWidget;

// The frame road from the camera manager to the relay, as the main window drives it: every
// frame of the effect hub runs the effects pass, and every layout result composes the output
// picture (the navigator view, 1280 x 720) from the regions' pairs, shows it and pushes it to
// the relay client. The header keeps the rendering types out, so the camera manager's types can
// sit beside it in one file.
//
// Threads: frames arrive on the capture thread (effects pass); showRegions and the widget run on
// the main thread. Counters may be read anywhere.
class OutputRoad {
 public:
  // `relay` may be null (nothing is pushed); it must outlive the road.
  OutputRoad(std::filesystem::path resourceDir, MachManager* relay);
  ~OutputRoad();
  OutputRoad(const OutputRoad&) = delete;
  OutputRoad& operator=(const OutputRoad&) = delete;

  // What the camera manager's effect hub calls with each frame (held weakly by the hub).
  std::shared_ptr<EffectSubscriber> effectSubscriber() const;
  // Builds the effects view once (the camera manager asks for it on the main queue).
  void createEffectView();
  // Composes, shows and pushes one output picture from the main layout list.
  void showRegions(const std::vector<KetrelRoiPair>& pairs);

  // The widget that shows the output picture; owned by the caller once taken.
  QWidget* makeWidget(QWidget* parent);

  std::uint64_t framesComposed() const { return composed_.load(); }
  std::uint64_t framesPushed() const { return pushed_.load(); }
  // Pictures the relay's queue had no room for (a camera reading slowly).
  std::uint64_t framesBusy() const { return busy_.load(); }

 private:
  struct Views;
  std::unique_ptr<Views> views_;
  MachManager* relay_;
  std::atomic<std::uint64_t> composed_{0}, pushed_{0}, busy_{0};
};
