/*
 * Holds the application's settings and presets, layers them from several JSON files and writes the
 * user's copies back. A table ties fields to a JSON key, a source and a member pointer; loading,
 * saving and listing walk it and choose the conversion by the field's type through visitors. A
 * table value of the wrong type is logged and its field stays. In loadCustomConfig the installed
 * file comes first and the user's copy second, so the user's value wins key by key, while
 * loadPreset takes one whole file. Saving and removing the user's files share saveMutex_.
 */
#include "Manager/ConfigManager.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Manager/AppEnvironment.h"
#include "Manager/LanguageManager.h"
#include "Manager/LogManager.h"
#include "files/AtomicFile.h"

namespace {

using json = nlohmann::json;
using S = ConfigManager::Source;
using CM = ConfigManager;

// The columns are the field's name for log lines, its JSON key (null when it is not read by key),
// the source allowed to set it, whether configDictionary saves it, and the member. Rows marked
// installed and saved are written to the user's copy but not read back from it, since that file is
// applied as shared. One row is enough to load, save and list a new setting of a type the visitors
// already know.
const CM::Field kFields[] = {
    {"isRunningWithRosetta", nullptr, S::none, false, &CM::isRunningWithRosetta},
    {"configFileURL", nullptr, S::none, false, &CM::configFileURL},
    {"presetFileURL", nullptr, S::none, false, &CM::presetFileURL},
    {"isStaging", "isStaging", S::staging, false, &CM::isStaging},
    {"verdor", "verdor", S::bundle, false, &CM::verdor},
    {"showPowerby", "show_powerby", S::bundle, false, &CM::showPowerby},
    {"rectColorR", "rectColorR", S::bundle, false, &CM::rectColorR},
    {"rectColorG", "rectColorG", S::bundle, false, &CM::rectColorG},
    {"rectColorB", "rectColorB", S::bundle, false, &CM::rectColorB},
    {"trackColorR", "trackColorR", S::bundle, false, &CM::trackColorR},
    {"trackColorG", "trackColorG", S::bundle, false, &CM::trackColorG},
    {"trackColorB", "trackColorB", S::bundle, false, &CM::trackColorB},
    {"speakColorR", "speakColorR", S::bundle, false, &CM::speakColorR},
    {"speakColorG", "speakColorG", S::bundle, false, &CM::speakColorG},
    {"speakColorB", "speakColorB", S::bundle, false, &CM::speakColorB},
    {"ignoreColorR", "ignoreColorR", S::bundle, false, &CM::ignoreColorR},
    {"ignoreColorG", "ignoreColorG", S::bundle, false, &CM::ignoreColorG},
    {"ignoreColorB", "ignoreColorB", S::bundle, false, &CM::ignoreColorB},
    {"focusColorR", "focusColorR", S::bundle, false, &CM::focusColorR},
    {"focusColorG", "focusColorG", S::bundle, false, &CM::focusColorG},
    {"focusColorB", "focusColorB", S::bundle, false, &CM::focusColorB},
    {"enableOta", "enable_ota", S::bundle, false, &CM::enableOta},
    {"version", "version", S::installed, false, &CM::version},
    {"doaOffset", "DOA_offset", S::shared, true, &CM::doaOffset},
    {"enableSystemTray", "Enable_system_tray", S::shared, true, &CM::enableSystemTray},
    {"gridComposeMode", "grid_compose_mode", S::installed, true, &CM::gridComposeMode},
    {"groupComposeMode", "group_compose_mode", S::installed, true, &CM::groupComposeMode},
    {"panoramaMode", "panorama_mode", S::installed, true, &CM::panoramaMode},
    {"focusMode", "focus_mode", S::installed, true, &CM::focusMode},
    {"bodyFitMode", "body_fit_mode", S::installed, true, &CM::bodyFitMode},
    {"audioFitMode", "audio_fit_mode", S::installed, true, &CM::audioFitMode},
    {"gridMode", "grid_mode", S::installed, true, &CM::gridMode},
    {"presentationMode", "presentation_mode", S::installed, true, &CM::presentationMode},
    {"speakerMode", "speaker_mode", S::installed, true, &CM::speakerMode},
    {"singleSpeakerMode", "single_speaker_mode", S::installed, true, &CM::singleSpeakerMode},
    {"isSingleSpeakerMode", "is_single_speaker_mode", S::shared, true, &CM::isSingleSpeakerMode},
    {"topdownMode", "topdown_mode", S::installed, true, &CM::topdownMode},
    {"updateLink", nullptr, S::shared, false, &CM::updateLink},  // set from "update_link"
    {"updateLinks", "update_link", S::shared, true, &CM::updateLinks},
    {"stableRoiMin", "stable_roi_min", S::shared, true, &CM::stableRoiMin},
    {"stableRoiMax", "stable_roi_max", S::shared, true, &CM::stableRoiMax},
    {"beamformingLastingMs", "beamforming_lasting_ms", S::shared, true, &CM::beamformingLastingMs},
    {"speakerLastingMs", "speaker_lasting_ms", S::shared, true, &CM::speakerLastingMs},
    {"minRectRatio", "min_rect_ratio", S::shared, true, &CM::minRectRatio},
    {"autoFitRectWidthPixels", "auto_fit_rect_width_pixels", S::shared, true, &CM::autoFitRectWidthPixels},
    {"beamformingTolerance", "beamforming_tolerance", S::shared, true, &CM::beamformingTolerance},
    {"detectOverlapRatio", "detect_overlap_ratio", S::shared, true, &CM::detectOverlapRatio},
    {"detectInterval", "detect_interval", S::shared, true, &CM::detectInterval},
    {"detectRemoveThreshold", "detect_remove_threshold", S::shared, true, &CM::detectRemoveThreshold},
    {"fov1Value", "fov1_value", S::shared, true, &CM::fov1Value},
    {"fov2Value", "fov2_value", S::shared, true, &CM::fov2Value},
    {"fov3Value", "fov3_value", S::shared, true, &CM::fov3Value},
    {"defaultAutoDetect", "default_auto_detect", S::shared, true, &CM::defaultAutoDetect},
    {"maxStretchRatio", "max_stretch_ratio", S::shared, true, &CM::maxStretchRatio},
    {"cameraNames", "camera_name", S::installed, true, &CM::cameraNames},
    {"cameraProductIds", "camera_pid", S::installed, true, &CM::cameraProductIds},
    {"cameraVendorIds", "camera_vid", S::installed, true, &CM::cameraVendorIds},
    {"defaultDisplayMode", "default_display_mode", S::shared, true, &CM::defaultDisplayMode},
    {"doaPullSource", "doa_pull_source", S::shared, true, &CM::doaPullSource},
    {"defaultSimple", "default_simple_ui", S::shared, true, &CM::defaultSimple},
    {"defaultTrackType", "default_track_type", S::shared, true, &CM::defaultTrackType},
    {"minRectSideLength", "min_rect_side_length", S::shared, true, &CM::minRectSideLength},
    {"enableFlipDoa", "enable_flip_doa", S::shared, true, &CM::enableFlipDoa},
    {"enableStatisticsDoa", "enable_statistics_doa", S::shared, true, &CM::enableStatisticsDoa},
    {"statisticsDoaThreshold", "statistics_doa_threshold", S::shared, true, &CM::statisticsDoaThreshold},
    {"gridModeMaxCount", "grid_mode_max_count", S::shared, true, &CM::gridModeMaxCount},
    {"connectRetryTime", "connect_retry_time", S::shared, true, &CM::connectRetryTime},
    {"enableButtonTips", "enable_button_tips", S::shared, true, &CM::enableButtonTips},
    {"defaultLargeNavigator", "default_large_navigator", S::shared, true, &CM::defaultLargeNavigator},
    {"faceEnlargeRatio", "face_enlarge_ratio", S::shared, true, &CM::faceEnlargeRatio},
    {"detectConfThreshold", "detect_conf_threshold", S::shared, true, &CM::detectConfThreshold},
    {"videoPanWeight", "video_pan_weight", S::shared, true, &CM::videoPanWeight},
    {"transitionFrameCount", "transition_frame_count", S::shared, true, &CM::transitionFrameCount},
    {"displayModesPerRow", "display_modes_per_row", S::shared, true, &CM::displayModesPerRow},
    {"disableAutoFlicker", "disable_auto_flicker", S::shared, true, &CM::disableAutoFlicker},
    {"gridModeRoiMerge", "grid_mode_roi_merge", S::shared, true, &CM::gridModeRoiMerge},
    {"presentationModePresenterSizeLevel", "presentation_mode_presenter_size_level", S::shared, true,
     &CM::presentationModePresenterSizeLevel},
    {"enableNewDetectLayout", "enable_new_detect_layout", S::shared, true, &CM::enableNewDetectLayout},
    {"maxDetectRectSideLength", "max_detect_rect_side_length", S::shared, true, &CM::maxDetectRectSideLength},
    {"alwaysDoTransitionInSpeakerMode", "always_do_transition_in_speaker_mode", S::shared, true,
     &CM::alwaysDoTransitionInSpeakerMode},
    {"minSrcHeightScale", "min_src_height_scale", S::shared, true, &CM::minSrcHeightScale},
    {"gridComposeModeMaxCount", "grid_compose_mode_max_count", S::shared, true, &CM::gridComposeModeMaxCount},
    {"enableTutorial", "enable_tutorial", S::shared, true, &CM::enableTutorial},
    {"tutorialUI", "tutorialUI", S::bundle, false, &CM::tutorialUI},
    {"presets", nullptr, S::presets, false, &CM::presets},
    {"manualFocusRect", "manual_focus_rect", S::shared, true, &CM::manualFocusRect},
    {"presentRect", "present_rect", S::shared, true, &CM::presentRect},
    {"customPresetTitle", nullptr, S::presets, false, &CM::customPresetTitle},
    {"startTimestamp", nullptr, S::none, false, &CM::startTimestamp},
    {"bundleName", nullptr, S::none, false, &CM::bundleName},
};

// An integer field takes a number with a whole value that fits 64 bits.
bool ToInteger(const json& value, std::int64_t& out) {
  if (value.is_number_integer()) {
    // The library counts unsigned numbers as integers too; one above INT64_MAX would turn negative
    // in the conversion.
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) return false;
    out = value.get<std::int64_t>();
    return true;
  }
  if (value.is_number_float()) {
    double number = value.get<double>();
    // 3.0 is taken as 3 and 3.5 is refused. `out` is written on success alone, which the callers
    // rely on to keep the earlier value.
    if (!std::isfinite(number) || std::trunc(number) != number) return false;
    // The upper bound is excluded because 2^63 exists as a double but not as a signed 64-bit
    // integer, while -2^63 exists as both.
    if (number < -9223372036854775808.0 || number >= 9223372036854775808.0) return false;
    out = static_cast<std::int64_t>(number);
    return true;
  }
  return false;
}

