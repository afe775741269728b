/*
 * Walks a HID report descriptor once, item by item, and derives the longest input report and the
 * usage of the first collection. Global items update the running `globals`, and an Input item adds
 * its bits to the total of the report id in force at that point. Totals are compared only after
 * the walk, because the fields of one report id may be spread over the descriptor. An item that
 * runs past the end, or a pop without a push, gives an empty result.
 */
#include "hid/HidReportDescriptor.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// These values hold until a later global item changes them, so push and pop copy the whole struct.
struct Globals {
  std::uint32_t usagePage = 0;
  std::uint32_t reportSize = 0;
  std::uint32_t reportCount = 0;
  std::uint32_t reportId = 0;
};

}  // namespace

std::optional<HidDescriptorSummary> SummariseHidReportDescriptor(std::span<const std::uint8_t> descriptor) {
  HidDescriptorSummary summary;
  Globals globals;
  std::vector<Globals> stack;
  std::map<std::uint32_t, std::uint64_t> input_bits;  // per report id
  bool uses_report_ids = false;
  bool seen_collection = false;
  std::optional<std::uint32_t> first_usage;

  std::size_t at = 0;
  while (at < descriptor.size()) {
    const std::uint8_t prefix = descriptor[at];
    if (prefix == 0xFE) {  // long item: size, tag, data; carries nothing we need
      if (at + 2 >= descriptor.size()) return std::nullopt;
      const std::size_t size = descriptor[at + 1];
      at += 3 + size;
      if (at > descriptor.size()) return std::nullopt;
      continue;
    }
    // Size code 3 stands for four bytes. Prefix 0x75, for example, splits into tag 7, type 1 and
    // one data byte: a report size.
    const std::size_t size = (prefix & 0x03) == 3 ? 4 : (prefix & 0x03);
    if (at + 1 + size > descriptor.size()) return std::nullopt;
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) value |= std::uint32_t{descriptor[at + 1 + i]} << (8 * i);
    const int type = (prefix >> 2) & 0x03;
    const int tag = prefix >> 4;
    at += 1 + size;

    if (type == 0) {  // main
      if (tag == 0x8) {
        input_bits[globals.reportId] += std::uint64_t{globals.reportSize} * globals.reportCount;
      } else if (tag == 0xA && !seen_collection) {
        seen_collection = true;
        summary.usagePage = static_cast<int>(globals.usagePage);
        if (first_usage) {
          // A four-byte usage carries its own page in the upper half.
          if (*first_usage > 0xFFFF) summary.usagePage = static_cast<int>(*first_usage >> 16);
          summary.usage = static_cast<int>(*first_usage & 0xFFFF);
        }
      }
    } else if (type == 1) {  // global
      switch (tag) {
        case 0x0: globals.usagePage = value; break;
        case 0x7: globals.reportSize = value; break;
        case 0x8:
          globals.reportId = value;
          uses_report_ids = true;
          break;
        case 0x9: globals.reportCount = value; break;
        case 0xA: stack.push_back(globals); break;
        case 0xB:
          if (stack.empty()) return std::nullopt;
          globals = stack.back();
          stack.pop_back();
          break;
        default: break;
      }
    } else if (type == 2) {  // local
      if (tag == 0x0 && !seen_collection && !first_usage) first_usage = value;
    }
  }

  std::uint64_t longest_bits = 0;
  for (const auto& [id, bits] : input_bits) longest_bits = std::max(longest_bits, bits);
  // Rounds up to whole bytes, then adds the id byte: 63 fields of 8 bits are 504 bits, so 63
  // bytes, or 64 with report ids.
  const std::uint64_t bytes = (longest_bits + 7) / 8 + (uses_report_ids ? 1 : 0);
  if (bytes > 0xFFFF) return std::nullopt;
  summary.maxInputReportSize = static_cast<int>(bytes);
  return summary;
}
