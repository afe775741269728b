#include "APIService/MessageModel.h"

#include "APIService/StrictJsonObject.h"

std::optional<MessageModel> MessageModel::decode(const nlohmann::json& value, std::string& error,
                                                 const std::string& path) {
  StrictJsonObject object(value, path, error);
  MessageModel model;
  model.message = object.required<std::string>("message");
  if (!object.ok()) return std::nullopt;
  return model;
}
