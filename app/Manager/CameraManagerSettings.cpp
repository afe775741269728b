/*
 * Carries stored settings and the user's switches into the vision engine, and runs queued camera
 * commands against the USB layer. loadConfig pushes the configuration in one pass; later changes
 * of a switch arrive in the Changed methods, which pass them on to the engine, the user defaults
 * and the menu. Camera commands enter through enqueueUVCEvent, and runUVCEvent carries one out and
 * reports its end through a callback. Callbacks to the USB layer hold the manager weakly, so a
 * late answer does not touch a destroyed one. Values the camera accepts are recorded under
 * stateMutex_.
 */
#include "Manager/CameraManager.h"

#include <algorithm>
#include <chrono>

#include "Manager/EngineSettingConversion.h"
#include "Manager/LogText.h"

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// Settings and switches

void CameraManager::loadConfig() {
  log().debug("");
  auto engine = manager();
  const ConfigManager& c = config();
  // The second argument of each conversion is the setting's key in the JSON files, so a warning
  // can name the entry it is about.
  EngineSettingConversion to([this](const std::string& line) { log().warning(line); });
  engine->SetVoiceAngleOffset(to.toInt32(c.doaOffset, "DOA_offset"));
  engine->SetStableROITolerance(to.toInt32(c.stableRoiMin, "stable_roi_min"), to.toInt32(c.stableRoiMax, "stable_roi_max"));
  engine->SetBeamformingHightlightTime(to.toInt32(c.beamformingLastingMs, "beamforming_lasting_ms"));
  engine->SetSpeakerClearTime(to.toInt32(c.speakerLastingMs, "speaker_lasting_ms"));
  engine->SetMinRectSideLength(to.toInt32(c.minRectSideLength, "min_rect_side_length"));
  engine->SetFocusModeROIExtendPixel(to.toUInt32(c.autoFitRectWidthPixels, "auto_fit_rect_width_pixels"));
  engine->SetAngleTolerance(to.toInt32(c.beamformingTolerance, "beamforming_tolerance"));
  engine->SetDetectResultOverlappingThreshold(to.toFloat(c.detectOverlapRatio, "detect_overlap_ratio"));
  // The new detection layout fixes this threshold at 1, and the configured one is then not read.
  engine->SetDetectRectDirtyThreshold(c.enableNewDetectLayout ? 1 : to.toInt32(c.detectRemoveThreshold, "detect_remove_threshold"));
  engine->SetPIPEnlargeScaleLimit(to.toFloat(c.maxStretchRatio, "max_stretch_ratio"));
  engine->SetMaxGridCount(to.toInt32(c.gridModeMaxCount, "grid_mode_max_count"));
  engine->SetTrackerType(c.defaultTrackType);
  engine->SetFaceEnlargeRatio(c.faceEnlargeRatio);
  engine->SetDetectConfThreshold(to.toFloat(c.detectConfThreshold, "detect_conf_threshold"));
  engine->SetVideoPanWeight(to.toFloat(c.videoPanWeight, "video_pan_weight"));
  engine->SetTransitionFrameCount(to.toInt32(c.transitionFrameCount, "transition_frame_count"));
  engine->EnableROIAutoMerge(c.gridModeRoiMerge);
  engine->SetPIPSmallWindowSize(c.presentationModePresenterSizeLevel);
  engine->SetMinSrcHeightScale(to.toFloat(c.minSrcHeightScale, "min_src_height_scale"));

  isAutoDetect->setValue(c.defaultAutoDetect);
  // The test is on presence, not on the value: a stored false is applied too, and a key with
  // nothing stored leaves the switch as it is.
  if (auto tracking = deps_.userDefaults->Bool("AutoTracking")) isAutoTracking->setValue(*tracking);
  if (auto tracking = deps_.userDefaults->Bool("FaceAutoTracking")) isFaceAutoTracking->setValue(*tracking);

  // setDisplayMode and setAutoDetect send this copy again with their own enable calls, so a
  // changed configuration value reaches them after the next loadConfig.
  detectInterval_ = c.detectInterval;
  engine->enableAutoDetect(isAutoDetect->value(), to.toInt32(detectInterval_, "detect_interval"));

  const CameraFormat format = cameraFormat();
  // Turns the first stored rectangle from fractions into pixels of the current camera format;
  // further entries in the list are not used.
  auto place = [&](const std::vector<FocusRect>& list) {
    // Without a custom configuration the list is empty: the default rectangle stands in.
    const FocusRect fractions = list.empty() ? FocusRect::defaultRect() : list.front();
    return RectFromFractions(fractions, format.width, format.height, focusRectAspectRatio);
  };
  const PixelRect focus = place(c.manualFocusRect);
  engine->SetManualFocusRectInitPlace(focus.x, focus.y, focus.width, focus.height);
  const PixelRect present = place(c.presentRect);
  engine->SetPresentRectInitPlace(present.x, present.y, present.width, present.height);
}

