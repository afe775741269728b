/*
 * Fills in a save panel for the log export, runs it and passes on the chosen path.
 */
#include "Controller/ControlBoard/LogSavePanel.h"

#include "Controller/ControlBoard/SavePanel.h"

QString suggestedLogArchiveName(const QDateTime& now) {
  // In Qt's format MM is the month and mm the minute; HH counts 24 hours.
  return QStringLiteral("TarrowinLog") + now.toString(QStringLiteral("_yyyy_MM_dd_") + QStringLiteral("HH_mm")) +
         QStringLiteral(".zip");
}

std::optional<QString> showSavePanel(SavePanel& panel, const QDateTime& now) {
  panel.title = QStringLiteral("Select save path");
  panel.canCreateDirectories = true;
  panel.nameFieldStringValue = suggestedLogArchiveName(now);
  panel.allowedFileTypes = {QStringLiteral("zip")};
  if (panel.runModal() != SavePanel::Response::ok) return std::nullopt;
  return panel.url();
}
