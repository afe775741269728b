#include "KetrelObjectFactory.h"

#include "IKetrel_inst.h"

namespace {

template <typename T>
T* Made(bool (*create)(T**)) {
  T* object = nullptr;
  return create(&object) ? object : nullptr;
}

class ExportedFactory final : public KetrelObjectFactory {
 public:
  IKETREL_FRAME_MANAGER* CreateFrameManager() override { return Made(&CreateIKetrelFrameManagerObject); }
  IKETREL_DETECTOR* CreateDetector() override { return Made(&CreateIKetrelDetectorObject); }
  IKETREL_TRACKER* CreateTracker() override { return Made(&CreateIKetrelTrackerObject); }
  IKETREL_FACE_RECOGNIZER* CreateRecognizer() override { return Made(&CreateIKetrelRecognizerObject); }
  IKETREL_LAYOUT* CreateLayout() override { return Made(&CreateIKetrelLayoutObject); }
  IKETREL_LAYOUT_SETTING* CreateLayoutSetting() override { return Made(&CreateIKetrelLayoutSettingObject); }

  void Release(IKETREL_FRAME_MANAGER* object) override { ReleaseIKetrelFrameManagerObject(object); }
  void Release(IKETREL_DETECTOR* object) override { ReleaseIKetrelDetectorObject(object); }
  void Release(IKETREL_TRACKER* object) override { ReleaseIKetrelTrackerObject(object); }
  void Release(IKETREL_FACE_RECOGNIZER* object) override { ReleaseIKetrelRecognizerObject(object); }
  void Release(IKETREL_LAYOUT* object) override { ReleaseIKetrelLayoutObject(object); }
  void Release(IKETREL_LAYOUT_SETTING* object) override { ReleaseIKetrelLayoutSettingObject(object); }
};

}  // namespace

KetrelObjectFactory& KetrelObjectFactory::Exported() {
  static ExportedFactory factory;
  return factory;
}