// Passing false switches all three outlines off at the engine without touching the observables, so
// the user's choices come back with the next call that passes true.
void CameraManager::sendOutlineFlags(bool fromObservables) {
  auto engine = manager();
  engine->DrawNormalRect(fromObservables && drawNormalRect->value());
  engine->DrawIgnoreRect(fromObservables && drawIgnoreRect->value());
  engine->DrawTrackingRect(fromObservables && drawTrackingRect->value());
}

// Sends the display id, then a fit mode if the mode has one, then detection and outlines, and
// tells the observers last, when the engine calls are done. bodyFit and audioFit share display id
// 11 with focus; the fit mode (12, 11, or 10 for focus) tells the three apart.
void CameraManager::setDisplayMode(Display mode) {
  log().info("change DisplayMode to: " + std::string(DisplayName(mode)));
  auto engine = manager();
  const int raw = static_cast<int>(mode);
  // Stored relative to compose: compose (10) becomes 0, panorama (18) becomes 8 and bodyFit (90)
  // becomes 80. Add 10 back before handing the number to DisplayFromRawValue.
  config().defaultDisplayMode = raw - 10;
  std::optional<std::int64_t> displayId = raw, fitMode;
  // A local copy: focus turns detection off at the engine while the observable keeps the user's
  // choice, which the next mode change sends again.
  bool autoDetect = isAutoDetect->value();
  bool outlines = true;
  switch (mode) {
    case Display::focus:
      fitMode = 10;
      autoDetect = false;
      outlines = false;
      break;
    // Remembers which of the two speaker modes was chosen last; the other modes leave the flag
    // alone.
    case Display::speaker: config().isSingleSpeakerMode = false; break;
    case Display::singleSpeaker: config().isSingleSpeakerMode = true; break;
    case Display::topDown: outlines = false; break;
    case Display::bodyFit:
      displayId = 11;
      fitMode = 12;
      break;
    case Display::audioFit:
      displayId = 11;
      fitMode = 11;
      break;
    default: break;
  }
  engine->setDisplayMode(*displayId);
  if (fitMode) engine->setFitMode(*fitMode);
  EngineSettingConversion to([this](const std::string& line) { log().warning(line); });
  engine->enableAutoDetect(autoDetect, to.toInt32(detectInterval_, "detect_interval"));
  sendOutlineFlags(outlines);
  callDisplayModeObservers();
}

// Tracking is sent as on only while detection is on as well. Turning detection off stops tracking
// but leaves isAutoTracking true, so turning detection back on resumes it.
void CameraManager::isAutoDetectChanged(bool value) {
  setAutoDetect(value);
  setAutoTracking(value && isAutoTracking->value());
}

void CameraManager::setAutoDetect(bool value) {
  log().info(std::string("change isAutoDetect to: ") + BoolText(value));
  // The settings belong to the main thread, which may be saving them while a first connection
  // runs this on the search's queue.
  std::weak_ptr<CameraManager> self = weak();
  // The write may happen after this method has returned, so do not read the setting back right
  // away; the engine call below is made at once.
  deps_.mainQueue->Post([self, value] {
    if (auto manager = self.lock()) manager->config().defaultAutoDetect = value;
  });
  EngineSettingConversion to([this](const std::string& line) { log().warning(line); });
  manager()->enableAutoDetect(value, to.toInt32(detectInterval_, "detect_interval"));
  if (deps_.menu) {
    // Copying the pointer keeps `this` out of the posted task, which may outlive the manager; the
    // menu itself must still exist when the task runs.
    CameraMenu* menu = deps_.menu;
    deps_.mainQueue->Post([menu, value] { menu->setAutoDetectOn(value); });
  }
}

