/*
 * Restyles the button whenever its enabled state changes.
 */
#include "Controls/CustomButton.h"

#include <QEvent>

namespace Corvalle_Uninstaller {

CustomButton::CustomButton(QSize frame, QWidget* parent) : StyledButton(frame, parent) {}

void CustomButton::changeEvent(QEvent* event) {
  StyledButton::changeEvent(event);
  // Qt sends this event after the change, so isEnabled() already gives the new state.
  if (event->type() == QEvent::EnabledChange) {
    applyLook(EnabledLook(looks(), isEnabled(), isSelected(), VeryLightPinkColor()));
  }
}

}  // namespace Corvalle_Uninstaller
