/*
 * Decides which display modes are offered, how their buttons look and what a press on one selects.
 * Flags::from() takes a snapshot of the configuration, and offeredModes() turns it into an ordered
 * list of ids; buttonsFor() makes the buttons from that list, and pressed() and defaultMode()
 * choose an id. These work on plain values, while DisplayId reads and writes the camera's mode.
 * When both speaker flags are set the two speaker modes share one button, so the code that builds
 * buttons and the code that handles presses must test for it in the same way.
 */
#include "Controller/ControlBoard/DisplayModeCatalog.h"

#include <algorithm>

#include "Manager/CameraManager.h"
#include "Manager/ConfigManager.h"

int DisplayId::current(const CameraManager& camera) { return of(camera.displayMode->value()); }

void DisplayId::choose(CameraManager& camera, int id) {
  // An id that matches no mode is ignored and the camera keeps its current one.
  if (const auto mode = DisplayFromRawValue(id)) camera.displayMode->setValue(*mode);
}

namespace DisplayModeCatalog {

Flags Flags::from(const ConfigManager& config) {
  Flags flags;
  flags.gridComposeMode = config.gridComposeMode;
  flags.groupComposeMode = config.groupComposeMode;
  flags.focusMode = config.focusMode;
  flags.bodyFitMode = config.bodyFitMode;
  flags.audioFitMode = config.audioFitMode;
  flags.gridMode = config.gridMode;
  flags.presentationMode = config.presentationMode;
  flags.speakerMode = config.speakerMode;
  flags.singleSpeakerMode = config.singleSpeakerMode;
  flags.isSingleSpeakerMode = config.isSingleSpeakerMode;
  flags.topdownMode = config.topdownMode;
  flags.panoramaMode = config.panoramaMode;
  flags.enableButtonTips = config.enableButtonTips;
  return flags;
}

std::vector<int> offeredModes(const Flags& flags, bool shouldAudioFit, bool is360Camera) {
  using namespace DisplayId;
  std::vector<int> ids;
  // The two compose modes exclude each other, and grid compose wins when both flags are set.
  if (flags.gridComposeMode) {
    ids.push_back(compose);
  } else if (flags.groupComposeMode) {
    ids.push_back(twoGroup);
  }
  if (flags.focusMode) ids.push_back(focus);
  if (flags.bodyFitMode) ids.push_back(bodyFit);
  if (flags.audioFitMode && shouldAudioFit) ids.push_back(audioFit);
  if (flags.gridMode) ids.push_back(grid);
  if (flags.presentationMode) ids.push_back(presentation);
  if (flags.speakerMode) ids.push_back(speaker);
  if (flags.singleSpeakerMode) ids.push_back(singleSpeaker);
  if (flags.topdownMode && is360Camera) ids.push_back(topDown);
  if (flags.panoramaMode) ids.push_back(panorama);
  // The order built above is the order of the buttons, and its first id is the fallback in
  // defaultMode(), so the list is never left empty.
  if (ids.empty()) ids.push_back(compose);
  return ids;
}

namespace {

ModeButtonLook look(int id, const std::string& image, const std::string& tip) {
  return {id, image + "_focus", image + "_normal", tip};
}

}  // namespace

ModeButtonLook combinedSpeakerButton(int id) {
  return look(id, id == DisplayId::singleSpeaker ? "icon_singleview_multiple" : "icon_speakermode_multiple",
              "tips_speaker_mode");
}

ModeButtonLook buttonFor(int id, const Flags& flags) {
  using namespace DisplayId;
  switch (id) {
    case compose: return look(id, "icon_composemode", "tips_grid_compose_mode");
    case twoGroup: return look(id, "icon_composeauto", "tips_group_compose_mode");
    case focus: return look(id, "icon_manualfit", "tips_focus_manual_mode");
    case bodyFit: return look(id, "icon_bodyfit", "tips_focus_body_fit_mode");
    case audioFit: return look(id, "icon_audiofit", "tips_focus_audio_fit_mode");
    case grid: return look(id, "icon_gridmode", "tips_grid_mode");
    case presentation: return look(id, "icon_presentationmode", "tips_presentation_mode");
    case speaker:
    case singleSpeaker:
      if (flags.speakerMode && flags.singleSpeakerMode) {
        // Icon and id follow the isSingleSpeakerMode flag, not the id asked for.
        return combinedSpeakerButton(flags.isSingleSpeakerMode ? singleSpeaker : speaker);
      }
      return look(id, id == speaker ? "icon_speakermode" : "icon_singleview", "tips_speaker_mode");
    case topDown: return look(id, "icon_topdownmode", "tips_topdown_mode");
    case panorama: return look(id, "icon_360mode", "tips_360_mode");
    default: return look(id, "icon_composemode", "");
  }
}

std::vector<ModeButtonLook> buttonsFor(const std::vector<int>& offered, const Flags& flags) {
  std::vector<ModeButtonLook> buttons;
  const bool combined = flags.speakerMode && flags.singleSpeakerMode;
  bool speakerPlaced = false;
  for (int id : offered) {
    const bool isSpeaker = id == DisplayId::speaker || id == DisplayId::singleSpeaker;
    if (combined && isSpeaker) {
      // The first speaker id takes the place and the second is dropped: grid, speaker,
      // singleSpeaker, panorama gives three buttons.
      if (speakerPlaced) continue;
      speakerPlaced = true;
    }
    buttons.push_back(buttonFor(id, flags));
  }
  return buttons;
}

GridGeometry gridGeometry(std::int64_t perRow) {
  switch (perRow) {
    case 4: return {10, 56};
    case 3: return {22, 60};
    case 2: return {15, 105};
    default: return {std::nullopt, 60};
  }
}

std::optional<int> rowFor(std::size_t index, std::int64_t perRow) {
  // The bound comes first: a per-row count of zero must not be divided by.
  if (perRow <= 0) return std::nullopt;
  // Rows count from 0 and stop at 4: with 3 per row, index 7 lands in row 2, while index 15 would
  // be row 5 and gets none.
  const auto row = static_cast<std::int64_t>(index) / perRow;
  if (row >= 5) return std::nullopt;
  return static_cast<int>(row);
}

Press pressed(int tag, int current, const Flags& flags) {
  using namespace DisplayId;
  switch (tag) {
    // A button stands for the mode of its id, so group compose is reachable from its button.
    case compose: return {compose, std::nullopt};
    case twoGroup: return {twoGroup, std::nullopt};
    case focus:
    case grid:
    case presentation:
    case topDown:
    case panorama:
    case bodyFit:
    case audioFit: return {tag, std::nullopt};
    case speaker:
    case singleSpeaker:
      if (flags.speakerMode && flags.singleSpeakerMode) {
        // The shared button switches to the other speaker mode, going by the current mode and not
        // by its tag; coming from another mode such as grid, the tag decides. This is the case
        // that also fills the second value.
        if (current == singleSpeaker) return {speaker, speaker};
        if (current == speaker) return {singleSpeaker, singleSpeaker};
        return {tag, tag};
      }
      // With one speaker flag set, either tag leads to the mode that is enabled.
      if (flags.speakerMode) return {speaker, std::nullopt};
      if (flags.singleSpeakerMode) return {singleSpeaker, std::nullopt};
      return {};
    default: return {compose, std::nullopt};
  }
}

std::optional<int> defaultMode(std::int64_t storedDefault, const std::vector<int>& offered) {
  if (offered.empty()) return std::nullopt;
  // A stored value far outside the ids matches nothing (and must not overflow).
  if (storedDefault < -1000 || storedDefault > 1000) return offered.front();
  // Stored values lie 10 below the ids: 2 looks for id 12, and if that isn't offered the first one
  // is used.
  const std::int64_t wanted = storedDefault + 10;
  if (std::find(offered.begin(), offered.end(), wanted) != offered.end()) return static_cast<int>(wanted);
  return offered.front();
}

}  // namespace DisplayModeCatalog