bool ToStrings(const json& value, std::vector<std::string>& out) {
  if (!value.is_array()) return false;
  // Collected apart, so one item that is not a text leaves `out` unchanged.
  std::vector<std::string> strings;
  for (const auto& item : value) {
    if (!item.is_string()) return false;
    strings.push_back(item.get<std::string>());
  }
  out = std::move(strings);
  return true;
}

// An empty array passes, so an empty list in a file counts as valid and clears what was there.
bool IsArrayOfObjects(const json& value) {
  if (!value.is_array()) return false;
  for (const auto& item : value) {
    if (!item.is_object()) return false;
  }
  return true;
}

// Fractions are saved as their six-decimal text read back as a number, so 0.35 stays 0.35.
json SixDecimals(double value) {
  // JSON has no form for infinity or NaN. The null written instead is refused by the next load,
  // and the field then keeps the value it has.
  if (!std::isfinite(value)) return json(nullptr);
  // The longest result, a sign, 309 digits, the point, six decimals and the terminator, takes 318
  // bytes.
  char text[512];
  std::snprintf(text, sizeof text, "%f", value);
  // snprintf and strtod follow the same locale, so they agree on the decimal point.
  return json(std::strtod(text, nullptr));
}

// Reads and parses one file; answers the reason when it cannot.
std::string ReadJson(const std::filesystem::path& path, json& out) {
  std::string bytes;
  if (std::string failure = ReadWholeFile(path, bytes); !failure.empty()) return failure;
  try {
    // A parse error throws before the assignment, so `out` keeps its former value.
    out = json::parse(bytes);
  } catch (const json::exception& failure) {
    return "\"" + path.string() + "\" is not JSON: " + failure.what();
  }
  return {};
}

