#include "APIService/CheckModel.h"

#include "APIService/StrictJsonObject.h"

std::optional<CheckDataModel> CheckDataModel::decode(const nlohmann::json& value, std::string& error,
                                                     const std::string& path) {
  StrictJsonObject object(value, path, error);
  CheckDataModel model;
  model.hasNewVersion = object.required<bool>("hasNewVersion");
  model.version = object.required<std::string>("version");
  model.hasNewFwVersion = object.required<bool>("hasNewFwVersion");
  model.fwVersion = object.required<std::string>("fwVersion");
  if (!object.ok()) return std::nullopt;
  return model;
}

nlohmann::json CheckDataModel::encode() const {
  return {{"hasNewVersion", hasNewVersion}, {"version", version}, {"hasNewFwVersion", hasNewFwVersion},
          {"fwVersion", fwVersion}};
}

std::optional<CheckModel> CheckModel::decode(const nlohmann::json& value, std::string& error,
                                             const std::string& path) {
  StrictJsonObject object(value, path, error);
  CheckModel model;
  model.success = object.required<bool>("success");
  model.errors = object.required<std::vector<std::string>>("errors");
  model.data = object.required<CheckDataModel>("data");
  if (!object.ok()) return std::nullopt;
  return model;
}

nlohmann::json CheckModel::encode() const {
  return {{"success", success}, {"errors", errors}, {"data", data.encode()}};
}