// The user's choice is stored as given, but the engine gets it combined with isAutoDetect: with
// detection off, true is saved and tracking is still sent as off.
void CameraManager::isAutoTrackingChanged(bool value) {
  deps_.userDefaults->SetBool("AutoTracking", value);
  setAutoTracking(value && isAutoDetect->value());
}

void CameraManager::setAutoTracking(bool value) {
  log().info(std::string("change isAutoTracking to: ") + BoolText(value));
  if (value) {
    manager()->EnableAutoDetectTracking();
  } else {
    manager()->DisableAutoDetectTracking();
  }
}

void CameraManager::isFaceAutoDetectChanged(bool value) {
  if (config().enableNewDetectLayout) setFaceAutoDetect(value);
}

// True asks the engine for one detection; false has nothing to send.
void CameraManager::setFaceAutoDetect(bool value) {
  log().info(std::string("change isFaceAutoDetect to: ") + BoolText(value));
  if (value) manager()->detectOnce();
}

// Without the new layout the method returns before saving, so the stored preference is not
// overwritten.
void CameraManager::isFaceAutoTrackingChanged(bool value) {
  if (!config().enableNewDetectLayout) return;
  deps_.userDefaults->SetBool("FaceAutoTracking", value);
  setFaceAutoTracking(value);
}

// One switch drives detection and tracking together. Both menu changes go in one posted task, and
// the detect-once item is enabled exactly when tracking is off.
void CameraManager::setFaceAutoTracking(bool value) {
  log().info(std::string("change isFaceAutoTracking to: ") + BoolText(value));
  if (deps_.menu) {
    CameraMenu* menu = deps_.menu;
    deps_.mainQueue->Post([menu, value] {
      menu->setDetectOnceEnabled(!value);
      menu->setAutoTrackOn(value);
    });
  }
  // With detection set first, isAutoTrackingChanged finds isAutoDetect at its new value when it
  // combines the two.
  isAutoDetect->setValue(value);
  isAutoTracking->setValue(value);
}

// Saves the mode's number, not the field of view itself, so changed fov values in the
// configuration apply to the saved mode. A mode other than top and down uses fov2Value.
void CameraManager::verticalFovChanged(VerticalFovMode mode) {
  deps_.userDefaults->SetValue("VerticalFov", static_cast<int>(mode));
  std::int64_t value = config().fov2Value;
  if (mode == VerticalFovMode::top) value = config().fov1Value;
  if (mode == VerticalFovMode::down) value = config().fov3Value;
  // The queue carries floats and runUVCEvent casts back to int; whole values up to 16777216
  // survive this exactly.
  enqueueUVCEvent(UVCMode::fov, static_cast<float>(value));
}

// The loop walks the dictionary itself, not a copy, so a handler must not remove its own entry
// while it runs.
void CameraManager::callDisplayModeObservers() {
  for (const auto& [name, handler] : didSetDisplayModeDic_) {
    if (handler) handler();
  }
}

// ---------------------------------------------------------------------------------------------
// Camera control commands

void CameraManager::enqueueUVCEvent(UVCMode mode, float value) { uvcQueue_.enqueueUVCEvent(mode, value); }

void CameraManager::checkUVCQueue() { uvcQueue_.checkUVCQueue(); }

