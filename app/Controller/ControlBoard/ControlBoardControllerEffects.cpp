/*
 * Turns a preset, a slider drag, a typed number or a flicker click into matching widgets and
 * camera or rendering values. Presets and text fields hold values in the control's own units,
 * while thumbs, camera commands and rendering state use fractions; setEV(), setLighting() and
 * setRangedValue() show a value and return its fraction for the caller to apply. Edits by hand
 * keep one order: show the value, select the custom preset, then save, because saveCustomPreset()
 * reads the text fields, flickerMode_ and the selected title. Loading a preset goes the other way
 * and spreads its camera commands over time.
 */
#include "Controller/ControlBoard/ControlBoardController.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "Controller/ControlBoard/BoardImages.h"
#include "Controller/ControlBoard/BreathingLightView.h"
#include "Controller/ControlBoard/CustomBalanceSlider.h"
#include "Controller/ControlBoard/CustomButton.h"
#include "Controller/ControlBoard/CustomSwitch.h"
#include "Controller/ControlBoard/CustomView.h"
#include "Controller/ControlBoard/DisplayModeCatalog.h"
#include "Controller/ControlBoard/EffectValues.h"
#include "Controller/ControlBoard/ImageSequenceLayer.h"
#include "Controller/ControlBoard/ImageView.h"
#include "Controller/ControlBoard/ResourceTable.h"
#include "Controller/ControlBoard/ViewAlpha.h"
#include "MetalManager.h"
#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"
#include "Manager/LanguageManager.h"
#include "Manager/LogManager.h"
#include "ViewModels/ControlBoardViewModel.h"
#include "defaults/UserDefaults.h"

namespace {

// The selection is stored by title rather than by index, so it survives a change in the order of
// the presets.
constexpr const char* kCurrentPreset = "CurrentPreset";

}  // namespace

// ---- Effect panel ----

QString ControlBoardController::selectedPresetTitle() const {
  return pullDownButton->currentIndex() < 0 ? QString() : pullDownButton->currentText();
}

void ControlBoardController::loadPresets() {
  // Refilling the list moves the current index several times. Blocking the signals keeps those
  // steps from reaching connected slots as if the user had picked a preset.
  const QSignalBlocker blocker(pullDownButton);
  pullDownButton->clear();
  for (const auto& preset : services_.config.presets) {
    // A null preset still gets an entry, with an empty title. Indices in the pull-down must equal
    // those in config.presets, because updateEffectConfig() uses one for the other.
    pullDownButton->addItem(preset ? QString::fromStdString(preset->displayName) : QString());
  }
  if (auto current = services_.defaults.String(kCurrentPreset)) {
    const int index = pullDownButton->findText(QString::fromStdString(*current), Qt::MatchExactly);
    // A stored title that no longer exists leaves the selection as refilling the list set it.
    if (index >= 0) pullDownButton->setCurrentIndex(index);
  }
}

