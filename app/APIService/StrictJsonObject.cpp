#include "APIService/StrictJsonObject.h"

StrictJsonObject::StrictJsonObject(const nlohmann::json& value, std::string path, std::string& error)
    : value_(value), path_(std::move(path)), error_(error) {
  error_.clear();
  if (!value_.is_object()) error_ = (path_.empty() ? std::string("the answer") : path_) + ": is not an object";
}

const nlohmann::json* StrictJsonObject::find(const char* key) const {
  if (!value_.is_object()) return nullptr;
  auto it = value_.find(key);
  return it == value_.end() ? nullptr : &*it;
}

std::string StrictJsonObject::pathOf(const char* key) const { return path_.empty() ? key : path_ + "." + key; }

void StrictJsonObject::fail(const char* key, const char* what) {
  if (ok()) error_ = pathOf(key) + ": " + what;
}
