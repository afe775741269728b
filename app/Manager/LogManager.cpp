/*
 * Writes the application's log lines to a dated file, the system log and the console. The
 * constructor finds the folder, deletes old entries, opens the file and writes the header, in that
 * order; without a folder or an open file, write() returns without doing anything. Each level
 * method has compose() build the line once and passes the same text to its outputs. The file and
 * the console have a mutex each, and the time comes from the injected clock.
 */
#include "Manager/LogManager.h"

#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <system_error>

#include "Manager/AppEnvironment.h"
#include "files/ZipFolder.h"

namespace {

// localtime_r fills the caller's struct; plain localtime would share one static buffer between
// threads.
std::tm LocalTime(std::chrono::system_clock::time_point moment) {
  std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  ::localtime_r(&seconds, &local);
  return local;
}

// strftime returns 0 when the text does not fit, which gives an empty string here. The longest
// pattern in use, "%Y_%m_%d %H:%M:%S", needs 19 characters for a four-digit year.
std::string Format(std::chrono::system_clock::time_point moment, const char* pattern) {
  std::tm local = LocalTime(moment);
  char text[64];
  std::size_t length = std::strftime(text, sizeof text, pattern, &local);
  return std::string(text, length);
}

}  // namespace

// Both early returns leave logFolder_ empty and filePointer_ null, the state that write() and
// zipLogFiles() test for. systemLog and console are kept by reference and pointer, so they must
// outlive the logger.
LogManager::LogManager(const AppInfo& app, const PathResolver& paths, const SystemInfo& system,
                       SystemLogSink& systemLog, std::FILE* console, WallClock now)
    : systemLog_(systemLog),
      console_(console),
      now_(std::move(now)),
      archiveName_((app.executableName.empty() ? app.bundleName : app.executableName) + ".zip") {
  if (app.bundleName.empty()) return;
  ResolvedPath folder = paths.LogDir(app.bundleName);
  if (!folder) return;
  logFolder_ = folder.path;
  // The archive goes one level up, so it is never packed into itself and cleanupOldFiles() never
  // meets it.
  archiveFolder_ = logFolder_.parent_path();
  std::error_code ignored;
  // A failure here is not reported by itself; it shows up when fopen fails below.
  std::filesystem::create_directories(logFolder_, ignored);

  cleanupOldFiles();

  logFilePath_ = logFolder_ / (Format(now_(), "%Y_%m_%d") + ".log");
  // "a+" appends, so a second start on the same day adds another header and its lines to the same
  // file.
  filePointer_ = std::fopen(logFilePath_.c_str(), "a+");
  if (filePointer_ != nullptr) {
    writeHeader(app, system);
  } else {
    print("Create file pointer failed");
  }
}

// Only the file is closed; the console stream belongs to the caller.
LogManager::~LogManager() {
  if (filePointer_ != nullptr) std::fclose(filePointer_);
}

// A function-local static is initialised once even when several threads arrive together.
LogManager& LogManager::shared() {
  static LogManager instance(AppEnvironment::shared().app(), AppEnvironment::shared().paths(),
                             AppEnvironment::shared().system(), AppEnvironment::shared().systemLog(), stdout,
                             [] { return std::chrono::system_clock::now(); });
  return instance;
}

void LogManager::cleanupOldFiles() {
  // The folder is listed by its absolute path: changing the process's working folder would move
  // every other relative open in the program. Only a folder named "log" is ever cleaned.
  if (!logFolder_.is_absolute() || logFolder_.filename() != "log") return;
  // 259200 seconds are 72 hours: at noon on the 10th, entries last modified before noon on the 7th
  // go, and one exactly at the threshold stays.
  const auto threshold = now_() - kCleanupAge;
  std::error_code error;
  std::filesystem::directory_iterator it(logFolder_, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    // The modification time stands in for the creation time, which many file systems lack;
    // lstat, so that a link is judged (and removed) as itself.
    struct stat entry {};
    if (::lstat(it->path().c_str(), &entry) != 0) {
      // Storing errno in error brings this failure to the same report as a failed listing or
      // removal.
      error = std::error_code(errno, std::generic_category());
      break;
    }
    auto written = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(entry.st_mtim.tv_sec) + std::chrono::nanoseconds(entry.st_mtim.tv_nsec)));
    if (written < threshold) {
      // remove_all also takes subfolders with their contents. The first failure ends the cleanup,
      // and the remaining entries stay until the next start.
      std::filesystem::remove_all(it->path(), error);
      if (error) break;
    }
  }
  if (error) {
    std::string line = compose("[Error] [", "Cannot cleanup the old files: " + error.message(),
                               std::source_location::current());
    // The log file is not open yet at this point, so the report goes straight to the system log.
    systemLog_.Write(SystemLogSink::Priority::kError, line);
  }
}

