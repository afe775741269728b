#pragma once

#include "KetrelRecognizerTypes.h"
#include "KetrelTypes.h"

// One region of interest: what is shown, what the trackers follow, and who is in it.
struct Extended_Rect {
  static constexpr int kManual = 1;
  static constexpr int kDetected = 2;

  rect display_rect;  // enlarged and clamped; handed to the layout engine
  rect track_rect;    // as last detected, tracked or drawn; handed to the trackers
  int age = 0;        // detection passes since a detection last matched it
  int source = kManual;
  bool is_tracked = false;
  PersonInfo person_info;  // blank: ids -1, texts empty

  int id() const { return track_rect.id; }
  bool is_detected() const { return source == kDetected; }
};

// Ids and flags by value; each text up to its terminating zero into a cleared field, so no
// bytes after the zero travel and the copy is always terminated.
void CopyPersonInfo(const PersonInfo& from, PersonInfo& to);
// The same result for a `to` whose texts are already cleared after their zero (blank, or made
// by these copies): only the bytes up to the longer of the old and the new text are written.
void RewritePersonInfo(const PersonInfo& from, PersonInfo& to);
