#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "ipc/RelayMessage.h"
#include "ipc/RelayOutputSize.h"

namespace {

std::vector<std::uint8_t> Encode(const RelayMessage& m) {
  std::vector<std::uint8_t> bytes(relay_wire::kMaxMessageSize);
  bytes.resize(relay_wire::Encode(m, bytes));
  return bytes;
}

TEST(RelayWire, EveryMessageSurvivesTheRoundTrip) {
  for (std::uint16_t raw = 1; raw <= 10; ++raw) {
    RelayMessage m;
    m.type = static_cast<RelayMessageType>(raw);
    m.frame = {1280, 720, PixelFormat::NV12FullRange, 1280, 0xFEEDFACECAFEull};
    m.width = -3;
    m.height = 2160;
    m.streaming = true;
    const auto bytes = Encode(m);
    ASSERT_GE(bytes.size(), relay_wire::kHeaderSize) << RelayMessageTypeName(m.type);
    const auto d = relay_wire::Decode(bytes, RelayMessageCarriesFd(m.type) ? 1 : 0);
    ASSERT_EQ(d.error, WireError::None) << RelayMessageTypeName(m.type);
    EXPECT_EQ(d.message.type, m.type);
    switch (m.type) {
      case RelayMessageType::UpdateNewFrame:
      case RelayMessageType::PublishNewFrame:
        EXPECT_EQ(d.message.frame.width, 1280u);
        EXPECT_EQ(d.message.frame.height, 720u);
        EXPECT_EQ(d.message.frame.format, PixelFormat::NV12FullRange);
        EXPECT_EQ(d.message.frame.stride, 1280u);
        EXPECT_EQ(d.message.frame.sequence, 0xFEEDFACECAFEull);
        break;
      case RelayMessageType::ChangeResolution:
      case RelayMessageType::ResolutionChanged:
        EXPECT_EQ(d.message.width, -3);
        EXPECT_EQ(d.message.height, 2160);
        break;
      case RelayMessageType::StreamStateChanged:
        EXPECT_TRUE(d.message.streaming);
        break;
      default:
        EXPECT_EQ(bytes.size(), relay_wire::kHeaderSize);
    }
  }
}

TEST(RelayWire, MalformedRecordsAreRefusedWithTheirReason) {
  RelayMessage frame;
  frame.type = RelayMessageType::UpdateNewFrame;
  const auto good = Encode(frame);
  RelayMessage state;
  state.type = RelayMessageType::StreamStateChanged;
  const auto goodState = Encode(state);

  auto patched = [](std::vector<std::uint8_t> b, std::size_t at, std::vector<std::uint8_t> with) {
    std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
    return b;
  };
  auto cut = [](std::vector<std::uint8_t> b, std::size_t size) {
    b.resize(size);
    return b;
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::size_t fds;
    WireError expected;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 0, WireError::TooShort},
      {"half a header", cut(good, 6), 1, WireError::TooShort},
      {"oversized", std::vector<std::uint8_t>(relay_wire::kMaxMessageSize + 1), 0, WireError::Oversized},
      {"bad magic", patched(good, 0, {0, 0, 0, 0}), 1, WireError::BadMagic},
      {"newer version", patched(good, 4, {2, 0}), 1, WireError::BadVersion},
      {"type zero", patched(good, 6, {0, 0}), 1, WireError::UnknownType},
      {"type eleven", patched(good, 6, {11, 0}), 1, WireError::UnknownType},
      {"length says more", patched(good, 8, {33, 0, 0, 0}), 1, WireError::LengthMismatch},
      {"payload cut", cut(good, 30), 1, WireError::LengthMismatch},
      {"payload of another type", patched(goodState, 6, {5, 0}), 1, WireError::BadPayloadSize},
      {"frame without memfd", good, 0, WireError::MissingDescriptor},
      {"frame with two", good, 2, WireError::TooManyDescriptors},
      {"state with a descriptor", goodState, 1, WireError::UnexpectedDescriptor},
      {"state of 2", patched(goodState, 12, {2}), 0, WireError::BadValue},
      {"unknown pixel format", patched(good, 20, {9}), 1, WireError::BadValue},
      {"reserved field set", patched(good, 24, {1}), 1, WireError::BadValue},
  };
  for (const Case& c : cases) EXPECT_EQ(relay_wire::Decode(c.bytes, c.fds).error, c.expected) << c.name;
}

TEST(RelayWire, RandomBytesAreEitherRefusedOrDecodedToAKnownType) {
  std::mt19937 random(2028);
  RelayMessage frame;
  frame.type = RelayMessageType::PublishNewFrame;
  const auto seed = Encode(frame);
  for (int round = 0; round < 20000; ++round) {
    auto bytes = seed;
    if (round % 3 == 0) bytes.resize(random() % (relay_wire::kMaxMessageSize + 8));
    for (auto& b : bytes)
      if (random() % 8 == 0) b = static_cast<std::uint8_t>(random());
    const auto d = relay_wire::Decode(bytes, random() % 3);
    if (d.error == WireError::None) {
      const auto raw = static_cast<std::uint16_t>(d.message.type);
      EXPECT_TRUE(raw >= 1 && raw <= 10);
    }
  }
}

TEST(RelayOutputSize, AcceptsOnlyPositiveEvenSizesUpToUhd) {
  struct Case {
    std::int32_t w, h;
    bool ok;
  };
  const Case cases[] = {{1280, 720, true},  {3840, 2160, true}, {2, 2, true},       {0, 720, false},
                        {1280, 0, false},   {-2, 720, false},   {1281, 720, false}, {1280, 719, false},
                        {3842, 2160, false}, {3840, 2162, false}, {2160, 3840, false}, {INT32_MIN, INT32_MIN, false}};
  for (const Case& c : cases) EXPECT_EQ(IsAcceptableOutputSize(c.w, c.h), c.ok) << c.w << "x" << c.h;
}

}  // namespace
