/*
 * Builds the text of a name tag from two maps that are only referenced, so both must outlive this
 * object. Each view method clears the caller's vector first, and an unknown id is not an error.
 */
#include "LayoutHandler/NameTagLines.h"

// The pointer refers into the map and is valid only while that entry stays unchanged.
const std::string* NameTagLines::CompanyTitle(int tag_id, size_t index) const {
  const auto it = company_title_.find(tag_id);
  if (it == company_title_.end() || it->second.size() <= index) return nullptr;
  return &it->second[index];
}

void NameTagLines::EditViewLines(int tag_id, int hover_id, std::vector<std::string>& out) const {
  out.clear();
  // Without the -1 test, a tag with id -1 would count as hovered whenever nothing is.
  if (hover_id != -1 && tag_id == hover_id) {
    const std::string* company = CompanyTitle(tag_id, 0);
    const std::string* title = CompanyTitle(tag_id, 1);
    out.push_back(company && !company->empty() ? *company : "Company");
    out.push_back(title && !title->empty() ? *title : "Title");
    return;
  }
  const auto it = name_lines_.find(tag_id);
  if (it != name_lines_.end()) out = it->second;
}

void NameTagLines::DisplayViewLines(int tag_id, bool extra_tag, std::vector<std::string>& out) const {
  out.clear();
  const auto names = name_lines_.find(tag_id);
  if (!extra_tag) {
    if (names != name_lines_.end()) out = names->second;
    return;
  }
  const std::string* company = CompanyTitle(tag_id, 0);
  const std::string* title = CompanyTitle(tag_id, 1);
  std::string line = company ? *company : std::string();
  // Company A, title B and name C give "A B-C"; without a title "A-C", with only a name "C". With
  // nothing known, one empty line is still pushed.
  if (title && !title->empty()) {
    if (!line.empty()) line += " ";
    line += *title;
    line += "-";
  } else if (!line.empty()) {
    line += "-";
  }
  if (names != name_lines_.end() && !names->second.empty()) line += names->second.front();
  out.push_back(std::move(line));
}