// Applies the selected preset in steps: noise reduction and lighting at once, brightness in a
// block without delay, flicker after 0.15 s and gamma after 0.75 s. Each step for a camera control
// is skipped when that control is disabled, and a value equal to the camera's own is not sent
// again.
void ControlBoardController::updateEffectConfig() {
  services_.log.debug("");
  const int index = pullDownButton->currentIndex();
  // The index may be -1 with nothing selected, may lie beyond the list, or may point to a null
  // entry; in these cases no values are applied.
  if (index >= 0 && static_cast<std::size_t>(index) < services_.config.presets.size() &&
      services_.config.presets[static_cast<std::size_t>(index)]) {
    const std::shared_ptr<PresetModel> preset = services_.config.presets[static_cast<std::size_t>(index)];
    QPointer<ControlBoardController> self(this);
    CameraManager& camera = services_.camera;
    if (camera.brightness().enable) {
      // The block shares ownership of the preset, so it stays valid if the configuration replaces
      // its list before the block runs. The camera state is read again inside for the same reason:
      // it may have changed since the block was queued.
      queueBlock(std::chrono::microseconds{0}, [self, preset] {
        if (!self) return;
        const float fraction = self->setEV(static_cast<float>(preset->ev));
        const auto brightness = self->services_.camera.brightness();
        if (brightness.enable && fraction != brightness.value) {
          self->services_.camera.enqueueUVCEvent(UVCMode::brightness, fraction);
        }
      });
    }
    // Raw values 0 to 2 are accepted; a stored 7, for example, selects automatic. This updates the
    // buttons and flickerMode_ at once, while the command to the camera waits for the block below.
    setFlickerMode(preset->flickr >= 0 && preset->flickr <= 2 ? static_cast<FlickerMode>(preset->flickr)
                                                               : FlickerMode::automatic);
    queueBlock(kFlickerBlockDelay, [self] {
      if (!self) return;
      const auto flicker = self->services_.camera.flicker();
      // Read when the block runs, not when it is queued, so a flicker button clicked within the
      // 0.15 s is respected instead of being overwritten by the preset's mode.
      const FlickerMode mode = self->flickerMode_;
      if (flicker.enable && mode != flicker.value) {
        self->services_.camera.enqueueUVCEvent(UVCMode::flicker, static_cast<float>(mode));
      }
    });
    if (const auto nr = camera.nr(); nr.enable) {
      const float fraction = setRangedValue(nr, nrSlider, nrTextField, static_cast<float>(preset->nr));
      // The comparison uses the copy of the control taken before the change. The fraction goes
      // both to the camera manager's stored value and to the rendering strength, which are
      // separate states.
      if (fraction != nr.value) {
        camera.setNrValue(fraction);
        applyDenoise(fraction);
      }
    }
    // Lighting is applied by rendering and not by the camera, so it needs neither an enable check
    // nor a queued command.
    services_.metal.brightness = setLighting(static_cast<float>(preset->lighting));
    if (camera.gamma().enable) {
      queueBlock(kGammaBlockDelay, [self, preset] {
        if (!self) return;
        const float fraction = self->setRangedValue(self->services_.camera.gamma(), self->gammaSlider,
                                                    self->gammaTextField, static_cast<float>(preset->gamma));
        const auto gamma = self->services_.camera.gamma();
        if (gamma.enable && fraction != gamma.value) {
          self->services_.camera.enqueueUVCEvent(UVCMode::gamma, fraction);
        }
      });
    }
  }
  // Also reached for a null entry: the camera controls are shown for the custom preset's title and
  // hidden for other titles. With nothing selected their visibility stays as it was.
  if (index >= 0) {
    setVisibleAndUpdate(cameraEffectStackView,
                        selectedPresetTitle() == QString::fromStdString(services_.config.customPresetTitle));
  }
}

void ControlBoardController::applyDenoise(float fraction) {
  // One scale on every path: the effects pass takes the strength as 0 to 1.
  services_.metal.denoise = std::clamp(fraction, 0.0f, 1.0f);
}

// Maps the fraction onto the track width and adds half the thumb size. With a track of 200 and a
// thumb height of 20, a fraction of 0.5 gives 100 + 10 = 110. Without a background view the track
// counts as 0 wide.
void ControlBoardController::placeThumb(CustomBalanceSlider* slider, float fraction) {
  const double trackWidth = slider->backgroundView != nullptr ? slider->backgroundView->width() : 0;
  slider->moveThumb(trackWidth * fraction + slider->thumbSize.height() / 2);
}

// Takes a value in the units shown to the user, not a fraction, and updates just the thumb and the
// text. Sending the returned fraction to the camera is left to the caller, so a drag can call this
// repeatedly without queuing commands.
float ControlBoardController::setEV(float value) {
  const auto brightness = services_.camera.brightness();
  const auto shown = EffectValues::ev(value, brightness.min, brightness.max);
  placeThumb(evSlider, shown.fraction);
  evTextField->setText(QString::fromStdString(EffectValues::evText(shown.value)));
  return shown.fraction;
}

float ControlBoardController::setLighting(float value) {
  const auto shown = EffectValues::lighting(value);
  placeThumb(lightingSlider, shown.fraction);
  lightingTextField->setText(QString::fromStdString(EffectValues::wholeText(shown.value)));
  return shown.fraction;
}

// Shared by noise reduction and gamma, which differ in their range and widgets. The caller passes
// the control, so the range used is the one it read.
float ControlBoardController::setRangedValue(const RangedControl& control, CustomBalanceSlider* slider,
                                             QLineEdit* textField, float value) {
  const auto shown = EffectValues::ranged(value, control.min, control.max);
  placeThumb(slider, shown.fraction);
  textField->setText(QString::fromStdString(EffectValues::wholeText(shown.value)));
  return shown.fraction;
}

