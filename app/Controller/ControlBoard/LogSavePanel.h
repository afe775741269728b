#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class SavePanel;

// The suggested name of the log export: "TarrowinLog_yyyy_MM_dd_HH_mm.zip" at `now`.
QString suggestedLogArchiveName(const QDateTime& now);

// Prepares `panel` for the log export (title "Select save path", folders may be made, the
// suggested name, zip files only), runs it, and answers the chosen file; nothing when the user
// cancels or the panel has no file.
std::optional<QString> showSavePanel(SavePanel& panel, const QDateTime& now = QDateTime::currentDateTime());