void LogManager::writeHeader(const AppInfo& app, const SystemInfo& system) {
  write("********** Log Start: " + timeStamp(now_()));
  write("Linux: " + system.OsVersionText());
  if (!app.shortVersion.empty()) write("Studio version: " + app.shortVersion);
  if (auto collation = system.CollationIdentifier()) write("Current system language: " + *collation);
}

std::string LogManager::timeStamp(std::chrono::system_clock::time_point moment) {
  return Format(moment, "%Y_%m_%d %H:%M:%S");
}

std::string LogManager::compose(std::string_view prefix, std::string_view message,
                                const std::source_location& where) {
  std::string_view file = where.file_name();
  if (auto slash = file.rfind('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  std::string line;
  line.reserve(prefix.size() + file.size() + message.size() + 64);
  line.append(prefix).append(file).append(":").append(std::to_string(where.line())).append("], ");
  line.append(where.function_name()).append(": ").append(message);
  return line;
}

void LogManager::write(std::string_view text) {
  // The lock covers the check, the reopening and the write, so no other thread can use
  // filePointer_ while freopen replaces it.
  std::lock_guard lock(fileMutex_);
  if (filePointer_ == nullptr) return;
  std::error_code error;
  if (!std::filesystem::exists(logFilePath_, error)) {
    // freopen closes the old stream even when it fails, so its result must replace the pointer.
    // After a failure the pointer is null and file logging stays off.
    filePointer_ = std::freopen(logFilePath_.c_str(), "a+", filePointer_);
    if (filePointer_ == nullptr) return;
  }
  writeLine(text, filePointer_);
}

// The caller holds fileMutex_. The line goes out in one fwrite and is flushed, so it does not
// linger in the stdio buffer if the process dies.
void LogManager::writeLine(std::string_view text, std::FILE* stream) {
  std::string line = timeStamp(now_());
  line.append(" ").append(text).append("\n");
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

// A mutex of its own keeps a slow console from holding up threads that write to the file.
void LogManager::print(std::string_view line) {
  if (console_ == nullptr) return;
  std::lock_guard lock(consoleMutex_);
  std::fwrite(line.data(), 1, line.size(), console_);
  std::fputc('\n', console_);
  std::fflush(console_);
}

void LogManager::log(std::string_view message, std::string_view prefix, SystemLogSink::Priority priority,
                     const std::source_location& where) {
  std::string line = compose(prefix, message, where);
  write(line);
  systemLog_.Write(priority, line);
}

void LogManager::debug(std::string_view message, std::source_location where) {
  std::string line = compose("[Debug] [", message, where);
  write(line);
  print(line);
}

void LogManager::info(std::string_view message, std::source_location where) {
  log(message, "[Info] [", SystemLogSink::Priority::kInfo, where);
}

void LogManager::warning(std::string_view message, std::source_location where) {
  log(message, "[Warning] [", SystemLogSink::Priority::kWarning, where);
}

void LogManager::error(std::string_view message, std::source_location where) {
  log(message, "[Error] [", SystemLogSink::Priority::kError, where);
}

void LogManager::verbose(std::string_view message, std::source_location where) {
  print(compose("[verbose] [", message, where));
}

std::optional<std::filesystem::path> LogManager::zipLogFiles() {
  if (logFolder_.empty()) return std::nullopt;
  std::filesystem::path archive = archiveFolder_ / archiveName_;
  // ZipFolder answers a text, and anything but an empty one counts as failure.
  if (!ZipFolder(logFolder_, archive).empty()) {
    write("Something went wrong");
    return std::nullopt;
  }
  return archive;
}
