#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// A modal "save as" panel: the caller fills the fields, runs it, and reads the chosen file.
class SavePanel {
 public:
  enum class Response { ok, cancel };

  virtual ~SavePanel() = default;

  QString title;
  bool canCreateDirectories = false;
  QString nameFieldStringValue;  // the suggested file name
  QStringList allowedFileTypes;  // extensions without the dot

  virtual Response runModal() = 0;
  // The chosen file after an ok, if the panel has one.
  virtual std::optional<QString> url() const = 0;
};
