#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "appinfo/AppInfo.h"
#include "paths/PathResolver.h"

class LanguageManager;
class LogManager;

// One effect preset; entries are shared, so a reader that changes one changes the stored preset.
struct PresetModel {
  std::string name;         // "name"
  std::string displayName;  // from the language table, by the entry's position
  double ev = 0;            // "ev_value"
  std::int64_t flickr = 0;  // "flickr_level": auto 0, 50 Hz 1, 60 Hz 2
  std::int64_t lighting = 0, gamma = 0, nr = 0, beauty = 0;  // "lighting_value", "gamma_value", ...
};

struct LinkModel {
  std::string name, link;
  bool operator==(const LinkModel&) const = default;
};

// A rectangle as fractions of the camera frame.
struct FocusRect {
  double x = 0, y = 0, w = 0, h = 0;
  static FocusRect defaultRect() { return {0.4, 0.2, 0.2, 0.5}; }
  bool operator==(const FocusRect&) const = default;
};

// Every setting of the application, where it comes from and what is saved. The fields are
// plain values read and written directly; fields() describes each (name, JSON key, source, saved)
// in declaration order, and drives loading, saving and the property print.
//
// Files: the bundle's "Config.json" and "Presets.json"; the installed
// <system config>/<bundle>/config/"Custom config.json" and "Presets.json" and the staging switch
// <system config>/Studio/config/TarrowSetting.json (read only); the user's copies
// <user config>/<bundle>/json/"Custom config.json" and "Presets.json" (read and written).
// A key is applied only when its value has the field's exact type; anything else, and every
// failed read, leaves the fields as they were, with an error line (a refused key is named). A
// user's copy that is damaged (not JSON, or not what it should hold) is kept beside it as
// "<name>.damaged" with a line naming it, and the next place serves: the installed file, and for
// the presets then the bundle's (damaged installed or bundled presets are skipped the same way,
// without moving them). Saves replace the file atomically: a failed save leaves the previous file
// whole.
//
// Threads: loading runs on the main thread; saves may come from any thread and are serialised
// among themselves, but fields written on another thread while a save runs are not guarded.
class ConfigManager {
 public:
  enum class Source { none, bundle, installed, shared, staging, presets };
  using Member = std::variant<bool ConfigManager::*, std::int64_t ConfigManager::*, double ConfigManager::*,
                              std::string ConfigManager::*, std::vector<std::string> ConfigManager::*,
                              std::vector<LinkModel> ConfigManager::*, std::vector<FocusRect> ConfigManager::*,
                              std::vector<std::shared_ptr<PresetModel>> ConfigManager::*,
                              std::optional<std::filesystem::path> ConfigManager::*>;
  struct Field {
    const char* name;
    const char* key;  // nullptr when no key sets it
    Source source;
    bool saved;
    Member member;
  };

  ConfigManager(const AppInfo& app, const PathResolver& paths, LanguageManager& languages, LogManager& log,
                double startTimestamp);

  static ConfigManager& shared();
  static std::span<const Field> fields();

  void loadTarrowSetting();
  void loadConfig();
  void loadCustomConfig();
  void loadPreset();
  // The shared keys of one custom-configuration object; then each empty rectangle list gets the
  // default rectangle. Refused keys are logged as coming from `where`.
  void applyCustomConfig(const nlohmann::json& object, std::source_location where = std::source_location::current());
  nlohmann::json configDictionary() const;
  nlohmann::json presetArray() const;
  void saveConfigFile();
  void savePresetFile();
  void removePresetFile();

  // "name = value" for every field, in declaration order.
  std::vector<std::string> propertyLines() const;

  const AppInfo& app() const { return app_; }

  // Where the files are; empty when the place cannot be resolved.
  std::filesystem::path installedCustomConfigPath() const;
  std::filesystem::path installedPresetsPath() const;
  std::filesystem::path stagingSwitchPath() const;

