/*
 * Imitates the V4L2 streaming calls in memory, with state split between nodes and the descriptors
 * opened on them. A test adds a node and pushes frames; the code under test opens it, sets a
 * format, requests, maps and queues buffers, then streams. Pushed frames wait on the node until a
 * dequeue copies the oldest into the first queued buffer. One mutex guards everything, and a
 * condition variable wakes pollers when a frame arrives, a node vanishes or a descriptor closes.
 */
#include "FakeV4l2StreamIo.h"

#include <linux/videodev2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

// Follows the system call convention, so a handler can set errno and return -1 in one statement.
int FakeV4l2StreamIo::fail(int error) const {
  errno = error;
  return -1;
}

void FakeV4l2StreamIo::addNode(const std::string& path, Node node) {
  std::lock_guard lock(mutex_);
  // Replaces the scripted description only: frames already pending, the buffer owner and the
  // vanished flag of an existing entry stay.
  nodes_[path].node = std::move(node);
}

void FakeV4l2StreamIo::pushFrame(const std::string& path, std::vector<std::uint8_t> bytes) {
  {
    std::lock_guard lock(mutex_);
    // An unknown path gets an entry here, so frames may be pushed before the node is added.
    nodes_[path].pending.push_back(std::move(bytes));
  }
  // Notifies after the lock is released, so a woken poller does not run straight into a held
  // mutex.
  changed_.notify_all();
}

void FakeV4l2StreamIo::vanish(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    // Nothing resets this flag; adding the node again does not bring it back.
    nodes_[path].vanished = true;
  }
  changed_.notify_all();
}

int FakeV4l2StreamIo::openDescriptors() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(descriptors_.size());
}

int FakeV4l2StreamIo::mappedBuffers() const {
  std::lock_guard lock(mutex_);
  return mapped_;
}

std::vector<std::string> FakeV4l2StreamIo::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::pair<std::uint32_t, std::uint32_t> FakeV4l2StreamIo::frameInterval(const std::string& path) const {
  std::lock_guard lock(mutex_);
  auto node = nodes_.find(path);
  return node == nodes_.end() ? std::pair<std::uint32_t, std::uint32_t>{0, 0} : node->second.interval;
}

int FakeV4l2StreamIo::open(const std::string& path, int) {
  std::lock_guard lock(mutex_);
  auto node = nodes_.find(path);
  if (node == nodes_.end()) return fail(ENOENT);
  if (node->second.vanished) return fail(ENODEV);
  if (node->second.node.openError != 0) return fail(node->second.node.openError);
  // Numbers count up from 100 and are not reused, so a closed descriptor keeps failing with EBADF
  // instead of reaching a newer one.
  const int fd = nextFd_++;
  descriptors_[fd].path = path;
  return fd;
}

int FakeV4l2StreamIo::close(int fd) {
  {
    std::lock_guard lock(mutex_);
    auto descriptor = descriptors_.find(fd);
    if (descriptor == descriptors_.end()) return fail(EBADF);
    auto& node = nodes_[descriptor->second.path];
    // Closing gives up the buffers, so another descriptor can then set a format or request its
    // own.
    if (node.bufferOwner == fd) node.bufferOwner = -1;
    descriptors_.erase(descriptor);
  }
  // Wakes a poller still waiting on this descriptor, which then returns EBADF.
  changed_.notify_all();
  return 0;
}

int FakeV4l2StreamIo::ioctl(int fd, unsigned long request, void* arg) {
  std::lock_guard lock(mutex_);
  auto descriptor = descriptors_.find(fd);
  if (descriptor == descriptors_.end()) return fail(EBADF);
  // The mutex stays held throughout handle, which therefore must not lock it or call the public
  // methods.
  return handle(descriptor->second, nodes_[descriptor->second.path], fd, request, arg);
}

