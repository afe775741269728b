/*
 * Asks for a target, packs the logs and copies the archive there. One error string carries a
 * failure from any step to the report at the end, and an empty string means success.
 */
#include "Controller/LogExporter.h"

#include <QCoreApplication>

#include <string>

#include "Controller/ControlBoard/LogSavePanel.h"
#include "Controller/MessagePresenter.h"
#include "files/AtomicFile.h"

LogExporter::Result LogExporter::exportLogs() {
  const auto chosen = showSavePanel(d_.panel, d_.now());
  if (!chosen) {
    d_.out << "file selection was canceled" << std::endl;
    return Result::cancelled;
  }
  const std::filesystem::path target = chosen->toStdString();
  std::string error;
  // A missing pack function is treated like a pack that returned nothing.
  if (auto archive = d_.zipLogFiles ? d_.zipLogFiles() : std::nullopt) {
    std::string bytes;
    error = ReadWholeFile(*archive, bytes);
    // Writing starts only after the whole archive has been read, so a read error leaves the target
    // untouched.
    if (error.empty()) error = WriteFileAtomically(target, bytes);
  } else {
    error = "the log folder could not be packed";
  }
  if (!error.empty()) {
    d_.out << "file save error:" << error << std::endl;
    d_.messages.showError(QCoreApplication::translate("LogExporter", "The logs were not exported"),
                          QString::fromStdString(target.string() + ": " + error));
  }
  d_.out << "file selected:" << target.string() << std::endl;
  return error.empty() ? Result::saved : Result::failed;
}
