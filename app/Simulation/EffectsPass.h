#pragma once

#include <memory>

#include "Manager/EffectFrameHub.h"

// The effects pass of the camera road: every frame of the camera manager's effect hub is put
// where the rendering reads it and the effects view runs over it. The main window composes the
// output picture and pushes it to the relay itself. The header keeps the rendering types out, so
// the camera manager's types can sit beside it in one file.
//
// Threads: frames arrive on the capture thread; createEffectView runs on the main thread.
class EffectsPass {
 public:
  EffectsPass();
  ~EffectsPass();
  EffectsPass(const EffectsPass&) = delete;
  EffectsPass& operator=(const EffectsPass&) = delete;

  // What the camera manager's effect hub calls with each frame (held weakly by the hub).
  std::shared_ptr<EffectSubscriber> effectSubscriber() const;
  // Builds the effects view once (the camera manager asks for it on the main queue).
  void createEffectView();

 private:
  struct Views;
  std::unique_ptr<Views> views_;
};