bool FileExists(const std::filesystem::path& path) {
  std::error_code error;
  // The error_code form does not throw; a path that cannot be examined, or that names a folder,
  // counts as absent.
  return !path.empty() && std::filesystem::is_regular_file(path, error);
}

// Applies one value to its field; false when the value does not convert (the field stays).
struct Applier {
  CM& config;
  const json& value;

  // std::visit picks the overload by the type of the member pointer, so a new field type needs one
  // here, in Expected and in Writer before the code compiles.
  bool operator()(bool CM::*member) const {
    if (!value.is_boolean()) return false;
    config.*member = value.get<bool>();
    return true;
  }
  bool operator()(std::int64_t CM::*member) const { return ToInteger(value, config.*member); }
  bool operator()(double CM::*member) const {
    // Whole numbers are accepted as well, so a file may say 1 for 1.0.
    if (!value.is_number()) return false;
    config.*member = value.get<double>();
    return true;
  }
  bool operator()(std::string CM::*member) const {
    if (!value.is_string()) return false;
    config.*member = value.get<std::string>();
    return true;
  }
  bool operator()(std::vector<std::string> CM::*member) const { return ToStrings(value, config.*member); }
  bool operator()(std::vector<LinkModel> CM::*member) const {
    // Checked before the list is cleared, so a value of the wrong shape leaves the old links in
    // place. An entry without a text name and link is skipped without failing the rest.
    if (!IsArrayOfObjects(value)) return false;
    auto& links = config.*member;
    links.clear();
    for (const auto& entry : value) {
      auto name = entry.find("name");
      auto link = entry.find("link");
      if (name == entry.end() || !name->is_string() || link == entry.end() || !link->is_string()) continue;
      // updateLink has no key of its own and is set here. The last "default" entry wins; without
      // one it keeps its earlier value.
      if (*name == "default") config.updateLink = link->get<std::string>();
      links.push_back({name->get<std::string>(), link->get<std::string>()});
    }
    return true;
  }
  bool operator()(std::vector<FocusRect> CM::*member) const {
    if (!IsArrayOfObjects(value)) return false;
    auto& rects = config.*member;
    rects.clear();
    for (const auto& entry : value) {
      // Left uninitialised on purpose of the check below: the loop stops at the first missing or
      // non-numeric key, and the array is read only when all four were filled.
      double numbers[4];
      bool complete = true;
      for (int i = 0; i < 4 && complete; ++i) {
        // Indexing the literal gives the key for each slot: x, y, w, h for 0 to 3.
        auto it = entry.find(std::string(1, "xywh"[i]));
        complete = it != entry.end() && it->is_number();
        if (complete) numbers[i] = it->get<double>();
      }
      if (complete) rects.push_back({numbers[0], numbers[1], numbers[2], numbers[3]});
    }
    return true;
  }
  // Rows of this type and of the path type have no key, so applySource skips them; the overloads
  // are there because std::visit must cover the whole variant.
  bool operator()(std::vector<std::shared_ptr<PresetModel>> CM::*) const { return true; }
  bool operator()(std::optional<std::filesystem::path> CM::*) const { return true; }
};

