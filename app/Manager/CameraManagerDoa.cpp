/*
 * Polls for the direction of a voice and passes the result to the vision service.
 * setSpeakerConnected starts the polling after a short delay, pollDoa asks either through a UVC
 * event or the respeaker, and handleDoaAngle sends the reading through a vote. doaMutex_ guards
 * the polling state, and doaGeneration_ tells one run of polls from the next.
 */
#include "Manager/CameraManager.h"

#include <chrono>

using namespace std::chrono_literals;

// ---------------------------------------------------------------------------------------------
// Direction of arrival

void CameraManager::setSpeakerConnected(bool connected, bool useUart) {
  isSpeakerConnect->setValue(connected);
  manager()->EnableBeamforming(connected);
  if (!connected) return;
  const std::uint64_t connection = connection_;
  std::weak_ptr<CameraManager> self = weak();
  doaStartDelay_ = deps_.scheduler->scheduleAfter(150ms, [self, connection, useUart, this] {
    if (!self.lock()) return;
    deps_.mainQueue->Post([self, connection, useUart] {
      auto manager = self.lock();
      // A disconnect in the meantime must not start polling a camera that is gone.
      if (manager && manager->connection_ == connection) manager->startDoaTimer(useUart);
    });
  });
}

void CameraManager::startDoaTimer(bool useUart) {
  std::lock_guard lock(doaMutex_);
  if (doaPolling_) return;
  doaPolling_ = true;
  doaUseUart_ = useUart;
  // If a poll of run 1 is still reading while polling stops and starts again, it finds run 2 here
  // and does not schedule a successor; without this, two chains of polls would go on side by side.
  ++doaGeneration_;
  scheduleDoaPoll(0us);
}

void CameraManager::scheduleDoaPoll(std::chrono::microseconds delay) {
  // One poll at a time: the next is set when the last has ended, a period after it began (at
  // once when it took longer), so a read that stalls leaves no queue of polls behind it.
  std::weak_ptr<CameraManager> self = weak();
  const std::uint64_t generation = doaGeneration_;
  const bool useUart = doaUseUart_;
  checkDoaTimer_ = deps_.doaScheduler->scheduleAfter(delay, [self, generation, useUart] {
    auto manager = self.lock();
    if (!manager) return;
    const Clock& clock = manager->deps_.doaScheduler->clock();
    const auto began = clock.Now();
    manager->pollDoa(useUart);
    std::lock_guard lock(manager->doaMutex_);
    if (!manager->doaPolling_ || manager->doaGeneration_ != generation) return;
    // With a period of 100 ms, a poll that took 30 ms is followed after 70 ms; one that took 130
    // ms gives -30, raised to 0.
    const auto due = began + std::chrono::microseconds(kDoaPeriod) - clock.Now();
    manager->scheduleDoaPoll(std::max(due, std::chrono::microseconds{0}));
  });
}

bool CameraManager::frameInFlight() const {
  std::lock_guard lock(engineMutex_);
  return renderTaken_;
}

bool CameraManager::isDoaPolling() const {
  std::lock_guard lock(doaMutex_);
  return doaPolling_;
}

void CameraManager::pollDoa(bool useUart) {
  if (useUart) {
    std::weak_ptr<CameraManager> self = weak();
    deps_.mainQueue->Post([self] {
      if (auto manager = self.lock()) manager->enqueueUVCEvent(UVCMode::doa, 0);
    });
    return;
  }
  if (deps_.respeaker == nullptr) return;
  deps_.respeaker->getDoaAngleFormat([this](int voice, int angle) { handleDoaAngle(angle, voice != 0); });
}

void CameraManager::stopDoa() {
  isSpeakerConnect->setValue(false);
  doaStartDelay_.cancel();
  if (auto engine = currentEngine()) engine->EnableBeamforming(false);
  // Clearing the flag keeps a running poll from scheduling the next, and the cancel stops one that
  // is waiting. Both happen under the mutex that scheduleDoaPoll's callers hold.
  std::lock_guard lock(doaMutex_);
  doaPolling_ = false;
  checkDoaTimer_.cancel();
}

void CameraManager::handleDoaAngle(int angle, bool valid) {
  const DoaVoting::Settings settings{config().enableFlipDoa, config().enableStatisticsDoa,
                                     config().statisticsDoaThreshold};
  const DoaVoting::Angle result = doaVoting_.handle(angle, valid, settings);
  if (auto engine = currentEngine()) engine->setAngle(result.angle, result.enable ? 1 : 0);
}
