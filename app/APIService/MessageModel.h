#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

// The error answer of any request: {"message"}, required.
struct MessageModel {
  std::string message;

  static std::optional<MessageModel> decode(const nlohmann::json& value, std::string& error,
                                            const std::string& path = {});
  nlohmann::json encode() const { return {{"message", message}}; }
  std::string description() const { return encode().dump(); }
  bool operator==(const MessageModel&) const = default;
};