// What a field's key must hold, for the line that refuses a value.
struct Expected {
  const char* operator()(bool CM::*) const { return "true or false"; }
  const char* operator()(std::int64_t CM::*) const { return "a whole number"; }
  const char* operator()(double CM::*) const { return "a number"; }
  const char* operator()(std::string CM::*) const { return "a text"; }
  const char* operator()(std::vector<std::string> CM::*) const { return "a list of texts"; }
  const char* operator()(std::vector<LinkModel> CM::*) const { return "a list of objects"; }
  const char* operator()(std::vector<FocusRect> CM::*) const { return "a list of objects"; }
  const char* operator()(std::vector<std::shared_ptr<PresetModel>> CM::*) const { return "a list of objects"; }
  const char* operator()(std::optional<std::filesystem::path> CM::*) const { return "a path"; }
};

// A value as the refusing line quotes it, cut short when long.
std::string Quoted(const json& value) {
  std::string text = value.dump();
  // 77 bytes and three dots keep the quote at 80.
  if (text.size() > 80) text = text.substr(0, 77) + "...";
  return text;
}

// Turns a field into JSON for saving and for listing. The links and rectangles use the same keys
// that Applier reads, so the two must change together.
struct Writer {
  const CM& config;

  json operator()(bool CM::*member) const { return config.*member; }
  json operator()(std::int64_t CM::*member) const { return config.*member; }
  json operator()(double CM::*member) const { return SixDecimals(config.*member); }
  json operator()(std::string CM::*member) const { return config.*member; }
  json operator()(std::vector<std::string> CM::*member) const { return config.*member; }
  json operator()(std::vector<LinkModel> CM::*member) const {
    json links = json::array();
    for (const auto& link : config.*member) links.push_back({{"name", link.name}, {"link", link.link}});
    return links;
  }
  json operator()(std::vector<FocusRect> CM::*member) const {
    json rects = json::array();
    // Rectangles are written at full precision, without the six-decimal rounding that plain
    // fractions get.
    for (const auto& rect : config.*member) rects.push_back({{"x", rect.x}, {"y", rect.y}, {"w", rect.w}, {"h", rect.h}});
    return rects;
  }
  // Serves propertyLines, as the presets row is not marked saved. Unlike presetArray it includes
  // the display name and the unrounded ev.
  json operator()(std::vector<std::shared_ptr<PresetModel>> CM::*member) const {
    json presets = json::array();
    for (const auto& preset : config.*member) {
      if (!preset) continue;
      presets.push_back({{"name", preset->name}, {"displayName", preset->displayName}, {"ev_value", preset->ev},
                         {"flickr_level", preset->flickr}, {"lighting_value", preset->lighting},
                         {"gamma_value", preset->gamma}, {"nr_value", preset->nr}, {"beauty_ratio", preset->beauty}});
    }
    return presets;
  }
  json operator()(std::optional<std::filesystem::path> CM::*member) const {
    const auto& path = config.*member;
    return path ? json(path->string()) : json(nullptr);
  }
};

}  // namespace

