#include "Manager/LogManager.h"

#include <string>

#include "log/SyslogSink.h"

LogManager::LogManager(std::shared_ptr<SystemLogSink> sink) : sink_(std::move(sink)) {}

LogManager& LogManager::shared() {
  static LogManager instance(std::make_shared<SyslogSink>("corvalle-updater"));
  return instance;
}

std::string LogManager::composeLine(std::string_view level, std::string_view message, std::string_view function,
                                    const std::source_location& where) {
  std::string_view file = where.file_name();
  if (const auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::string line = "[UVCTest][";
  line += level;
  line += "] [";
  line += file;
  line += ':';
  line += std::to_string(where.line());
  line += "], ";
  line += function.empty() ? std::string_view(where.function_name()) : function;
  line += ": ";
  line += message;
  return line;
}

void LogManager::write(SystemLogSink::Priority priority, std::string_view level, std::string_view message,
                       std::string_view function, const std::source_location& where) const {
  sink_->Write(priority, composeLine(level, message, function, where));
}

void LogManager::info(std::string_view message, std::string_view function, std::source_location where) const {
  write(SystemLogSink::Priority::kInfo, "Info", message, function, where);
}
void LogManager::error(std::string_view message, std::string_view function, std::source_location where) const {
  write(SystemLogSink::Priority::kError, "Error", message, function, where);
}
void LogManager::debug(std::string_view message, std::string_view function, std::source_location where) const {
  write(SystemLogSink::Priority::kInfo, "Debug", message, function, where);
}
void LogManager::system(std::string_view line) const { sink_->Write(SystemLogSink::Priority::kError, line); }
