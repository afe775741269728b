#pragma once

#include <utility>
#include <vector>

#include "KetrelLayoutTypes.h"
#include "LayoutHandler/LayoutDrawSettings.h"
#include "LayoutHandler/LayoutViewType.h"
#include "LayoutHandler/NameTagLines.h"
#include "LayoutHandler/OverlayImages.h"
#include "LayoutHandler/OverlayPass.h"
#include "LayoutHandler/RenderSet.h"
#include "LayoutHandler/RenderSetComposer.h"

// Composes one pair list of a frame into its picture: image pairs are scaled and decorated,
// default-logo pairs scaled from the logo, border-and-icon pairs only decorated.
class LayoutDrawer {
 public:
  LayoutDrawer(const OverlayImages& images, const NameTagLines::LinesMap& name_lines,
               const NameTagLines::LinesMap& company_title)
      : overlay_(images, name_lines, company_title) {}
  // Draws with `scaler`, which its owner sizes through `grow`.
  LayoutDrawer(const OverlayImages& images, const NameTagLines::LinesMap& name_lines,
               const NameTagLines::LinesMap& company_title, NV12Scaler& scaler, RenderSetComposer::GrowScaler grow)
      : composer_(scaler, std::move(grow)), overlay_(images, name_lines, company_title) {}

  void SetSettings(const LayoutDrawSettings& settings);

  // The render sets of the frame: `main` (panorama into the output picture), `logo` (default
  // logo into the output picture) and `edit` (panorama into the edit view).
  struct RenderSets {
    render_set& main;
    render_set& logo;
    render_set& edit;
  };

  // Draws `pairs` as list `type` of `view`; combinations without a picture do nothing. The
  // set's pair vector is empty afterwards.
  void DrawLayout(LayoutViewType view, Ketrel_ROIPairType type, const std::vector<roi_pair>& pairs,
                  const RenderSets& sets);

  RenderSetComposer& composer() { return composer_; }

 private:
  LayoutDrawSettings settings_;
  RenderSetComposer composer_;
  OverlayPass overlay_;
};
