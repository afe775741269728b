/*
 * Answers two fixed vendor reads from scripted bytes. Each request first uses up a pending fault,
 * then is matched to an answer, and is logged whatever the result.
 */
#include "usb/SimulatedMicArray.h"

#include <algorithm>

int SimulatedMicArray::Control(const UsbSetup& setup, std::span<std::uint8_t> data,
                               std::chrono::milliseconds timeout) {
  std::lock_guard lock(mutex_);
  RecordedUsbRequest record{setup, static_cast<std::uint16_t>(data.size()), {}, timeout, 0};
  std::size_t limit = data.size();
  int result = 0;
  if (!faults_.empty()) {
    // Only the oldest fault is looked at, and it is spent on whatever request comes next, even one
    // that would stall anyway. The copy outlives the erase.
    SimulatedUsbFault fault = faults_.front();
    if (--faults_.front().count <= 0) faults_.erase(faults_.begin());
    if (fault.error < 0) result = fault.error;
    if (fault.shortLength >= 0) limit = std::min(limit, static_cast<std::size_t>(fault.shortLength));
  }
  const Answer* answer = nullptr;
  if (setup.bmRequestType == 0xC0 && setup.bRequest == 0) {
    if (setup.wValue == 0xE0 && setup.wIndex == 0x13) answer = &voice_;
    if (setup.wValue == 0xC0 && setup.wIndex == 0x15) answer = &direction_;
  }
  // An injected error is kept in preference to the stall. Past this point a zero result implies
  // that answer is set.
  if (result == 0 && !answer) result = kUsbErrorPipe;
  if (result == 0) {
    // Buffer, fault limit and the 8 answer bytes all cap the count: a 64-byte read with
    // shortLength 3 returns 3.
    std::size_t count = std::min(limit, answer->size());
    std::copy_n(answer->begin(), count, data.begin());
    result = static_cast<int>(count);
    record.data.assign(data.begin(), data.begin() + result);
  }
  record.result = result;
  requests_.push_back(std::move(record));
  return result;
}

void SimulatedMicArray::SetVoiceAnswer(Answer answer) { std::lock_guard l(mutex_); voice_ = answer; }
void SimulatedMicArray::SetDirectionAnswer(Answer answer) { std::lock_guard l(mutex_); direction_ = answer; }
void SimulatedMicArray::InjectFault(SimulatedUsbFault fault) { std::lock_guard l(mutex_); faults_.push_back(fault); }
std::vector<RecordedUsbRequest> SimulatedMicArray::Requests() const { std::lock_guard l(mutex_); return requests_; }
