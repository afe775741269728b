#pragma once

class ConfigManager;
class ControlBoardViewModel;
class LogManager;
class SystemLogSink;
class UserDefaults;

// The start-up check, then every settings file: when the stored "CurrentVersion" differs from
// the program's version, every user default and the cached presets go (the cached custom
// configuration stays); then the staging switch, the bundle configuration, the custom
// configuration, the presets, the control board's settings print, and "Setup ConfigManager
// finished" to the system log.
void setupSettings(ConfigManager& config, UserDefaults& defaults, ControlBoardViewModel& board, LogManager& log,
                   SystemLogSink& systemLog);

// The same on the process's shared instances.
void setupSettings();
