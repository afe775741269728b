/*
 * Keeps the program's camera identity as a pointer it does not own, with a static camera-less
 * object standing in until one is bound.
 */
#include "Manager/CameraIdentity.h"

namespace {

NoCameraIdentity& NoCamera() {
  static NoCameraIdentity none;
  return none;
}

CameraIdentity*& Bound() {
  static CameraIdentity* bound = nullptr;
  return bound;
}

}  // namespace

CameraIdentity& CameraIdentity::shared() {
  CameraIdentity* bound = Bound();
  return bound != nullptr ? *bound : NoCamera();
}

void CameraIdentity::bindShared(CameraIdentity& identity) { Bound() = &identity; }
