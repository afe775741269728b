#pragma once

#include <QWidget>

class LanguageManager;
class QBoxLayout;
class QLabel;
class QPushButton;
class UpdateController;

// The update notice's widgets over an UpdateController: texts from the language table, the
// controller's layout applied on every change, clicks handed to the controller. The controller
// must outlive the view.
class UpdateView : public QWidget {
 public:
  // Heights of the notice in the two layouts.
  static constexpr int kAutoModeHeight = 132;
  static constexpr int kManualModeHeight = 128;

  UpdateView(UpdateController& controller, const LanguageManager& languages, QWidget* parent = nullptr);
  ~UpdateView() override;

  QLabel* descLabel = nullptr;
  QWidget* rememberStackView = nullptr;
  QPushButton* rememberButton = nullptr;
  QLabel* rememberLabel = nullptr;
  QPushButton* cancelButton = nullptr;
  QPushButton* updateButton = nullptr;
  QPushButton* okButton = nullptr;
  QPushButton* goDownloadPageButton = nullptr;

 private:
  void apply();

  UpdateController& controller_;
  const LanguageManager& languages_;
  QBoxLayout* buttonRow_ = nullptr;
};
