#include "KetrelRect.h"

KetrelRect::KetrelRect(const Dictionary& data) {
  if (const DictValue* v = data.Find("rect"))
    if (const DictRect* r = v->AsRect()) rect_ = *r;
  if (const DictValue* v = data.Find("rect_id"))
    if (const int64_t* id = v->AsInteger()) rect_id_ = *id;
}

Dictionary KetrelRect::dictionary() const {
  Dictionary map;
  map.Set("rect", DictValue::Rect(rect_));
  map.Set("rect_id", DictValue::Integer(rect_id_));
  return map;
}