int FakeV4l2StreamIo::handle(Descriptor& d, NodeState& state, int fd, unsigned long request, void* arg) {
  auto record = [&](const char* name) { requests_.emplace_back(name); };
  // Comes before any recording, so requests on a vanished node do not show up in requests().
  if (state.vanished) return fail(ENODEV);
  const Node& node = state.node;
  switch (request) {
    case VIDIOC_QUERYCAP: {
      record("QUERYCAP");
      auto* cap = static_cast<v4l2_capability*>(arg);
      *cap = {};
      std::strncpy(reinterpret_cast<char*>(cap->card), node.card.c_str(), sizeof(cap->card) - 1);
      std::strncpy(reinterpret_cast<char*>(cap->driver), "uvcvideo", sizeof(cap->driver) - 1);
      cap->device_caps = node.deviceCaps != 0 ? node.deviceCaps : (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING);
      // Setting V4L2_CAP_DEVICE_CAPS tells the caller that device_caps is filled in and is the
      // field to read.
      cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
      return 0;
    }
    case VIDIOC_ENUM_FMT: {
      record("ENUM_FMT");
      auto* description = static_cast<v4l2_fmtdesc*>(arg);
      // Formats are listed in ascending fourcc order, as the map holds them, not in the order the
      // test wrote them. EINVAL past the last one is how a caller learns the list is over.
      if (description->index >= node.sizes.size()) return fail(EINVAL);
      auto format = std::next(node.sizes.begin(), description->index);
      description->pixelformat = format->first;
      std::strncpy(reinterpret_cast<char*>(description->description),
                   format->first == V4L2_PIX_FMT_MJPEG ? "Motion-JPEG" : "Other", sizeof(description->description) - 1);
      return 0;
    }
    case VIDIOC_ENUM_FRAMESIZES: {
      record("ENUM_FRAMESIZES");
      auto* size = static_cast<v4l2_frmsizeenum*>(arg);
      auto format = node.sizes.find(size->pixel_format);
      if (format == node.sizes.end() || size->index >= format->second.size()) return fail(EINVAL);
      size->type = V4L2_FRMSIZE_TYPE_DISCRETE;
      size->discrete.width = static_cast<std::uint32_t>(format->second[size->index].first);
      size->discrete.height = static_cast<std::uint32_t>(format->second[size->index].second);
      return 0;
    }
    case VIDIOC_ENUM_FRAMEINTERVALS: {
      record("ENUM_FRAMEINTERVALS");
      auto* interval = static_cast<v4l2_frmivalenum*>(arg);
      auto sizes = node.sizes.find(interval->pixel_format);
      const bool known = sizes != node.sizes.end() &&
                         std::any_of(sizes->second.begin(), sizes->second.end(), [&](const std::pair<int, int>& s) {
                           return s.first == static_cast<int>(interval->width) &&
                                  s.second == static_cast<int>(interval->height);
                         });
      // Intervals are offered only for a size the format really lists; an unknown size fails as if
      // its list were empty.
      if (!known || interval->index >= node.intervals.size()) return fail(EINVAL);
      interval->type = V4L2_FRMIVAL_TYPE_DISCRETE;
      interval->discrete.numerator = node.intervals[interval->index].first;
      interval->discrete.denominator = node.intervals[interval->index].second;
      return 0;
    }
    case VIDIOC_S_PARM: {
      record("S_PARM");
      auto* parm = static_cast<v4l2_streamparm*>(arg);
      if (node.intervals.empty() || parm->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) return fail(EINVAL);
      parm->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
      const v4l2_fract asked = parm->parm.capture.timeperframe;
      // Stored just as asked, without matching it against the listed intervals, so a test sees the
      // exact request.
      state.interval = {asked.numerator, asked.denominator};
      return 0;
    }
    case VIDIOC_S_FMT: {
      record("S_FMT");
      // A descriptor that holds the node's buffers blocks format changes from others, but not its
      // own.
      if (state.bufferOwner >= 0 && state.bufferOwner != fd) return fail(EBUSY);
      auto* format = static_cast<v4l2_format*>(arg);
      auto sizes = node.sizes.find(format->fmt.pix.pixelformat);
      if (sizes == node.sizes.end() || sizes->second.empty()) return fail(EINVAL);
      // Like a driver: the nearest size it has (the first listed when none matches).
      std::pair<int, int> chosen = sizes->second.front();
      for (const auto& size : sizes->second) {
        if (size.first == static_cast<int>(format->fmt.pix.width) &&
            size.second == static_cast<int>(format->fmt.pix.height)) {
          chosen = size;
        }
      }
      // The chosen size is written back, so the caller must read it instead of assuming it got
      // what it asked for.
      format->fmt.pix.width = static_cast<std::uint32_t>(chosen.first);
      format->fmt.pix.height = static_cast<std::uint32_t>(chosen.second);
      d.fourcc = format->fmt.pix.pixelformat;
      d.width = format->fmt.pix.width;
      d.height = format->fmt.pix.height;
      return 0;
    }
    case VIDIOC_REQBUFS: {
      record("REQBUFS");
      auto* buffers = static_cast<v4l2_requestbuffers*>(arg);
      // A count of zero frees the buffers and gives up ownership. Pointers obtained from mmap
      // dangle from here on, so unmap first.
      if (buffers->count == 0) {
        if (state.bufferOwner == fd) state.bufferOwner = -1;
        d.buffers.clear();
        d.queued.clear();
        return 0;
      }
      if (state.bufferOwner >= 0 && state.bufferOwner != fd) return fail(EBUSY);
      state.bufferOwner = fd;
      // The granted count goes back to the caller: asking for 32 gives 8.
      buffers->count = std::min<std::uint32_t>(buffers->count, 8);
      d.buffers.assign(buffers->count, std::vector<std::uint8_t>(kBufferBytes));
      d.bytesUsed.assign(buffers->count, 0);
      return 0;
    }
    case VIDIOC_QUERYBUF: {
      record("QUERYBUF");
      auto* buffer = static_cast<v4l2_buffer*>(arg);
      if (buffer->index >= d.buffers.size()) return fail(EINVAL);
      buffer->length = static_cast<std::uint32_t>(kBufferBytes);
      // The offset encodes the index for mmap to decode: buffer 2 gets 2 * 4194304 = 8388608.
      buffer->m.offset = buffer->index * static_cast<std::uint32_t>(kBufferBytes);
      return 0;
    }
    case VIDIOC_QBUF: {
      // Queueing and dequeueing are not recorded, so requests() does not grow with each frame.
      auto* buffer = static_cast<v4l2_buffer*>(arg);
      if (buffer->index >= d.buffers.size()) return fail(EINVAL);
      d.queued.push_back(buffer->index);
      return 0;
    }
    case VIDIOC_DQBUF: {
      if (!d.streaming) return fail(EINVAL);
      // Needs both a pushed frame and a queued buffer. With no buffer queued, the frame stays
      // pending and is not lost.
      if (state.pending.empty() || d.queued.empty()) return fail(EAGAIN);
      auto* buffer = static_cast<v4l2_buffer*>(arg);
      const std::uint32_t index = d.queued.front();
      d.queued.pop_front();
      auto bytes = std::move(state.pending.front());
      state.pending.pop_front();
      // A frame larger than the buffer is cut to 4194304 bytes, and bytesused reports the cut
      // size.
      const std::size_t used = std::min(bytes.size(), kBufferBytes);
      std::copy_n(bytes.begin(), used, d.buffers[index].begin());
      buffer->index = index;
      buffer->bytesused = static_cast<std::uint32_t>(used);
      buffer->flags = 0;
      buffer->sequence = static_cast<std::uint32_t>(d.sequence++);
      // Uses the sequence after its increment, at 30 frames a second: the first frame is stamped 0
      // s 33333 us, the thirtieth 1 s 0 us.
      buffer->timestamp.tv_sec = static_cast<long>(d.sequence / 30);
      buffer->timestamp.tv_usec = static_cast<long>((d.sequence % 30) * 33333);
      return 0;
    }
    case VIDIOC_STREAMON:
      record("STREAMON");
      if (d.buffers.empty()) return fail(EINVAL);
      d.streaming = true;
      return 0;
    case VIDIOC_STREAMOFF:
      record("STREAMOFF");
      d.streaming = false;
      // Buffers must be queued again before the next stream delivers anything; frames still
      // pending on the node are kept.
      d.queued.clear();
      return 0;
    default:
      // The error the kernel gives for a request a driver does not support.
      return fail(ENOTTY);
  }
}

