#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Manager/CameraManagerTypes.h"

class CameraManager;
class ConfigManager;

// The camera manager's display modes by raw value, as the board buttons carry them (their tags).
namespace DisplayId {
constexpr int of(Display mode) { return static_cast<int>(mode); }
inline constexpr int compose = of(Display::compose), focus = of(Display::focus), grid = of(Display::grid),
                     presentation = of(Display::presentation), speaker = of(Display::speaker),
                     singleSpeaker = of(Display::singleSpeaker), topDown = of(Display::topDown),
                     twoGroup = of(Display::twoGroup), panorama = of(Display::panorama), bodyFit = of(Display::bodyFit),
                     audioFit = of(Display::audioFit);
inline constexpr int placeholder = -1;  // an empty slot of the compact board

// The manager's current mode as an id.
int current(const CameraManager& camera);
// Sets the manager's mode (its observers apply it); an id the manager does not know is ignored.
void choose(CameraManager& camera, int id);
}  // namespace DisplayId

// The display-mode rules both boards share: which modes are offered, which button stands for
// each, and what a press selects. Plain values, no widgets.
namespace DisplayModeCatalog {

// The settings the mode buttons depend on.
struct Flags {
  bool gridComposeMode = false, groupComposeMode = false, focusMode = false, bodyFitMode = false,
       audioFitMode = false, gridMode = false, presentationMode = false, speakerMode = false,
       singleSpeakerMode = false, isSingleSpeakerMode = false, topdownMode = false, panoramaMode = false;
  bool enableButtonTips = false;
  static Flags from(const ConfigManager& config);
};

struct ModeButtonLook {
  int id = 0;
  std::string selectedImage;
  std::string unselectedImage;
  std::string tipKey;  // empty: no tool tip
  bool operator==(const ModeButtonLook&) const = default;
};

// The offered ids in grid order; both speaker ids when both speaker modes are on; [10] when
// nothing else is offered.
std::vector<int> offeredModes(const Flags& flags, bool shouldAudioFit, bool is360Camera);

// The button of one offered id; 14 and 15 with both speaker modes on give the combined button,
// whose id follows isSingleSpeakerMode. The placeholder has the compose images and no tip.
ModeButtonLook buttonFor(int id, const Flags& flags);
// The combined speaker button showing `id` (14 or 15).
ModeButtonLook combinedSpeakerButton(int id);

// One button per offered id, the two speaker ids of the combined button giving one.
std::vector<ModeButtonLook> buttonsFor(const std::vector<int>& offered, const Flags& flags);

// Side length and row spacing of the side board's grid for `displayModesPerRow`.
struct GridGeometry {
  std::optional<int> spacing;  // none: the rows keep their spacing
  int side = 60;
};
GridGeometry gridGeometry(std::int64_t perRow);
// The row of button `index` in a grid of five rows of `perRow`; none when it is not placed
// (beyond five rows, or a per-row count of zero or less).
std::optional<int> rowFor(std::size_t index, std::int64_t perRow);

// What pressing the button with `tag` selects while the current mode is `current`. `mode` is
// none when nothing is set; `tag` is the combined speaker button's new id when it changes.
struct Press {
  std::optional<int> mode;
  std::optional<int> tag;
  bool operator==(const Press&) const = default;
};
Press pressed(int tag, int current, const Flags& flags);

// The setting's stored default (id - 10) as an id: the stored value when offered, else the
// first offered id; none for an empty list.
std::optional<int> defaultMode(std::int64_t storedDefault, const std::vector<int>& offered);

}  // namespace DisplayModeCatalog
