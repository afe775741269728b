#pragma once

// Which picture an overlay is drawn for: the edit view (the whole panorama in a window) or the
// composed display view.
enum LayoutViewType : int { kEditView = 0, kDisplayView = 1 };