void* FakeV4l2StreamIo::mmap(std::size_t length, int, int, int fd, long offset) {
  std::lock_guard lock(mutex_);
  auto descriptor = descriptors_.find(fd);
  if (descriptor == descriptors_.end()) {
    errno = EBADF;
    return MAP_FAILED;
  }
  const auto index = static_cast<std::size_t>(offset) / kBufferBytes;
  // Offsets within one buffer's span all map to its start, and a length beyond one buffer is
  // refused.
  if (index >= descriptor->second.buffers.size() || length > kBufferBytes) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  ++mapped_;
  // Points into the descriptor's own storage, so it stays valid only until the buffers are
  // requested anew, freed or the descriptor is closed.
  return descriptor->second.buffers[index].data();
}

int FakeV4l2StreamIo::munmap(void*, std::size_t) {
  std::lock_guard lock(mutex_);
  // Just keeps the count for mappedBuffers(); the memory belongs to the descriptor.
  --mapped_;
  return 0;
}

// Returns 1 when a dequeue can succeed, 0 on timeout and -1 with errno on failure. The wait
// releases the mutex, so other threads can push frames meanwhile.
int FakeV4l2StreamIo::pollReadable(int fd, int timeout_ms) {
  std::unique_lock lock(mutex_);
  auto ready = [&] {
    auto descriptor = descriptors_.find(fd);
    // A closed descriptor counts as ready, so the waiter returns at once instead of sitting out
    // its timeout.
    if (descriptor == descriptors_.end()) return true;
    const auto& state = nodes_[descriptor->second.path];
    return state.vanished || (!state.pending.empty() && !descriptor->second.queued.empty());
  };
  if (!changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready)) return 0;
  // Looked up again because the descriptor may have been closed, or its node may have vanished,
  // during the wait.
  auto descriptor = descriptors_.find(fd);
  if (descriptor == descriptors_.end()) return fail(EBADF);
  if (nodes_[descriptor->second.path].vanished) return fail(ENODEV);
  return 1;
}