// Works out where the user's files belong but reads none of them; the load methods do that.
ConfigManager::ConfigManager(const AppInfo& app, const PathResolver& paths, LanguageManager& languages,
                             LogManager& log, double startTimestampSeconds)
    : startTimestamp(startTimestampSeconds),
      bundleName(app.bundleName),
      app_(app),
      paths_(paths),
      languages_(languages),
      log_(log) {
  // Without a user folder the bundle name stays empty too, as it always has: the installed
  // files are then not read either.
  ResolvedPath folder = app.executableName.empty() ? ResolvedPath{{}, "no executable name"}
                                                   : paths.UserSettingsDir(app.bundleName);
  // Both file paths stay empty on this way out, so the save methods and removePresetFile return
  // without doing anything.
  if (!folder) {
    bundleName.clear();
    return;
  }
  std::error_code ignored;
  // A failure to create the folder is not reported here, and both paths are set all the same.
  std::filesystem::create_directories(folder.path, ignored);
  presetFileURL = folder.path / "Presets.json";
  configFileURL = folder.path / "Custom config.json";
}

// Built on the first call, and the language makes that initialisation thread-safe. The start
// timestamp is therefore the time of the first call, in seconds since the system clock's epoch.
ConfigManager& ConfigManager::shared() {
  static ConfigManager instance(
      AppEnvironment::shared().app(), AppEnvironment::shared().paths(), LanguageManager::shared(),
      LogManager::shared(),
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count());
  return instance;
}

std::span<const ConfigManager::Field> ConfigManager::fields() { return kFields; }

// An unresolved folder gives an empty path, which FileExists treats as an absent file.
std::filesystem::path ConfigManager::installedCustomConfigPath() const {
  ResolvedPath folder = paths_.InstalledSettingsDir(bundleName);
  return folder ? folder.path / "config" / "Custom config.json" : std::filesystem::path();
}

