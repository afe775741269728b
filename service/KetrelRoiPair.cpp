#include "KetrelRoiPair.h"

namespace {

void ReadText(const Dictionary& data, const char* key, std::string& field) {
  if (const DictValue* v = data.Find(key))
    if (const std::string* text = v->AsText()) field = *text;
}

void ReadBool(const Dictionary& data, const char* key, bool& field) {
  if (const DictValue* v = data.Find(key))
    if (const bool* flag = v->AsBool()) field = *flag;
}

void ReadInteger(const Dictionary& data, const char* key, int64_t& field) {
  if (const DictValue* v = data.Find(key))
    if (const int64_t* number = v->AsInteger()) field = *number;
}

void ReadRect(const Dictionary& data, const char* key, KetrelRect& field) {
  if (const DictValue* v = data.Find(key))
    if (const Dictionary* nested = v->AsMap()) field = KetrelRect(*nested);
}

}  // namespace

KetrelRoiPair::KetrelRoiPair(const Dictionary& data) {
  if (data.empty()) return;
  ReadText(data, "name", name_);
  ReadText(data, "company", company_);
  ReadText(data, "title", title_);
  ReadRect(data, "src_rect", src_rect_);
  ReadRect(data, "dst_rect", dst_rect_);
  if (const DictValue* v = data.Find("scale"))
    if (const float* number = v->AsFloat()) scale_ = *number;
  ReadBool(data, "is_dashed_line", is_dashed_line_);
  if (const DictValue* v = data.Find("edge_config"))
    if (const auto* list = v->AsIntegerList()) edge_config_ = *list;
  ReadBool(data, "has_border", has_border_);
  ReadBool(data, "has_pin_icon", has_pin_icon_);
  ReadBool(data, "has_voice_indicator_icon", has_voice_indicator_icon_);
  ReadBool(data, "has_anchor_point", has_anchor_point_);
  ReadBool(data, "has_banner_drag_icon", has_banner_drag_icon_);
  ReadBool(data, "has_ignore_icon", has_ignore_icon_);
  ReadInteger(data, "type", type_);
  ReadBool(data, "has_nametag", has_nametag_);
  ReadBool(data, "has_nametag_inside", has_nametag_inside_);
  ReadBool(data, "has_nametag_outside", has_nametag_outside_);
  ReadInteger(data, "roi_id", roi_id_);
}

Dictionary KetrelRoiPair::dictionary() const {
  Dictionary map;
  map.Set("roi_id", DictValue::Integer(roi_id_));
  map.Set("name", DictValue::Text(name_));
  map.Set("company", DictValue::Text(company_));
  map.Set("title", DictValue::Text(title_));
  map.Set("scale", DictValue::Float(scale_));
  map.Set("is_dashed_line", DictValue::Bool(is_dashed_line_));
  map.Set("edge_config", DictValue::IntegerList(edge_config_));
  map.Set("has_border", DictValue::Bool(has_border_));
  map.Set("has_pin_icon", DictValue::Bool(has_pin_icon_));
  map.Set("has_voice_indicator_icon", DictValue::Bool(has_voice_indicator_icon_));
  map.Set("has_anchor_point", DictValue::Bool(has_anchor_point_));
  map.Set("has_banner_drag_icon", DictValue::Bool(has_banner_drag_icon_));
  map.Set("has_ignore_icon", DictValue::Bool(has_ignore_icon_));
  map.Set("has_nametag", DictValue::Bool(has_nametag_));
  map.Set("has_nametag_inside", DictValue::Bool(has_nametag_inside_));
  map.Set("has_nametag_outside", DictValue::Bool(has_nametag_outside_));
  map.Set("src_rect", DictValue::Map(src_rect_.dictionary()));
  map.Set("dst_rect", DictValue::Map(dst_rect_.dictionary()));
  map.Set("type", DictValue::Integer(type_));
  return map;
}
