/*
 * Turns a palette and a button's state into a ButtonLook without touching any widget; the caller
 * applies the result.
 */
#include "Controls/ButtonLook.h"

QColor VeryLightPinkColor() { return QColor(246, 222, 226); }

ButtonLook SelectionLook(const ButtonPalette& palette, bool selected) {
  if (selected) return {palette.activeBorderColor, palette.activeTextColor, palette.selectedImage, {}, {}};
  return {palette.borderColor, palette.textColor, palette.unselectedImage, {}, {}};
}

ButtonLook HoverLook(const ButtonPalette& palette) {
  return {palette.hoverColor, palette.hoverTextColor, palette.hoverImage, palette.hoverColor, {}};
}

ButtonLook EnabledLook(const ButtonPalette& palette, bool enabled, bool is_selected, const QColor& disabled) {
  // Disabled wins over selected. The enabled looks set opacity 1.0 explicitly, since an empty
  // value would leave the 0.3 in place.
  if (!enabled) return {disabled, disabled, {}, {}, 0.3};
  if (is_selected) return {palette.activeBorderColor, palette.activeTextColor, {}, {}, 1.0};
  return {palette.borderColor, palette.textColor, {}, {}, 1.0};
}
