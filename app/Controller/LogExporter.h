#pragma once

#include <QDateTime>

#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>

class MessagePresenter;
class SavePanel;

// Exports the zipped log folder to a file the user picks. The save panel has already confirmed
// replacing an existing file, so the archive replaces it through a temporary file beside it and a
// rename: the chosen file is either the old one or the whole archive. Every failure is shown to
// the user and written to `out`; nothing is reported as done that was not. Main thread (the
// panel is modal).
class LogExporter {
 public:
  enum class Result { cancelled, saved, failed };

  struct Dependencies {
    SavePanel& panel;
    std::function<std::optional<std::filesystem::path>()> zipLogFiles;
    MessagePresenter& messages;
    std::ostream& out;
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
  };

  explicit LogExporter(Dependencies dependencies) : d_(std::move(dependencies)) {}

  Result exportLogs();

 private:
  Dependencies d_;
};
