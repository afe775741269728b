/*
 * Discovery runs afresh on each call, with nothing cached. Each session takes its own share of the
 * io object and so can outlive the backend.
 */
#include "V4l2CaptureBackend.h"

#include "CaptureDiscovery.h"
#include "V4l2CaptureSession.h"

V4l2CaptureBackend::V4l2CaptureBackend(std::shared_ptr<V4l2StreamIo> io, std::string sysfsClassRoot, std::string devRoot)
    : io_(std::move(io)), sysfsClassRoot_(std::move(sysfsClassRoot)), devRoot_(std::move(devRoot)) {}

std::vector<CaptureDevice> V4l2CaptureBackend::discoverDevices() {
  return DiscoverCaptureDevices(*io_, sysfsClassRoot_, devRoot_);
}

std::unique_ptr<CaptureSession> V4l2CaptureBackend::createSession() {
  return std::make_unique<V4l2CaptureSession>(io_);
}