  // The fields, in declaration order.
  bool isRunningWithRosetta = false;
  std::optional<std::filesystem::path> configFileURL;
  std::optional<std::filesystem::path> presetFileURL;
  bool isStaging = false;
  std::string verdor;
  bool showPowerby = true;
  std::int64_t rectColorR = 0, rectColorG = 0, rectColorB = 0;
  std::int64_t trackColorR = 0, trackColorG = 0, trackColorB = 0;
  std::int64_t speakColorR = 0, speakColorG = 0, speakColorB = 0;
  std::int64_t ignoreColorR = 0, ignoreColorG = 0, ignoreColorB = 0;
  std::int64_t focusColorR = 0, focusColorG = 0, focusColorB = 0;
  bool enableOta = true;
  double version = 0;
  std::int64_t doaOffset = 0;
  bool enableSystemTray = false;
  bool gridComposeMode = true;
  bool groupComposeMode = false;
  bool panoramaMode = false;
  bool focusMode = false;
  bool bodyFitMode = false;
  bool audioFitMode = false;
  bool gridMode = false;
  bool presentationMode = false;
  bool speakerMode = false;
  bool singleSpeakerMode = false;
  bool isSingleSpeakerMode = false;
  bool topdownMode = false;
  std::string updateLink;
  std::vector<LinkModel> updateLinks;
  std::int64_t stableRoiMin = 0;
  std::int64_t stableRoiMax = 0;
  std::int64_t beamformingLastingMs = 0;
  std::int64_t speakerLastingMs = 0;
  double minRectRatio = 0;
  std::int64_t autoFitRectWidthPixels = 0;
  std::int64_t beamformingTolerance = 0;
  double detectOverlapRatio = 0;
  std::int64_t detectInterval = 0;
  std::int64_t detectRemoveThreshold = 0;
  std::int64_t fov1Value = 0, fov2Value = 0, fov3Value = 0;
  bool defaultAutoDetect = true;
  double maxStretchRatio = 0;
  std::vector<std::string> cameraNames;
  std::vector<std::string> cameraProductIds;
  std::vector<std::string> cameraVendorIds;
  std::int64_t defaultDisplayMode = 0;
  std::int64_t doaPullSource = 0;
  bool defaultSimple = false;
  std::int64_t defaultTrackType = 0;
  std::int64_t minRectSideLength = 0;
  bool enableFlipDoa = false;
  bool enableStatisticsDoa = false;
  std::int64_t statisticsDoaThreshold = 0;
  std::int64_t gridModeMaxCount = 0;
  std::int64_t connectRetryTime = 0;
  bool enableButtonTips = false;
  bool defaultLargeNavigator = false;
  double faceEnlargeRatio = 0;
  double detectConfThreshold = 0;
  double videoPanWeight = 0;
  std::int64_t transitionFrameCount = 0;
  std::int64_t displayModesPerRow = 0;
  bool disableAutoFlicker = false;
  bool gridModeRoiMerge = false;
  std::int64_t presentationModePresenterSizeLevel = 0;
  bool enableNewDetectLayout = false;
  std::int64_t maxDetectRectSideLength = 0;
  bool alwaysDoTransitionInSpeakerMode = false;
  double minSrcHeightScale = 0;
  std::int64_t gridComposeModeMaxCount = 0;
  bool enableTutorial = true;
  std::vector<std::string> tutorialUI;
  std::vector<std::shared_ptr<PresetModel>> presets;
  std::vector<FocusRect> manualFocusRect;
  std::vector<FocusRect> presentRect;
  std::string customPresetTitle;
  double startTimestamp = 0;
  std::string bundleName;

 private:
  void applySource(const nlohmann::json& object, Source source, std::string_view origin, const std::source_location& where);
  void applyCustomConfig(const nlohmann::json& object, std::string_view origin, const std::source_location& where);
  // Logs a user's copy that does not hold what it should and moves it aside.
  void keepDamaged(const std::filesystem::path& path, const std::string& message, const std::source_location& where);

  const AppInfo& app_;
  const PathResolver& paths_;
  LanguageManager& languages_;
  LogManager& log_;
  std::mutex saveMutex_;
};
