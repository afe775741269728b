#include "IKetrel_inst.h"

#include <mutex>

#include "Detector_Impl.h"
#include "EngineFactory.h"
#include "FrameManager_Impl.h"
#include "Tracker_Impl.h"
#include "FaceRecognizer_Impl.h"
#include "Layout_Impl.h"
#include "Layout_Setting_Impl.h"

namespace ketrel {

void EnsureLogSetup() {
  static std::once_flag once;
  std::call_once(once, [] {
    LogMessage::SetLoggingTag("Ketrel");
    LogMessage::LogToDebug(LS_INFO);
  });
}

}  // namespace ketrel

extern "C" {

bool SetLogSink(LogSink* sink) {
  LogMessage::AddLogSink(sink);
  return true;
}

bool CreateIKetrelFrameManagerObject(IKETREL_FRAME_MANAGER** object) {
  return KETREL_CREATE(FrameManager_Impl, object);
}

bool ReleaseIKetrelFrameManagerObject(IKETREL_FRAME_MANAGER* object) { return KETREL_RELEASE(object); }
bool CreateIKetrelRecognizerObject(IKETREL_FACE_RECOGNIZER** out) { return KETREL_CREATE(FaceRecognizer_Impl, out); }

bool ReleaseIKetrelRecognizerObject(IKETREL_FACE_RECOGNIZER* object) { return KETREL_RELEASE(object); }

bool CreateIKetrelLayoutObject(IKETREL_LAYOUT** out) { return KETREL_CREATE(Layout_Impl, out); }
bool ReleaseIKetrelLayoutObject(IKETREL_LAYOUT* object) { return KETREL_RELEASE(object); }
bool CreateIKetrelLayoutSettingObject(IKETREL_LAYOUT_SETTING** out) { return KETREL_CREATE(Layout_Setting_Impl, out); }
bool ReleaseIKetrelLayoutSettingObject(IKETREL_LAYOUT_SETTING* object) { return KETREL_RELEASE(object); }
bool CreateIKetrelTrackerObject(IKETREL_TRACKER** object) {
  return KETREL_CREATE(Tracker_Impl, object);
}

bool ReleaseIKetrelTrackerObject(IKETREL_TRACKER* object) { return KETREL_RELEASE(object); }

bool CreateIKetrelDetectorObject(IKETREL_DETECTOR** object) { return KETREL_CREATE(Detector_Impl, object); }

bool ReleaseIKetrelDetectorObject(IKETREL_DETECTOR* object) { return KETREL_RELEASE(object); }

}  // extern "C"