std::filesystem::path ConfigManager::installedPresetsPath() const {
  ResolvedPath folder = paths_.InstalledSettingsDir(bundleName);
  return folder ? folder.path / "config" / "Presets.json" : std::filesystem::path();
}

std::filesystem::path ConfigManager::stagingSwitchPath() const {
  ResolvedPath file = paths_.StagingSwitchFile();
  return file ? file.path : std::filesystem::path();
}

// Sets the fields whose table row names this source. A key missing from the object leaves its
// field alone, and a key that belongs to another source is passed over without a log line, so one
// file can be applied several times with different sources.
void ConfigManager::applySource(const json& object, Source source, std::string_view origin,
                                const std::source_location& where) {
  for (const auto& field : kFields) {
    if (field.source != source || field.key == nullptr) continue;
    auto it = object.find(field.key);
    if (it == object.end()) continue;
    if (std::visit(Applier{*this, *it}, field.member)) continue;
    // A text "a" under fov1_value gives: Key "fov1_value" refused, then the file if one is known,
    // then: "a" is not a whole number; fov1Value stays.
    std::string line = std::string("Key \"") + field.key + "\" refused";
    if (!origin.empty()) line += " in \"" + std::string(origin) + "\"";
    line += ": " + Quoted(*it) + " is not " + std::visit(Expected{}, field.member) + "; " + field.name + " stays";
    log_.error(line, where);
  }
}

// Logs a single line with the original failure and either the place the bytes were kept or the
// reason they could not be. An empty `failure` means that they were kept.
void ConfigManager::keepDamaged(const std::filesystem::path& path, const std::string& message,
                                const std::source_location& where) {
  std::filesystem::path keptAs;
  const std::string failure = KeepDamagedFile(path, keptAs);
  log_.error(message + (failure.empty() ? "; its bytes are kept in \"" + keptAs.string() + "\"" : "; " + failure), where);
}

void ConfigManager::loadTarrowSetting() {
  std::filesystem::path path = stagingSwitchPath();
  // An absent file goes on as an empty path: the read fails, the error is logged and isStaging
  // keeps its value.
  if (!FileExists(path)) path.clear();
  json object;
  if (std::string failure = ReadJson(path, object); !failure.empty()) {
    log_.error("Load tarrow setting JSON error: " + failure);
    return;
  }
  if (object.is_object()) applySource(object, Source::staging, path.string(), std::source_location::current());
}

void ConfigManager::loadConfig() {
  std::filesystem::path path = app_.Resource("Config", "json");
  // A bundle without this resource is accepted silently, whereas one that cannot be read or parsed
  // is logged.
  if (path.empty()) return;
  json object;
  if (std::string failure = ReadJson(path, object); !failure.empty()) {
    log_.error("ConfigManager load Config error: " + failure);
    return;
  }
  if (object.is_object()) applySource(object, Source::bundle, path.string(), std::source_location::current());
}

// Applies the installed file with both its installed and its shared keys, then the user's copy
// with its shared keys alone. Reversing the order would let the installed values win over the
// user's.
void ConfigManager::loadCustomConfig() {
  const auto here = std::source_location::current();
  std::filesystem::path path = installedCustomConfigPath();
  if (FileExists(path)) {
    log_.info("loadCustomConfig from Studio folder");
    json object;
    if (std::string failure = ReadJson(path, object); !failure.empty()) {
      log_.error("Load custom config JSON error: " + failure);
    } else if (object.is_object()) {
      applySource(object, Source::installed, path.string(), here);
      applyCustomConfig(object, path.string(), here);
    }
  } else {
    path.clear();
  }
  const bool cached = configFileURL && FileExists(*configFileURL);
  if (cached) {
    path = *configFileURL;
    log_.info("loadCustomConfig from cache folder");
  }
  // Without a user's copy, path is still the installed file, whose shared keys are applied again
  // with the same result, or it is empty, and then the read fails and is logged.
  json object;
  std::string failure = ReadJson(path, object);
  // A user's copy that parses but is no object counts as damaged too, so it is kept aside like one
  // with broken JSON.
  if (failure.empty() && cached && !object.is_object()) failure = "\"" + path.string() + "\" holds no settings object";
  if (!failure.empty()) {
    // The user's own copy is kept, or the next save would write the installed values over it.
    if (cached) {
      keepDamaged(path, "Load custom config JSON error: " + failure, here);
    } else {
      log_.error("Load custom config JSON error: " + failure);
    }
    // If no installed file was applied either, this return also skips the default rectangles;
    // CameraManager::loadConfig copes with the empty lists itself.
    return;
  }
  if (object.is_object()) applyCustomConfig(object, path.string(), here);
}

