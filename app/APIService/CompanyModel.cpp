#include "APIService/CompanyModel.h"

#include "APIService/StrictJsonObject.h"

namespace {

template <class T>
void PutOptional(nlohmann::json& object, const char* key, const std::optional<T>& value) {
  if (value) object[key] = *value;
}

}  // namespace

std::optional<NotificationModel> NotificationModel::decode(const nlohmann::json& value, std::string& error,
                                                           const std::string& path) {
  StrictJsonObject object(value, path, error);
  NotificationModel model;
  model._id = object.optional<std::string>("_id");
  model.content = object.optional<std::string>("content");
  model.date = object.optional<std::string>("date");
  if (!object.ok()) return std::nullopt;
  return model;
}

nlohmann::json NotificationModel::encode() const {
  nlohmann::json object = nlohmann::json::object();
  PutOptional(object, "_id", _id);
  PutOptional(object, "content", content);
  PutOptional(object, "date", date);
  return object;
}

std::optional<CompanyDataModel> CompanyDataModel::decode(const nlohmann::json& value, std::string& error,
                                                         const std::string& path) {
  StrictJsonObject object(value, path, error);
  CompanyDataModel model;
  model.name = object.required<std::string>("name");
  model.no = object.required<std::string>("no");
  model.vendor = object.required<std::vector<std::string>>("vendor");
  model.product = object.required<std::vector<std::string>>("product");
  model.redirectUrl = object.required<std::string>("redirectUrl");
  model.downloadUrl = object.required<std::string>("downloadUrl");
  model.contactUrl = object.required<std::string>("contactUrl");
  model.docUrl = object.required<std::string>("docUrl");
  model.stagingDownloadUrl = object.required<std::string>("stagingDownloadUrl");
  model.stagingContactUrl = object.required<std::string>("stagingContactUrl");
  model.stagingDocUrl = object.required<std::string>("stagingDocUrl");
  model.isActive = object.optional<bool>("isActive");
  model._id = object.optional<std::string>("_id");
  model.updateTime = object.optional<std::string>("updateTime");
  model.createTime = object.optional<std::string>("createTime");
  model.vender = object.optional<std::vector<std::string>>("vender");
  model._v = object.optional<std::int64_t>("__v");
  model.notification = object.optional<NotificationModel>("notification");
  if (!object.ok()) return std::nullopt;
  return model;
}

nlohmann::json CompanyDataModel::encode() const {
  nlohmann::json object = {{"name", name},
                           {"no", no},
                           {"vendor", vendor},
                           {"product", product},
                           {"redirectUrl", redirectUrl},
                           {"downloadUrl", downloadUrl},
                           {"contactUrl", contactUrl},
                           {"docUrl", docUrl},
                           {"stagingDownloadUrl", stagingDownloadUrl},
                           {"stagingContactUrl", stagingContactUrl},
                           {"stagingDocUrl", stagingDocUrl}};
  PutOptional(object, "isActive", isActive);
  PutOptional(object, "_id", _id);
  PutOptional(object, "updateTime", updateTime);
  PutOptional(object, "createTime", createTime);
  PutOptional(object, "vender", vender);
  PutOptional(object, "__v", _v);
  if (notification) object["notification"] = notification->encode();
  return object;
}

std::optional<CompanyModel> CompanyModel::decode(const nlohmann::json& value, std::string& error,
                                                 const std::string& path) {
  StrictJsonObject object(value, path, error);
  CompanyModel model;
  model.success = object.required<bool>("success");
  model.errors = object.required<std::vector<std::string>>("errors");
  model.data = object.required<CompanyDataModel>("data");
  if (!object.ok()) return std::nullopt;
  return model;
}

nlohmann::json CompanyModel::encode() const {
  return {{"success", success}, {"errors", errors}, {"data", data.encode()}};
}
