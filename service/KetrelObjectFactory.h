#pragma once

#include "IKETREL_DETECTOR.h"
#include "IKETREL_FACE_RECOGNIZER.h"
#include "IKETREL_FRAME_MANAGER.h"
#include "IKETREL_LAYOUT.h"
#include "IKETREL_LAYOUT_SETTING.h"
#include "IKETREL_TRACKER.h"

// Makes and frees the engine objects the facade owns. Each create answers null when the engine
// refuses; each release frees exactly what its create made.
class KetrelObjectFactory {
 public:
  virtual ~KetrelObjectFactory() = default;

  virtual IKETREL_FRAME_MANAGER* CreateFrameManager() = 0;
  virtual IKETREL_DETECTOR* CreateDetector() = 0;
  virtual IKETREL_TRACKER* CreateTracker() = 0;
  virtual IKETREL_FACE_RECOGNIZER* CreateRecognizer() = 0;
  virtual IKETREL_LAYOUT* CreateLayout() = 0;
  virtual IKETREL_LAYOUT_SETTING* CreateLayoutSetting() = 0;

  virtual void Release(IKETREL_FRAME_MANAGER* object) = 0;
  virtual void Release(IKETREL_DETECTOR* object) = 0;
  virtual void Release(IKETREL_TRACKER* object) = 0;
  virtual void Release(IKETREL_FACE_RECOGNIZER* object) = 0;
  virtual void Release(IKETREL_LAYOUT* object) = 0;
  virtual void Release(IKETREL_LAYOUT_SETTING* object) = 0;

  // The engine's exported create and release functions.
  static KetrelObjectFactory& Exported();
};
