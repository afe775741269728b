/*
 * Converts relay messages to and from flat byte records. Encode and Decode walk a cursor over the
 * bytes with Put and Take, in the same field order, and both take the payload length from
 * PayloadSize. Fields are in host byte order, which suffices because both ends of a Unix socket
 * share one machine. Decode judges the header and descriptor count before it reads any payload.
 */
#include "ipc/RelayMessage.h"

#include <cstring>

namespace {

// Four 32-bit fields (width, height, format, reserved) make 16 bytes, and the 64-bit stride and
// sequence add 16 more.
constexpr std::size_t kDescriptorSize = 32;

// Writes as many bytes as T has, so callers cast to the exact wire type. There is no bounds check
// here: Encode compares the whole record with the buffer first.
template <typename T>
void Put(std::uint8_t*& at, T value) {
  std::memcpy(at, &value, sizeof value);
  at += sizeof value;
}

// Copies with memcpy because a field need not be aligned for T in the received bytes. It relies on
// Decode having checked the length.
template <typename T>
T Take(const std::uint8_t*& at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  at += sizeof value;
  return value;
}

// Works as a range test because the enumerators run from 1 to 10 without gaps; a type added after
// StopPublish must move the upper bound.
bool KnownType(std::uint16_t raw) {
  return raw >= static_cast<std::uint16_t>(RelayMessageType::RegisterAsCamera) &&
         raw <= static_cast<std::uint16_t>(RelayMessageType::StopPublish);
}

// These sizes must equal what Encode writes and Decode reads for each type, since they are the
// only bounds either one checks against.
std::size_t PayloadSize(RelayMessageType type) {
  switch (type) {
    case RelayMessageType::UpdateNewFrame:
    case RelayMessageType::PublishNewFrame:
      return kDescriptorSize;
    case RelayMessageType::ChangeResolution:
    case RelayMessageType::ResolutionChanged:
      return 8;
    case RelayMessageType::StreamStateChanged:
      return 1;
    default:
      return 0;
  }
}

}  // namespace

std::string_view RelayMessageTypeName(RelayMessageType type) {
  switch (type) {
    case RelayMessageType::RegisterAsCamera: return "registerAsCamera:";
    case RelayMessageType::RegisterAsStudio: return "registerAsStudio:";
    case RelayMessageType::SubscribeStreaming: return "subscribeStreaming";
    case RelayMessageType::UnSubscribeStreaming: return "unSubscribeStreaming";
    case RelayMessageType::UpdateNewFrame: return "updateNewFrame:";
    case RelayMessageType::ChangeResolution: return "changeResolutionWithWidth:height:";
    case RelayMessageType::StreamStateChanged: return "streamStateChanged:";
    case RelayMessageType::ResolutionChanged: return "resolutionChangedWithWidth:height:";
    case RelayMessageType::PublishNewFrame: return "publishNewFrame:";
    case RelayMessageType::StopPublish: return "stopPublish";
  }
  // Reached only by a value outside the enumerators, such as a number cast to the type.
  return "unknown";
}

bool RelayMessageCarriesFd(RelayMessageType type) {
  return type == RelayMessageType::RegisterAsCamera || type == RelayMessageType::RegisterAsStudio ||
         type == RelayMessageType::UpdateNewFrame || type == RelayMessageType::PublishNewFrame;
}

std::string_view WireErrorText(WireError error) {
  switch (error) {
    case WireError::None: return "no error";
    case WireError::TooShort: return "record shorter than its header";
    case WireError::Oversized: return "record longer than any message";
    case WireError::BadMagic: return "bad magic";
    case WireError::BadVersion: return "unsupported version";
    case WireError::UnknownType: return "unknown message type";
    case WireError::LengthMismatch: return "length field differs from the record";
    case WireError::BadPayloadSize: return "payload size wrong for the type";
    case WireError::BadValue: return "field value out of range";
    case WireError::MissingDescriptor: return "descriptor missing";
    case WireError::UnexpectedDescriptor: return "descriptor not expected";
    case WireError::TooManyDescriptors: return "more than one descriptor";
    case WireError::TruncatedControl: return "descriptors truncated";
  }
  return "unknown error";
}

