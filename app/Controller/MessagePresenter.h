#pragma once

#include <QString>

class QWidget;

// Tells the user that something went wrong. Main thread.
class MessagePresenter {
 public:
  virtual ~MessagePresenter() = default;
  virtual void showError(const QString& title, const QString& detail) = 0;
};

// A warning box, modal to `parent`.
class QtMessagePresenter final : public MessagePresenter {
 public:
  explicit QtMessagePresenter(QWidget* parent = nullptr) : parent_(parent) {}
  void showError(const QString& title, const QString& detail) override;

 private:
  QWidget* parent_;
};
