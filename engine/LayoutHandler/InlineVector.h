#pragma once

#include <array>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <vector>

// A vector of trivially copyable values that keeps its first N elements inside itself, so
// building and copying small ones never touches the heap; past N it moves to a std::vector.
template <typename T, std::size_t N>
class InlineVector {
  static_assert(std::is_trivially_copyable_v<T>, "elements are copied as plain values");
  static_assert(!std::is_same_v<T, bool>, "std::vector<bool> has no data(); use unsigned char");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  InlineVector() = default;
  InlineVector(std::size_t count, const T& value) { assign(count, value); }
  template <std::input_iterator It>
  InlineVector(It first, It last) {
    append(first, last);
  }

  std::size_t size() const { return spilled_ ? heap_.size() : size_; }
  bool empty() const { return size() == 0; }
  static constexpr std::size_t inline_capacity() { return N; }

  T* data() { return spilled_ ? heap_.data() : inline_.data(); }
  const T* data() const { return spilled_ ? heap_.data() : inline_.data(); }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  T& front() { return data()[0]; }
  const T& front() const { return data()[0]; }
  T& back() { return data()[size() - 1]; }
  const T& back() const { return data()[size() - 1]; }

  // Keeps whatever heap storage it has, so a cleared large one refills without allocating.
  void clear() {
    size_ = 0;
    heap_.clear();
  }

  void push_back(const T& value) {
    if (spilled_) {
      heap_.push_back(value);
    } else if (size_ < N) {
      inline_[size_++] = value;
    } else {
      Spill();
      heap_.push_back(value);
    }
  }

  void assign(std::size_t count, const T& value) {
    clear();
    for (std::size_t i = 0; i < count; ++i) push_back(value);
  }

  template <std::input_iterator It>
  void append(It first, It last) {
    for (; first != last; ++first) push_back(*first);
  }

  void pop_front() {
    T* d = data();
    for (std::size_t i = 1; i < size(); ++i) d[i - 1] = d[i];
    if (spilled_) heap_.pop_back();
    else --size_;
  }

  // Inserts before position `index` (0 ... size()).
  void insert_at(std::size_t index, const T& value) {
    push_back(value);
    T* d = data();
    for (std::size_t i = size() - 1; i > index; --i) d[i] = d[i - 1];
    d[index] = value;
  }

  friend bool operator==(const InlineVector& a, const InlineVector& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }

 private:
  void Spill() {
    heap_.assign(inline_.begin(), inline_.begin() + static_cast<std::ptrdiff_t>(size_));
    spilled_ = true;
    size_ = 0;
  }

  std::array<T, N> inline_{};
  std::size_t size_ = 0;
  bool spilled_ = false;
  std::vector<T> heap_;
};

// Working lists of one layout frame; a frame rarely holds more than this many rects.
inline constexpr std::size_t kFrameListCapacity = 30;
template <typename T>
using FrameList = InlineVector<T, kFrameListCapacity>;
