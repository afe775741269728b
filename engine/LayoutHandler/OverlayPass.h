#pragma once

#include <string>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "LayoutHandler/BorderRenderer.h"
#include "LayoutHandler/IconRenderer.h"
#include "LayoutHandler/LayoutDrawSettings.h"
#include "LayoutHandler/NameTagLines.h"
#include "LayoutHandler/NameTagRenderer.h"
#include "LayoutHandler/OverlayImages.h"
#include "LayoutHandler/RenderSet.h"

// The two overlay passes that decorate a composed picture pair by pair: border, name tags and
// icons, as the pairs' edge and icon flags ask. Drawing errors are logged, never thrown.
class OverlayPass {
 public:
  OverlayPass(const OverlayImages& images, const NameTagLines::LinesMap& name_lines,
              const NameTagLines::LinesMap& company_title);

  void SetSettings(const LayoutDrawSettings& settings);

  // Edit view: border (edit scale, dashed when the pair says so), tags above the rect, anchor
  // points, banner drag, voice, ignore and pin icons.
  void DrawRenderSetBordersEditView(render_set& set, Ketrel_ROIPairType type);
  // Display view: the tag band inside the rect, a solid border (output scale) and the pin icon.
  void DrawRenderSetBordersDisplayView(render_set& set, Ketrel_ROIPairType type);

 private:
  void DrawEditPair(const render_set& set, const roi_pair& pair, const rect& valid);
  void DrawDisplayPair(const render_set& set, const roi_pair& pair, const rect& valid);
  static rect ValidRange(const render_set& set, const roi_pair& pair, Ketrel_ROIPairType type);

  const OverlayImages& images_;
  NameTagLines tag_lines_;
  LayoutDrawSettings settings_;
  BorderRenderer borders_;
  IconRenderer icons_;
  NameTagRenderer tags_;
  std::vector<rect> one_rect_;
  std::vector<std::string> lines_;
};
