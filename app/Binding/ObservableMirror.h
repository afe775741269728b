#pragma once

#include <memory>

#include "Extensions/Observable.h"

// The same enum value in another enum type with the same raw values.
template <typename To, typename From>
To enumByRawValue(From value) {
  return static_cast<To>(static_cast<int>(value));
}

// Keeps a window observable equal to the manager's, and hands the window's own writes back.
// Every manager delivery reaches the window, also one of the value it already shows (a quick
// disconnect and reconnect arrives as two deliveries of "connected", which the window must see).
// A delivery reads the value current at its turn, so a window delivery that only echoes an
// older manager value must not be written back over the manager's newer one: the window side
// forwards a value only when it is not the last one copied from the manager.
template <typename C, typename W>
void mirrorByRawValue(const std::shared_ptr<Observable<C>>& cameraSide, const std::shared_ptr<Observable<W>>& windowSide) {
  auto lastFromCamera = std::make_shared<W>(windowSide->value());
  std::weak_ptr<Observable<C>> weakCamera = cameraSide;
  std::weak_ptr<Observable<W>> weakWindow = windowSide;
  cameraSide->addValueChanged([weakWindow, lastFromCamera](C value) {
    auto w = weakWindow.lock();
    if (!w) return;
    *lastFromCamera = enumByRawValue<W>(value);
    w->setValue(*lastFromCamera);
  });
  windowSide->addValueChanged([weakCamera, lastFromCamera](W value) {
    auto c = weakCamera.lock();
    if (!c || value == *lastFromCamera) return;
    *lastFromCamera = value;
    if (c->value() != enumByRawValue<C>(value)) c->setValue(enumByRawValue<C>(value));
  });
}
