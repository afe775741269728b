#pragma once

#include <nlohmann/json.hpp>

#include "Manager/ConfigManager.h"
#include "Manager/LanguageManager.h"
#include "ServicesFixture.h"

// ServicesFixture plus the settings: bundle/ holds the bundled files, sys/Corvalle/config the
// installed ones, config/Corvalle/json the user's copies.
class SettingsFixture : public ServicesFixture {
 protected:
  ConfigManager& Config() {
    if (!config) {
      languages = std::make_unique<LanguageManager>(app, paths, system, Log());
      config = std::make_unique<ConfigManager>(app, paths, *languages, Log(), 1767182400.5);
    }
    return *config;
  }
  // A second manager over the same folders, as a later start would make.
  std::unique_ptr<ConfigManager> Fresh() {
    return std::make_unique<ConfigManager>(app, paths, *languages, Log(), 0);
  }

  void Bundle(const std::string& name, const std::string& text) { folder.Write("bundle/" + name, text); }
  void Installed(const std::string& name, const std::string& text) { folder.Write("sys/Corvalle/config/" + name, text); }
  void Cached(const std::string& name, const std::string& text) { folder.Write("config/Corvalle/json/" + name, text); }
  std::filesystem::path CachedPath(const std::string& name) const {
    return folder.path() / "config/Corvalle/json" / name;
  }

  // Messages of the lines that reached the system log, without the source position; the line
  // every language lookup writes while no installed-table folder exists is left out.
  std::vector<std::string> Messages(SystemLogSink::Priority priority) const {
    std::vector<std::string> messages;
    for (const auto& [level, line] : systemLog.Lines()) {
      if (level != priority || line.find("Error while enumerating files ") != std::string::npos) continue;
      auto at = line.find("): ");
      messages.push_back(at == std::string::npos ? line : line.substr(at + 3));
    }
    return messages;
  }
  std::vector<std::string> Errors() const { return Messages(SystemLogSink::Priority::kError); }
  std::vector<std::string> Infos() const { return Messages(SystemLogSink::Priority::kInfo); }

  std::unique_ptr<LanguageManager> languages;
  std::unique_ptr<ConfigManager> config;
};