namespace relay_wire {

std::size_t Encode(const RelayMessage& message, std::span<std::uint8_t> out) {
  const std::size_t payload = PayloadSize(message.type);
  // Tested before the first write, so a short buffer stays untouched. A frame message needs 12 +
  // 32 = 44 bytes, which fits in kMaxMessageSize.
  if (out.size() < kHeaderSize + payload) return 0;
  std::uint8_t* at = out.data();
  Put(at, kMagic);
  Put(at, kVersion);
  Put(at, static_cast<std::uint16_t>(message.type));
  Put(at, static_cast<std::uint32_t>(payload));
  switch (message.type) {
    case RelayMessageType::UpdateNewFrame:
    case RelayMessageType::PublishNewFrame:
      Put(at, message.frame.width);
      Put(at, message.frame.height);
      Put(at, static_cast<std::uint32_t>(message.frame.format));
      // The reserved field, which Decode insists is zero; it also puts stride at payload offset
      // 16, a multiple of 8.
      Put(at, std::uint32_t{0});
      Put(at, message.frame.stride);
      Put(at, message.frame.sequence);
      break;
    case RelayMessageType::ChangeResolution:
    case RelayMessageType::ResolutionChanged:
      Put(at, message.width);
      Put(at, message.height);
      break;
    case RelayMessageType::StreamStateChanged:
      Put(at, static_cast<std::uint8_t>(message.streaming ? 1 : 0));
      break;
    default:
      break;
  }
  return kHeaderSize + payload;
}

Decoded Decode(std::span<const std::uint8_t> record, std::size_t descriptorCount) {
  Decoded out;
  // Decoded holds a UniqueFd, so the result is moved out, not copied. After BadValue the message
  // may be partly filled, so callers must look at the error first.
  auto fail = [&out](WireError error) {
    out.error = error;
    return std::move(out);
  };
  if (record.size() > kMaxMessageSize) return fail(WireError::Oversized);
  if (record.size() < kHeaderSize) return fail(WireError::TooShort);
  const std::uint8_t* at = record.data();
  if (Take<std::uint32_t>(at) != kMagic) return fail(WireError::BadMagic);
  if (Take<std::uint16_t>(at) != kVersion) return fail(WireError::BadVersion);
  const auto rawType = Take<std::uint16_t>(at);
  const auto length = Take<std::uint32_t>(at);
  if (!KnownType(rawType)) return fail(WireError::UnknownType);
  // The subtraction cannot wrap, as shorter records were refused above. A ChangeResolution record
  // of 20 bytes must state a length of 8.
  if (length != record.size() - kHeaderSize) return fail(WireError::LengthMismatch);
  const auto type = static_cast<RelayMessageType>(rawType);
  // Once this holds, every Take below stays inside the record.
  if (length != PayloadSize(type)) return fail(WireError::BadPayloadSize);
  if (descriptorCount > 1) return fail(WireError::TooManyDescriptors);
  if (RelayMessageCarriesFd(type) && descriptorCount == 0) return fail(WireError::MissingDescriptor);
  if (!RelayMessageCarriesFd(type) && descriptorCount != 0) return fail(WireError::UnexpectedDescriptor);

  out.message.type = type;
  switch (type) {
    case RelayMessageType::UpdateNewFrame:
    case RelayMessageType::PublishNewFrame: {
      out.message.frame.width = Take<std::uint32_t>(at);
      out.message.frame.height = Take<std::uint32_t>(at);
      const auto format = Take<std::uint32_t>(at);
      const auto reserved = Take<std::uint32_t>(at);
      // The format is compared as a raw number, so the cast below never yields an unknown
      // PixelFormat. Size and stride are not judged here; FrameDescriptor::blockSize does that.
      if (reserved != 0 || (format != static_cast<std::uint32_t>(PixelFormat::BGRA) &&
                            format != static_cast<std::uint32_t>(PixelFormat::NV12FullRange)))
        return fail(WireError::BadValue);
      out.message.frame.format = static_cast<PixelFormat>(format);
      out.message.frame.stride = Take<std::uint64_t>(at);
      out.message.frame.sequence = Take<std::uint64_t>(at);
      break;
    }
    case RelayMessageType::ChangeResolution:
    case RelayMessageType::ResolutionChanged:
      // Any 32-bit values pass, negative ones included; the range rule is IsAcceptableOutputSize.
      out.message.width = Take<std::int32_t>(at);
      out.message.height = Take<std::int32_t>(at);
      break;
    case RelayMessageType::StreamStateChanged: {
      const auto state = Take<std::uint8_t>(at);
      if (state > 1) return fail(WireError::BadValue);
      out.message.streaming = state == 1;
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace relay_wire
