/*
 * Turns a command and an optional payload into one fixed-size output report, and turns report
 * bytes back into text. sendCommad trims and passes on to write, which has commandFrame build the
 * frame and gives it to the back end under the device name held in deviceInfo. The frame size is
 * also read from deviceInfo, so a device with a report size of 0 gets every frame refused.
 */
#include "HIDComm.h"

#include <utility>

namespace {

bool IsTrimmed(unsigned char c) {
  // ASCII white space and line breaks, and the two Latin-1 ones (next line, no-break space).
  return c == ' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0;
}

}  // namespace

HIDComm::HIDComm(HIDDevice device, HidBackend& backend, PrintLine print)
    : deviceInfo(std::move(device)), backend_(backend), print_(std::move(print)) {}

bool HIDComm::sendCommad(std::string_view command, std::optional<std::span<const std::uint8_t>> payload) {
  // Trimming only narrows a view, so the bytes are not copied and must stay valid until write
  // returns. A command of white space alone becomes a frame with L = 0.
  std::size_t begin = 0, end = command.size();
  while (begin < end && IsTrimmed(static_cast<unsigned char>(command[begin]))) ++begin;
  while (end > begin && IsTrimmed(static_cast<unsigned char>(command[end - 1]))) --end;
  const std::string_view trimmed = command.substr(begin, end - begin);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(trimmed.data());
  return write({bytes, trimmed.size()}, payload);
}

std::optional<std::vector<std::uint8_t>> HIDComm::commandFrame(std::span<const std::uint8_t> command,
                                                               std::optional<std::span<const std::uint8_t>> payload,
                                                               int reportSize) {
  // L and P each travel in one byte, hence the limit of 255. The sign check must come before the
  // casts to size_t below, where a negative size would turn huge.
  if (command.size() > 255 || (payload && payload->size() > 255) || reportSize <= 0) return std::nullopt;
  // Id and L take 2 bytes and the terminator 1: "get_type" without payload needs 2 + 8 + 0 + 1 =
  // 11. An empty payload still adds its P byte, unlike an absent one.
  const std::size_t content = 2 + command.size() + (payload ? 1 + payload->size() : 0) + 1;
  if (content > static_cast<std::size_t>(reportSize)) return std::nullopt;
  std::vector<std::uint8_t> frame(static_cast<std::size_t>(reportSize), 0);
  std::size_t at = 0;
  frame[at++] = kReportId;
  frame[at++] = static_cast<std::uint8_t>(command.size());
  for (std::uint8_t byte : command) frame[at++] = byte;
  if (payload) {
    frame[at++] = static_cast<std::uint8_t>(payload->size());
    for (std::uint8_t byte : *payload) frame[at++] = byte;
  }
  return frame;  // the 0x00 terminator and the padding are already zero
}

bool HIDComm::write(std::span<const std::uint8_t> command, std::optional<std::span<const std::uint8_t>> payload) {
  const auto frame = commandFrame(command, payload, deviceInfo.reportSize);
  if (!frame) {
    print_("Output data too large for USB report");
    return false;
  }
  return backend_.SetOutputReport(deviceInfo.device, kReportId, *frame);
}

std::string HIDComm::convertByteDataToString(std::span<const std::uint8_t> report, bool removeId, bool cleanGarbage) {
  if (removeId && !report.empty()) report = report.subspan(1);
  if (cleanGarbage) {
    for (std::size_t i = 0; i < report.size(); ++i) {
      if (report[i] == 0) {
        report = report.first(i);
        break;
      }
    }
  }
  // Trimming comes before the conversion, while each character is still a single byte.
  std::size_t begin = 0, end = report.size();
  while (begin < end && IsTrimmed(report[begin])) ++begin;
  while (end > begin && IsTrimmed(report[end - 1])) --end;
  std::string text;
  text.reserve(end - begin);
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint8_t byte = report[i];
    if (byte < 0x80) {
      text.push_back(static_cast<char>(byte));
    } else {
      // Codes from 0x80 up take two UTF-8 bytes: 0xE9 becomes 0xC3 0xA9.
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}