void ControlBoardController::setFlickerMode(FlickerMode mode) {
  flickerMode_ = mode;
  for (CustomButton* button : {flickerAutoButton, flicker50Button, flicker60Button}) {
    // The flicker buttons carry the raw mode value plus 10 as their tag: mode 2 marks the button
    // tagged 12 and unmarks the other two. onClickFlickerEvent() subtracts the same 10, so both
    // places must change together.
    mark(button, tagOf(button) == static_cast<int>(mode) + 10);
  }
}

void ControlBoardController::selectCustomPreset() {
  const QString custom = QString::fromStdString(services_.config.customPresetTitle);
  if (pullDownButton->currentIndex() >= 0 && pullDownButton->currentText() == custom) return;
  const int index = pullDownButton->findText(custom, Qt::MatchExactly);
  if (index < 0) return;
  // The index changes because the user edited a value. With signals blocked, connected slots do
  // not see this as picking a preset, which could load stored values over the edit.
  const QSignalBlocker blocker(pullDownButton);
  pullDownButton->setCurrentIndex(index);
}

// Each slider gets two handlers. The first follows the drag: it converts the fraction to units,
// updates thumb and text, and selects the custom preset. The second runs on completion, applies
// the fraction and saves. The saved numbers come from the text fields, so the drag handler must
// have filled them before.
void ControlBoardController::installSliderHandlers() {
  QPointer<ControlBoardController> self(this);
  evSlider->sliderHandler = [self](float f) {
    if (!self) return;
    // The range is read from the camera on each call and not captured, so the conversion uses the
    // limits in force at that moment.
    const auto b = self->services_.camera.brightness();
    self->setEV(EffectValues::valueAt(f, b.min, b.max));
    self->selectCustomPreset();
  };
  evSlider->sliderCompletedHandler = [self](float f) {
    if (!self) return;
    const auto b = self->services_.camera.brightness();
    if (b.enable && f != b.value) self->services_.camera.enqueueUVCEvent(UVCMode::brightness, f);
    self->saveCustomPreset();
  };
  lightingSlider->sliderHandler = [self](float f) {
    if (!self) return;
    // Lighting has a fixed scale of 0 to 100 instead of a camera range: a fraction of 0.5 becomes
    // 50.
    self->setLighting(EffectValues::roundUpToHundredths(100.0 * f));
    self->selectCustomPreset();
  };
  lightingSlider->sliderCompletedHandler = [self](float f) {
    if (!self) return;
    self->services_.metal.brightness = f;
    self->saveCustomPreset();
  };
  nrSlider->sliderHandler = [self](float f) {
    if (!self) return;
    const auto nr = self->services_.camera.nr();
    self->setRangedValue(nr, self->nrSlider, self->nrTextField, EffectValues::valueAt(f, nr.min, nr.max));
    self->selectCustomPreset();
  };
  nrSlider->sliderCompletedHandler = [self](float f) {
    if (!self) return;
    self->applyDenoise(f);
    self->saveCustomPreset();
  };
  gammaSlider->sliderHandler = [self](float f) {
    if (!self) return;
    const auto gamma = self->services_.camera.gamma();
    self->setRangedValue(gamma, self->gammaSlider, self->gammaTextField,
                         EffectValues::valueAt(f, gamma.min, gamma.max));
    self->selectCustomPreset();
  };
  gammaSlider->sliderCompletedHandler = [self](float f) {
    if (!self) return;
    const auto gamma = self->services_.camera.gamma();
    if (gamma.enable && f != gamma.value) self->services_.camera.enqueueUVCEvent(UVCMode::gamma, f);
    self->saveCustomPreset();
  };
}

void ControlBoardController::onClickFlickerEvent(CustomButton* sender) {
  const int tag = tagOf(sender);
  // Tags 10 to 12 become modes 0 to 2; other tags, including the 0 that tagOf() returns for a null
  // button, select automatic.
  setFlickerMode(tag >= 10 && tag <= 12 ? static_cast<FlickerMode>(tag - 10) : FlickerMode::automatic);
  const auto flicker = services_.camera.flicker();
  if (flicker.enable && flickerMode_ != flicker.value) {
    services_.camera.enqueueUVCEvent(UVCMode::flicker, static_cast<float>(flickerMode_));
  }
  // The order matters: saveCustomPreset() writes values just when the custom preset is the
  // selected one, so it has to be selected first.
  selectCustomPreset();
  saveCustomPreset();
}

