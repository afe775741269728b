#pragma once

#include <QWidget>

class CustomButton;
class LanguageManager;
class QBoxLayout;
class QLabel;
class QPushButton;
class Scheduler;
class UpdateController;

// The update notice's widgets over an UpdateController: texts from the language table, the
// controller's layout applied on every change, clicks handed to the controller. The remember box
// is the application's custom button, showing its selected or unselected look (its border moves
// on `scheduler`). The controller and the scheduler must outlive the view.
class UpdateView : public QWidget {
 public:
  // Heights of the notice in the two layouts.
  static constexpr int kAutoModeHeight = 132;
  static constexpr int kManualModeHeight = 128;

  UpdateView(UpdateController& controller, const LanguageManager& languages, Scheduler& scheduler,
             QWidget* parent = nullptr);
  ~UpdateView() override;

  QLabel* descLabel = nullptr;
  QWidget* rememberStackView = nullptr;
  CustomButton* rememberButton = nullptr;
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
