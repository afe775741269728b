#pragma once

// The engine's exported functions. Each kind of engine object is created and destroyed only
// through its own pair of functions; the interface headers beside this one describe the objects.

#include "KetrelExport.h"
#include "IKETREL_DETECTOR.h"
#include "IKETREL_FRAME_MANAGER.h"
#include "IKETREL_TRACKER.h"
#include "IKETREL_FACE_RECOGNIZER.h"
#include "IKETREL_LAYOUT.h"
#include "IKETREL_LAYOUT_SETTING.h"
#include "LogSink.h"

extern "C" {

// Registers the process-wide log receiver, replacing any earlier one; null unregisters.
// Always true. The sink must outlive every engine object that may log.
KETREL_EXPORT bool SetLogSink(LogSink* sink);

// The frame pool. The pool must outlive every detector and tracker bound to it.
KETREL_EXPORT bool CreateIKetrelFrameManagerObject(IKETREL_FRAME_MANAGER** object);
KETREL_EXPORT bool ReleaseIKetrelFrameManagerObject(IKETREL_FRAME_MANAGER* object);
// Face recognizer; release it with ReleaseIKetrelRecognizerObject.
KETREL_EXPORT bool CreateIKetrelRecognizerObject(IKETREL_FACE_RECOGNIZER** out);
KETREL_EXPORT bool ReleaseIKetrelRecognizerObject(IKETREL_FACE_RECOGNIZER* object);

// Layout objects: every one of them drives the one layout engine of the process.
KETREL_EXPORT bool CreateIKetrelLayoutObject(IKETREL_LAYOUT** out);
KETREL_EXPORT bool ReleaseIKetrelLayoutObject(IKETREL_LAYOUT* object);
KETREL_EXPORT bool CreateIKetrelLayoutSettingObject(IKETREL_LAYOUT_SETTING** out);
KETREL_EXPORT bool ReleaseIKetrelLayoutSettingObject(IKETREL_LAYOUT_SETTING* object);
// A tracker with its worker thread; release it before the pool it is bound to.
KETREL_EXPORT bool CreateIKetrelTrackerObject(IKETREL_TRACKER** object);
KETREL_EXPORT bool ReleaseIKetrelTrackerObject(IKETREL_TRACKER* object);

// A detector with its worker thread; release it before the pool it is bound to.
KETREL_EXPORT bool CreateIKetrelDetectorObject(IKETREL_DETECTOR** object);
KETREL_EXPORT bool ReleaseIKetrelDetectorObject(IKETREL_DETECTOR* object);

}  // extern "C"
