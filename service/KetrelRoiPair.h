/*
 * Holds one region of the picture as plain values, each with a getter, a by-value setter and a
 * mutable reference. Nothing is checked or linked: a setter changes its own field only, so the
 * name-tag flags, texts and rectangles agree only if the filling code makes them agree.
 * LayoutResult builds such records from its compact RoiPairRecord entries and either hands them
 * out directly or turns them into dictionaries. There is no lock, so filling has to end before
 * another thread reads the record.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Dictionary.h"
#include "KetrelRect.h"

// One composed region of the output picture: which part of the panorama is drawn where, with
// its border, icons and name tag. Built on one thread and handed on unchanged; it crosses to
// the application as its dictionary() and is rebuilt there from it.
class KetrelRoiPair {
 public:
  // Gives a usable record without any input: empty texts, scale 1, type -1, all four edge entries
  // 1 and every flag false.
  KetrelRoiPair() = default;
  // Every key that is missing or holds another kind keeps its default; other keys are ignored.
  explicit KetrelRoiPair(const Dictionary& data);

  // A new map with the nineteen keys in their fixed order; isThumbnail has no key.
  Dictionary dictionary() const;

  const std::string& name() const { return name_; }
  // Taken by value and moved in, so a caller that passes a temporary or a moved string pays for no
  // second copy.
  void set_name(std::string value) { name_ = std::move(value); }
  // The reference points into this object: it ends with the record, and a write through it is seen
  // at once by name() and operator==.
  std::string& mutable_name() { return name_; }

  const std::string& company() const { return company_; }
  void set_company(std::string value) { company_ = std::move(value); }
  std::string& mutable_company() { return company_; }

  const std::string& title() const { return title_; }
  void set_title(std::string value) { title_ = std::move(value); }
  std::string& mutable_title() { return title_; }

  const KetrelRect& src_rect() const { return src_rect_; }
  // Replaces the whole rectangle, its id included if it carries one; to change one side in place,
  // use mutable_src_rect().
  void set_src_rect(KetrelRect value) { src_rect_ = std::move(value); }
  KetrelRect& mutable_src_rect() { return src_rect_; }

  const KetrelRect& dst_rect() const { return dst_rect_; }
  void set_dst_rect(KetrelRect value) { dst_rect_ = std::move(value); }
  KetrelRect& mutable_dst_rect() { return dst_rect_; }

  float scale() const { return scale_; }
  void set_scale(float value) { scale_ = value; }
  float& mutable_scale() { return scale_; }

  int64_t type() const { return type_; }
  void set_type(int64_t value) { type_ = value; }
  int64_t& mutable_type() { return type_; }

  bool is_dashed_line() const { return is_dashed_line_; }
  void set_is_dashed_line(bool value) { is_dashed_line_ = value; }
  bool& mutable_is_dashed_line() { return is_dashed_line_; }

  const std::vector<int64_t>& edge_config() const { return edge_config_; }
  void set_edge_config(std::vector<int64_t> value) { edge_config_ = std::move(value); }
  // Callers can change the length as well as the values through this; nothing here holds the list
  // to its four default entries.
  std::vector<int64_t>& mutable_edge_config() { return edge_config_; }

  bool has_border() const { return has_border_; }
  void set_has_border(bool value) { has_border_ = value; }
  bool& mutable_has_border() { return has_border_; }

  // Travels only with the C++ object. A record rebuilt from its dictionary has false here,
  // whatever the source record held.
  bool isThumbnail() const { return isThumbnail_; }
  void set_isThumbnail(bool value) { isThumbnail_ = value; }
  bool& mutable_isThumbnail() { return isThumbnail_; }

  bool has_pin_icon() const { return has_pin_icon_; }
  void set_has_pin_icon(bool value) { has_pin_icon_ = value; }
  bool& mutable_has_pin_icon() { return has_pin_icon_; }

  bool has_voice_indicator_icon() const { return has_voice_indicator_icon_; }
  void set_has_voice_indicator_icon(bool value) { has_voice_indicator_icon_ = value; }
  bool& mutable_has_voice_indicator_icon() { return has_voice_indicator_icon_; }

  bool has_anchor_point() const { return has_anchor_point_; }
  void set_has_anchor_point(bool value) { has_anchor_point_ = value; }
  bool& mutable_has_anchor_point() { return has_anchor_point_; }

  bool has_banner_drag_icon() const { return has_banner_drag_icon_; }
  void set_has_banner_drag_icon(bool value) { has_banner_drag_icon_ = value; }
  bool& mutable_has_banner_drag_icon() { return has_banner_drag_icon_; }

  bool has_ignore_icon() const { return has_ignore_icon_; }
  void set_has_ignore_icon(bool value) { has_ignore_icon_ = value; }
  bool& mutable_has_ignore_icon() { return has_ignore_icon_; }

  int64_t roi_id() const { return roi_id_; }
  void set_roi_id(int64_t value) { roi_id_ = value; }
  int64_t& mutable_roi_id() { return roi_id_; }

  bool has_nametag() const { return has_nametag_; }
  void set_has_nametag(bool value) { has_nametag_ = value; }
  bool& mutable_has_nametag() { return has_nametag_; }

  bool has_nametag_inside() const { return has_nametag_inside_; }
  void set_has_nametag_inside(bool value) { has_nametag_inside_ = value; }
  bool& mutable_has_nametag_inside() { return has_nametag_inside_; }

  bool has_nametag_outside() const { return has_nametag_outside_; }
  void set_has_nametag_outside(bool value) { has_nametag_outside_ = value; }
  bool& mutable_has_nametag_outside() { return has_nametag_outside_; }

  // Compares every field, isThumbnail_ too, so a record with that flag set differs from its own
  // dictionary round trip. The scale is compared exactly, without a tolerance.
  bool operator==(const KetrelRoiPair&) const = default;

 private:
  std::string name_;
  std::string company_;
  std::string title_;
  KetrelRect src_rect_;
  KetrelRect dst_rect_;
  // Neutral factor, so a record whose scale was never set does not shrink to nothing.
  float scale_ = 1.0f;
  // Minus one marks a type that was never set; 0 would look like a real value.
  int64_t type_ = -1;
  bool is_dashed_line_ = false;
  // Starts with four entries, all 1, so a reader that indexes the four finds them even when no
  // configuration was given.
  std::vector<int64_t> edge_config_{1, 1, 1, 1};
  bool has_border_ = false;
  bool isThumbnail_ = false;
  bool has_pin_icon_ = false;
  bool has_voice_indicator_icon_ = false;
  bool has_anchor_point_ = false;
  bool has_banner_drag_icon_ = false;
  bool has_ignore_icon_ = false;
  int64_t roi_id_ = 0;
  bool has_nametag_ = false;
  bool has_nametag_inside_ = false;
  bool has_nametag_outside_ = false;
};
