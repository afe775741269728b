/*
 * Copies the caller's panel fields into a fresh QFileDialog for each run and keeps the chosen path
 * for url().
 */
#include "Controller/ControlBoard/QtSavePanel.h"

#include <QFileDialog>

SavePanel::Response QtSavePanel::runModal() {
  // A cancelled run must not leave the file of an earlier one in url().
  url_.reset();
  QFileDialog dialog(parent_, title);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::ReadOnly, !canCreateDirectories);
  QStringList filters;
  for (const QString& type : allowedFileTypes) filters << QStringLiteral("*.") + type;
  if (!filters.isEmpty()) {
    dialog.setNameFilter(filters.join(' '));
    // The first type is added to a typed name without an extension: "logs" becomes "logs.zip" for
    // {"zip"}.
    dialog.setDefaultSuffix(allowedFileTypes.front());
  }
  dialog.selectFile(nameFieldStringValue);
  if (dialog.exec() != QDialog::Accepted) return Response::cancel;
  const QStringList chosen = dialog.selectedFiles();
  if (!chosen.isEmpty() && !chosen.front().isEmpty()) url_ = chosen.front();
  return Response::ok;
}
