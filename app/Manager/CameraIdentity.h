#pragma once

#include <string>

// What the web requests tell about the connected camera, as its USB control knows it. Each call
// asks afresh (the unique id is a control transfer that may block the caller for up to a
// second). Empty texts while no camera is open. Called on the main thread.
class CameraIdentity {
 public:
  virtual ~CameraIdentity() = default;

  virtual std::string firmwareVersion() = 0;
  // The ids of the last opened camera as "0x%04x".
  virtual std::string vendorId() = 0;
  virtual std::string productId() = 0;
  // The camera's unique id ("customer" of the requests).
  virtual std::string getXuid() = 0;

  // The identity the program's services use: the one bound last, else one without a camera.
  static CameraIdentity& shared();
  // Binds the program's camera control; it must outlive every later use.
  static void bindShared(CameraIdentity& identity);
};

// No camera: every text is empty.
class NoCameraIdentity : public CameraIdentity {
 public:
  std::string firmwareVersion() override { return {}; }
  std::string vendorId() override { return {}; }
  std::string productId() override { return {}; }
  std::string getXuid() override { return {}; }
};
