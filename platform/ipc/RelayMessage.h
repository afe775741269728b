#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "ipc/FrameDescriptor.h"
#include "ipc/UniqueFd.h"

// The relay's wire records. Every message is one SOCK_SEQPACKET record: a 12-byte header
// (magic, version, type, payload length) and a fixed payload per type. Messages that carry an
// endpoint or a frame carry exactly one descriptor (SCM_RIGHTS); all others carry none.
//
// Client to relay: RegisterAsCamera, RegisterAsStudio (the endpoint: one end of a socketpair),
// SubscribeStreaming, UnSubscribeStreaming, UpdateNewFrame (a memfd and its FrameDescriptor),
// ChangeResolution. Relay to studio: StreamStateChanged, ResolutionChanged. Relay to camera:
// PublishNewFrame, StopPublish. Every message is one-way; nothing is answered.
enum class RelayMessageType : std::uint16_t {
  RegisterAsCamera = 1,
  RegisterAsStudio = 2,
  SubscribeStreaming = 3,
  UnSubscribeStreaming = 4,
  UpdateNewFrame = 5,
  ChangeResolution = 6,
  StreamStateChanged = 7,
  ResolutionChanged = 8,
  PublishNewFrame = 9,
  StopPublish = 10,
};

std::string_view RelayMessageTypeName(RelayMessageType type);
// Whether messages of this type carry a descriptor (endpoint or frame).
bool RelayMessageCarriesFd(RelayMessageType type);

struct RelayMessage {
  RelayMessageType type = RelayMessageType::SubscribeStreaming;
  FrameDescriptor frame;       // UpdateNewFrame, PublishNewFrame
  std::int32_t width = 0;      // ChangeResolution, ResolutionChanged
  std::int32_t height = 0;
  bool streaming = false;      // StreamStateChanged
  UniqueFd fd;                 // the endpoint or the frame's memfd
};

// Why a record was refused. Receivers drop a refused record and close any descriptor it held.
enum class WireError {
  None,
  TooShort,            // shorter than the header
  Oversized,           // longer than any message (the receive buffer was exceeded)
  BadMagic,
  BadVersion,
  UnknownType,
  LengthMismatch,      // header length differs from the bytes received
  BadPayloadSize,      // payload length wrong for the type
  BadValue,            // a boolean other than 0 or 1, an unknown pixel format, a reserved field set
  MissingDescriptor,
  UnexpectedDescriptor,
  TooManyDescriptors,
  TruncatedControl,    // the kernel dropped descriptors (MSG_CTRUNC)
};

std::string_view WireErrorText(WireError error);

namespace relay_wire {
inline constexpr std::uint32_t kMagic = 0x594C5254;  // "TRLY"
inline constexpr std::uint16_t kVersion = 1;
inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kMaxMessageSize = 64;

// Writes the record of `message` (its descriptor is sent beside it); answers the bytes used, 0
// when `out` is too small.
std::size_t Encode(const RelayMessage& message, std::span<std::uint8_t> out);

struct Decoded {
  WireError error = WireError::None;
  RelayMessage message;  // fd left empty: the caller attaches the received descriptor
};
// Reads one record that arrived with `descriptorCount` descriptors.
Decoded Decode(std::span<const std::uint8_t> record, std::size_t descriptorCount);
}  // namespace relay_wire