// For callers with an object and no file: the empty origin leaves the file name out of refusal
// lines, and `where` is the location the log gets.
void ConfigManager::applyCustomConfig(const json& object, std::source_location where) {
  applyCustomConfig(object, {}, where);
}

void ConfigManager::applyCustomConfig(const json& object, std::string_view origin, const std::source_location& where) {
  if (object.is_object()) applySource(object, Source::shared, origin, where);
  // Runs even when the object has no rectangles or an empty list, so both lists hold at least one
  // entry afterwards, and the next save writes it out.
  if (manualFocusRect.empty()) manualFocusRect.push_back(FocusRect::defaultRect());
  if (presentRect.empty()) presentRect.push_back(FocusRect::defaultRect());
}

// Takes the presets from the first usable file and does not merge files. Entries replace the
// current list, and a field that is missing or has the wrong type keeps the default of a new
// PresetModel.
void ConfigManager::loadPreset() {
  const auto here = std::source_location::current();
  // The places in the order they win: the user's copy, else the installed file, else the bundle's.
  struct Place {
    std::filesystem::path path;
    bool usersCopy;
  };
  std::vector<Place> places;
  if (std::filesystem::path bundled = app_.Resource("Presets", "json"); !bundled.empty()) {
    log_.info("loadPreset from Bundle");
    // Inserting at the front makes the place added last win: with all three present, the order is
    // the user's copy, the installed file, the bundle.
    places.insert(places.begin(), {bundled, false});
  }
  if (std::filesystem::path installed = installedPresetsPath(); FileExists(installed)) {
    log_.info("loadPreset from Studio folder");
    places.insert(places.begin(), {installed, false});
  }
  if (presetFileURL && FileExists(*presetFileURL)) {
    log_.info("loadPreset from cache folder");
    places.insert(places.begin(), {*presetFileURL, true});
  }
  if (places.empty()) {
    json ignored;
    // The read of an empty path is made for its failure text, which completes the log line.
    log_.error("Load presets JSON error: " + ReadJson({}, ignored));
    return;
  }

  // A damaged file gives way to the next place; a damaged user's copy is kept aside first.
  json entries;
  for (const Place& place : places) {
    std::string failure = ReadJson(place.path, entries);
    // Leaves `entries` holding the accepted list; an empty list is accepted too and ends with no
    // presets.
    if (failure.empty() && IsArrayOfObjects(entries)) break;
    if (failure.empty()) failure = "\"" + place.path.string() + "\" holds no list of presets";
    entries = nullptr;
    if (place.usersCopy) {
      keepDamaged(place.path, "Load presets JSON error: " + failure, here);
    } else {
      log_.error("Load presets JSON error: " + failure, here);
    }
  }
  // No place was usable, so the presets loaded earlier stay.
  if (!IsArrayOfObjects(entries)) return;

  presets.clear();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const json& entry = entries[i];
    auto preset = std::make_shared<PresetModel>();
    if (auto name = entry.find("name"); name != entry.end() && name->is_string()) {
      preset->name = name->get<std::string>();
      // The display name depends on the position in the file as well as on the name, so skipping
      // or reordering entries can change it.
      preset->displayName = languages_.presetDisplayName(preset->name, static_cast<long long>(i));
    }
    if (auto ev = entry.find("ev_value"); ev != entry.end() && ev->is_number()) preset->ev = ev->get<double>();
    if (auto flicker = entry.find("flickr_level"); flicker != entry.end() && ToInteger(*flicker, preset->flickr)) {
      // Level 0 becomes 1 when disableAutoFlicker is set. The flag comes from the custom
      // configuration, so that must be loaded first for it to count here. An entry without a
      // usable level keeps the model's default and is not changed.
      if (preset->flickr == 0 && disableAutoFlicker) preset->flickr = 1;
    }
    const std::pair<const char*, std::int64_t PresetModel::*> integers[] = {
        {"lighting_value", &PresetModel::lighting},
        {"gamma_value", &PresetModel::gamma},
        {"nr_value", &PresetModel::nr},
        {"beauty_ratio", &PresetModel::beauty},
    };
    for (const auto& [key, member] : integers) {
      // The result is ignored: a value that is not a whole number leaves the default, without the
      // log line that applySource would write.
      if (auto it = entry.find(key); it != entry.end()) ToInteger(*it, (*preset).*member);
    }
    // If several presets carry this name the last one sets the title; if none does, the title
    // keeps its earlier value.
    if (preset->name == "Custom") customPresetTitle = preset->displayName;
    presets.push_back(std::move(preset));
  }
}

