#pragma once

#include "Controls/StyledButton.h"

namespace Corvalle_Uninstaller {

// The uninstaller's button: the styled looks, answering the pointer only while the widget is
// enabled; every change of enabled shows the enabled look (opacity 1.0 and the colours that
// isSelected picks) or the disabled one (opacity 0.3, border and title "veryLightPinkColor").
class CustomButton : public StyledButton {
  Q_OBJECT

 public:
  explicit CustomButton(QSize frame = {}, QWidget* parent = nullptr);

 protected:
  void changeEvent(QEvent* event) override;
};

}  // namespace Corvalle_Uninstaller
