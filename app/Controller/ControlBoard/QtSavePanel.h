#pragma once

#include "Controller/ControlBoard/SavePanel.h"

class QWidget;

// The save panel on a Qt file dialog, modal to `parent` (or to the application).
class QtSavePanel final : public SavePanel {
 public:
  explicit QtSavePanel(QWidget* parent = nullptr) : parent_(parent) {}

  Response runModal() override;
  std::optional<QString> url() const override { return url_; }

 private:
  QWidget* parent_;
  std::optional<QString> url_;
};