// Starts one command and returns without waiting. The cases that call the USB layer leave done()
// to its answer, so a new case must call done() on success and failure alike, or the queue is not
// told that the command has ended.
void CameraManager::runUVCEvent(const UVCEvent& event, std::function<void()> finish) {
  std::weak_ptr<CameraManager> self = weak();
  // An answer may come after the manager, and the command queue it finishes, are gone.
  auto done = [self, finish = std::move(finish)] {
    // The strong reference lasts for the whole call, so the manager cannot be destroyed while
    // finish runs.
    if (auto alive = self.lock()) finish();
  };
  USBManager& usb = *deps_.usb;
  // Shared path of the five image controls, with the USB setter passed as a member pointer. The
  // value is recorded only when the camera answers ok, so a refused one leaves the record as it
  // was.
  auto imageControl = [&](const char* name, auto set) {
    log().info(std::string("[UVC] ") + name + ":" + DoubleText(event.value));
    // Copied because `event` is a reference and may be gone when the answer comes.
    const UVCMode mode = event.mode;
    const float value = event.value;
    const std::string label = Lower(name);
    (usb.*set)(value, [self, mode, value, label, done](bool ok) {
      auto manager = self.lock();
      if (manager) {
        if (ok) {
          manager->log().info("[UVC] Set " + label + " success");
          manager->storeControl(mode, value);
        } else {
          manager->log().info("[UVC] Set " + label + " fail");
        }
      }
      done();
    });
  };
  switch (event.mode) {
    // check_doa decides through onCheckDoa which source is in use, while doa just passes the angle
    // on.
    case UVCMode::check_doa:
      usb.getDoaFormat([self, done](DoaFormat answer) {
        if (auto manager = self.lock()) manager->onCheckDoa(answer);
        done();
      });
      return;
    case UVCMode::doa:
      usb.getDoaFormat([self, done](DoaFormat answer) {
        if (auto manager = self.lock()) manager->handleDoaAngle(answer.angle, answer.valid);
        done();
      });
      return;
    case UVCMode::brightness: {
      // The range is read for the printed line; the value sent does not depend on it.
      const ControlRange range = usb.brightness();
      std::printf("max:%d min:%d cur:%d\n", range.max, range.min, range.cur);
      imageControl("Brightness", &USBManager::setBrightness);
      return;
    }
    case UVCMode::contrast: imageControl("Contrast", &USBManager::setContrast); return;
    case UVCMode::saturation: imageControl("Saturation", &USBManager::setSaturation); return;
    case UVCMode::sharpness: imageControl("Sharpness", &USBManager::setSharpness); return;
    case UVCMode::gamma: imageControl("Gamma", &USBManager::setGamma); return;
    case UVCMode::flicker: {
      log().info("[UVC] Flicker:" + DoubleText(event.value));
      const float value = event.value;
      // The cast truncates just as FlickerModeFrom does when the value is stored, so 1.0 is sent
      // as 1 and recorded as fifty.
      usb.setFlicker(static_cast<int>(value), [self, value, done](bool ok) {
        if (auto manager = self.lock()) {
          if (ok) {
            manager->log().info("[UVC] Set flicker success");
            manager->storeControl(UVCMode::flicker, value);
          } else {
            manager->log().info("[UVC] Set flicker fail");
          }
        }
        done();
      });
      return;
    }
    case UVCMode::fov: {
      log().info("[UVC] Vertical Fov:" + DoubleText(event.value));
      usb.setVerticalFov(static_cast<int>(event.value), [self, done](bool ok) {
        // No control record holds the field of view, so the result is just logged. done() comes
        // first, so lines of a following command may precede this one.
        done();
        if (auto manager = self.lock()) {
          manager->log().info(ok ? "[UVC] Set vertical Fov success" : "[UVC] Set vertical Fov fail");
        }
      });
      return;
    }
    case UVCMode::none: break;
  }
  // Reached when no case has started a USB call, as for none; the queue still has to learn that
  // the command is over.
  done();
}

// Changes the value alone; enable, min and max keep what they held. Modes without a record here,
// such as fov, are ignored.
void CameraManager::storeControl(UVCMode mode, float value) {
  std::lock_guard lock(stateMutex_);
  switch (mode) {
    case UVCMode::brightness: brightness_.value = value; break;
    case UVCMode::contrast: contrast_.value = value; break;
    case UVCMode::saturation: saturation_.value = value; break;
    case UVCMode::sharpness: sharpness_.value = value; break;
    case UVCMode::gamma: gamma_.value = value; break;
    case UVCMode::flicker: flicker_.value = FlickerModeFrom(value); break;
    default: break;
  }
}

// A working respeaker wins over whatever the camera answered. Otherwise type 1 means that there is
// no device, and any other type selects the UART, whose answer already carries an angle that is
// used at once.
void CameraManager::onCheckDoa(DoaFormat answer) {
  if (deps_.respeaker != nullptr && deps_.respeaker->checkRespeaker()) {
    log().info("[DOA] Use respeaker");
    setSpeakerConnected(true, false);
  } else if (answer.type == 1) {
    log().info("[DOA] No DOA Devicer");
    setSpeakerConnected(false, false);
  } else {
    log().info("[DOA] Use UART");
    handleDoaAngle(answer.angle, answer.valid);
    setSpeakerConnected(true, true);
  }
}