void ControlBoardController::saveCustomPreset() {
  const QString title = selectedPresetTitle();
  // With nothing selected the key is removed rather than set to an empty title, which could match
  // the empty entry of a null preset on the next load.
  if (pullDownButton->currentIndex() < 0) {
    services_.defaults.Remove(kCurrentPreset);
  } else {
    services_.defaults.SetString(kCurrentPreset, title.toStdString());
  }
  const std::string custom = services_.config.customPresetTitle;
  // The title is remembered for any selection, but the values below are stored just while the
  // custom preset is selected, so the save ends here for a built-in one.
  if (pullDownButton->currentIndex() < 0 || title.toStdString() != custom) return;

  // The fields are the source of the saved numbers, in display units. For these three, text that
  // cannot be parsed is stored as 0.
  const double ev = EffectValues::parseDecimal(evTextField->text().toStdString()).value_or(0);
  const long long nr = EffectValues::parseWhole(nrTextField->text().toStdString()).value_or(0);
  const long long lighting = EffectValues::parseWhole(lightingTextField->text().toStdString()).value_or(0);
  const auto gamma = EffectValues::parseWhole(gammaTextField->text().toStdString());
  // The user's flicker choice: a command queued just now has not reached the camera's value yet.
  const auto flickr = static_cast<std::int64_t>(flickerMode_);
  for (const auto& preset : services_.config.presets) {
    if (!preset) continue;
    if (gamma) preset->gamma = *gamma;
    if (preset->displayName == custom) {
      preset->ev = ev;
      preset->nr = nr;
      preset->lighting = lighting;
      preset->gamma = gamma.value_or(0);
    }
    preset->flickr = flickr;
  }
}

// Returns false for other commands, for text that is not a number and for an unknown field; in
// these cases nothing is applied or saved. Otherwise it does the work of a slider's drag and
// completion handlers in one go.
bool ControlBoardController::control(QLineEdit* textField, TextCommand command) {
  if (command != TextCommand::insertNewline) return false;
  const auto number = EffectValues::parseDecimal(textField->text().toStdString());
  if (!number) return false;
  const auto value = static_cast<float>(*number);
  CameraManager& camera = services_.camera;
  if (textField == evTextField) {
    // setEV() also rewrites the field from the converted value, so the text saved below is what
    // the board shows, not necessarily what was typed.
    const float fraction = setEV(value);
    const auto b = camera.brightness();
    if (b.enable && fraction != b.value) services_.camera.enqueueUVCEvent(UVCMode::brightness, fraction);
  } else if (textField == lightingTextField) {
    services_.metal.brightness = setLighting(value);
  } else if (textField == nrTextField) {
    applyDenoise(setRangedValue(camera.nr(), nrSlider, nrTextField, value));
  } else if (textField == gammaTextField) {
    const float fraction = setRangedValue(camera.gamma(), gammaSlider, gammaTextField, value);
    const auto g = camera.gamma();
    if (g.enable && fraction != g.value) services_.camera.enqueueUVCEvent(UVCMode::gamma, fraction);
  } else {
    return false;
  }
  selectCustomPreset();
  saveCustomPreset();
  textField->setFocus();
  return true;
}

void ControlBoardController::onClickPresetPullDown() {
  // Runs before the title is stored; the immediate steps of the preset have been applied by then,
  // while the delayed ones are still queued.
  updateEffectConfig();
  if (pullDownButton->currentIndex() < 0) {
    services_.defaults.Remove(kCurrentPreset);
  } else {
    services_.defaults.SetString(kCurrentPreset, selectedPresetTitle().toStdString());
  }
  // The camera's controls just shown below the pull-down: the window brings the board's end
  // into view.
  const bool custom = pullDownButton->currentIndex() >= 0 &&
                      selectedPresetTitle() == QString::fromStdString(services_.config.customPresetTitle);
  if (custom) services_.viewModel.advancedEffect->setValue(true);
}