// Contains the saved settings whether changed or not. Once written, the user's copy therefore
// overrides the shared keys of the installed file, including ones the user did not touch. The
// library sorts object keys, so the file does not follow the table's order.
json ConfigManager::configDictionary() const {
  json object = json::object();
  for (const auto& field : kFields) {
    if (!field.saved || field.key == nullptr) continue;
    object[field.key] = std::visit(Writer{*this}, field.member);
  }
  return object;
}

json ConfigManager::presetArray() const {
  json entries = json::array();
  for (const auto& preset : presets) {
    if (!preset) continue;
    // The display name is left out because loadPreset derives it again from the name and position.
    entries.push_back({{"name", preset->name},
                       {"ev_value", SixDecimals(preset->ev)},
                       {"flickr_level", preset->flickr},
                       {"lighting_value", preset->lighting},
                       {"gamma_value", preset->gamma},
                       {"nr_value", preset->nr},
                       {"beauty_ratio", preset->beauty}});
  }
  return entries;
}

void ConfigManager::saveConfigFile() {
  if (!configFileURL) return;
  // The lock keeps saves and removal apart but does not cover the fields, which are written
  // without it; they must not change on another thread while configDictionary reads them.
  std::lock_guard lock(saveMutex_);
  std::string failure = WriteFileAtomically(*configFileURL, configDictionary().dump());
  if (!failure.empty()) log_.error("saveToJsonFile " + failure);
}

void ConfigManager::savePresetFile() {
  if (!presetFileURL) return;
  // The same lock as for the settings file, so the two saves also wait for each other. The preset
  // list itself is not covered.
  std::lock_guard lock(saveMutex_);
  std::string failure = WriteFileAtomically(*presetFileURL, presetArray().dump());
  if (!failure.empty()) log_.error("savePresetFile " + failure);
}

// Deletes the file but leaves the presets in memory; the next loadPreset then falls back to the
// installed or the bundled list.
void ConfigManager::removePresetFile() {
  if (!presetFileURL) return;
  std::lock_guard lock(saveMutex_);
  std::error_code error;
  // remove also answers false when there was nothing to delete; `error` is then clear, which is
  // how the two reasons are told apart.
  if (!std::filesystem::remove(*presetFileURL, error)) {
    std::string reason = error ? error.message() : "\"" + presetFileURL->string() + "\" does not exist";
    log_.error("removePresetFile error: " + reason);
  }
}

// Lists the whole table, including rows that are not saved, in table order.
std::vector<std::string> ConfigManager::propertyLines() const {
  std::vector<std::string> lines;
  for (const auto& field : kFields) {
    json value = std::visit(Writer{*this}, field.member);
    // Fractions print as stored, not in their six-decimal saved form.
    if (const auto* member = std::get_if<double CM::*>(&field.member)) value = this->*(*member);
    // Texts are printed bare, without the quotes and escapes of dump(); other values appear as
    // JSON, so a list of names reads ["a","b"] and an unset path reads null.
    lines.push_back(std::string(field.name) + " = " + (value.is_string() ? value.get<std::string>() : value.dump()));
  }
  return lines;
}
