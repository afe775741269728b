#pragma once

#include <map>
#include <string>
#include <vector>

// Chooses the text lines of a rect's name tag from the frame's name-tag maps: rect id to one or
// two name lines, and rect id to (company, title).
class NameTagLines {
 public:
  using LinesMap = std::map<int, std::vector<std::string>>;

  NameTagLines(const LinesMap& name_lines, const LinesMap& company_title)
      : name_lines_(name_lines), company_title_(company_title) {}

  // The hovered rect shows its company and title ("Company" and "Title" when not known), every
  // other rect its name lines.
  void EditViewLines(int tag_id, int hover_id, std::vector<std::string>& out) const;
  // One line "company title-name" with the extra tag on, else the name lines.
  void DisplayViewLines(int tag_id, bool extra_tag, std::vector<std::string>& out) const;

 private:
  const std::string* CompanyTitle(int tag_id, size_t index) const;

  const LinesMap& name_lines_;
  const LinesMap& company_title_;
};
