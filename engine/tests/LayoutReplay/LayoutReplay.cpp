/*
 * Reads a log of layout calls and repeats them on a fresh layout, writing what the layout answers
 * and publishes as text. Calls() maps each method name to a function that reads the arguments in
 * recorded order and makes the call only if they were readable. ReadLayoutCalls checks names
 * against that same table. Run sets a manual clock to each call's time stamp, so timing follows
 * the log and not the machine. After a call that lays out a frame it also writes the published
 * lists.
 */
#include "LayoutReplay/LayoutReplay.h"

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/ManualLayoutClock.h"
#include "LayoutReplay/LayoutCallText.h"
#include "Layout_Impl.h"
#include "Layout_Setting_Impl.h"

namespace {

using layout_text::ArgReader;
using layout_text::Float;

// A recorded capacity past this is not a caller's list.
constexpr int kMaxCapacity = 1 << 16;

// Floats are written with enough digits to tell any two values apart, so even the smallest change
// in a coordinate shows up in the text.
std::string RectText(const rect& r) {
  return Float(r.x) + ' ' + Float(r.y) + ' ' + Float(r.width) + ' ' + Float(r.height) + ' ' + std::to_string(r.id);
}

// One pair per line, with a leading space that sets it apart from the list heading above it.
void WritePair(const roi_pair& p, std::ostream& out) {
  out << " src " << RectText(p.src_rect) << " dst " << RectText(p.dst_rect) << " scale " << Float(p.scale) << " dashed "
      << (p.is_dashed_line ? 1 : 0) << " edges " << p.edge_flags << " icons " << p.icon_flags << " color " << p.color[0]
      << ' ' << p.color[1] << ' ' << p.color[2] << " tag " << p.tag_id << " type " << p.type << '\n';
}

// Asks for the count first and then for exactly that many pairs, as a caller of the interface
// would. The edit flag selects the subwindow getters.
void WriteList(const char* name, bool edit, Ketrel_ROIPairType type, IKETREL_LAYOUT& layout, std::ostream& out) {
  int count = 0;
  const bool counted = edit ? layout.GetSubwindowROIPairCount(type, &count) : layout.GetROIPairCount(type, &count);
  // A refused count is written as -1, so it stays distinct from an empty list, written as 0.
  out << name << ' ' << (counted ? count : -1) << '\n';
  if (!counted || count <= 0) return;
  std::vector<roi_pair> pairs(static_cast<size_t>(count));
  const bool copied =
      edit ? layout.GetSubwindowROIPairs(type, count, pairs.data()) : layout.GetROIPairs(type, count, pairs.data());
  if (!copied) {
    out << " not copied\n";
    return;
  }
  for (const roi_pair& p : pairs) WritePair(p, out);
}

// The objects a recording drives, and where answers go.
struct Targets {
  IKETREL_LAYOUT& layout;
  IKETREL_LAYOUT_SETTING& setting;
  std::ostream& out;
  const LayoutCall& call;

  // Starts an answer such as "@12 SetPinIcon ->", where 12 is the call's line in the recording, so
  // a difference leads straight back to its cause. The caller adds the values and the line end.
  std::ostream& Answer() { return out << '@' << call.line << ' ' << call.method << " ->"; }
};

using Apply = std::function<void(ArgReader&, Targets&)>;

// Calls that answer with a bool and take one path.
Apply PathCall(bool (IKETREL_LAYOUT::*load)(const char*)) {
  // Builds the table entry for one loader; the member pointer is captured by value because the
  // entry outlives this function's argument. A null path in the recording is passed on as null,
  // not as an empty string.
  return [load](ArgReader& a, Targets& t) {
    std::string path;
    const bool present = a.String(path);
    if (a.failed()) return;
    t.Answer() << ' ' << ((t.layout.*load)(present ? path.c_str() : nullptr) ? 1 : 0) << '\n';
  };
}

const std::map<std::string, Apply>& Calls() {
  // Filled once, on first use, by the lambda called at its end; later calls return the same map.
  static const std::map<std::string, Apply> calls = [] {
    std::map<std::string, Apply> m;
    auto init = [](bool re) {
      return [re](ArgReader& a, Targets& t) {
        const bool is_360 = a.Bool();
        // Each declarator is finished before the next begins, so the tokens are read from left to
        // right. Placed directly in the argument list of the call, the reads would run in an
        // unspecified order. The same pattern is used throughout the table.
        const int sw = a.Int(), sh = a.Int(), ow = a.Int(), oh = a.Int(), ew = a.Int(), eh = a.Int();
        const bool unused = a.Bool();
        // An unreadable argument was replaced by zero or false, which must not reach the layout;
        // Run reports the error after this returns.
        if (a.failed()) return;
        if (re) t.layout.ReInitialize(is_360, sw, sh, ow, oh, ew, eh, unused);
        else t.layout.Initialize(is_360, sw, sh, ow, oh, ew, eh, unused);
      };
    };
    m["Initialize"] = init(false);
    m["ReInitialize"] = init(true);
    m["SetTarrowCameraFOV"] = [](ArgReader& a, Targets& t) {
      const int v0 = a.Int(), v1 = a.Int(), v2 = a.Int(), v3 = a.Int(), v4 = a.Int();
      if (!a.failed()) t.Answer() << ' ' << t.layout.SetTarrowCameraFOV(v0, v1, v2, v3, v4) << '\n';
    };
    m["SetVerticalFOVShiftValue"] = [](ArgReader& a, Targets& t) {
      const int v = a.Int();
      if (!a.failed()) t.Answer() << ' ' << t.layout.SetVerticalFOVShiftValue(v) << '\n';
    };
    m["SetDefaultLogo"] = PathCall(&IKETREL_LAYOUT::SetDefaultLogo);
    m["SetVoiceIndicatorIcon"] = PathCall(&IKETREL_LAYOUT::SetVoiceIndicatorIcon);
    m["SetPinIcon"] = PathCall(&IKETREL_LAYOUT::SetPinIcon);
    m["SetAnchorPointSymbol"] = PathCall(&IKETREL_LAYOUT::SetAnchorPointSymbol);
    m["SetIgnoreIcon"] = PathCall(&IKETREL_LAYOUT::SetIgnoreIcon);
    m["SetLookupFilterTexture"] = PathCall(&IKETREL_LAYOUT::SetLookupFilterTexture);
    // Does not fit PathCall because three integers follow the path.
    m["SetDisplayBannerDragIcon"] = [](ArgReader& a, Targets& t) {
      std::string path;
      const bool present = a.String(path);
      const int w = a.Int(), h = a.Int(), v = a.Int();
      if (!a.failed())
        t.Answer() << ' ' << t.layout.SetDisplayBannerDragIcon(present ? path.c_str() : nullptr, w, h, v) << '\n';
    };
    m["SetNameTagBackground"] = [](ArgReader& a, Targets& t) {
      std::string path;
      const bool present = a.String(path);
      const int type = a.Int();
      if (!a.failed())
        t.Answer() << ' ' << t.layout.SetNameTagBackground(present ? path.c_str() : nullptr, type) << '\n';
    };
    // The next three helpers make entries for setters with a single argument. These setters return
    // nothing, so no answer line is written; their effect shows in later answers and frames.
    auto flag = [](void (IKETREL_LAYOUT::*set)(bool)) {
      return [set](ArgReader& a, Targets& t) {
        const bool v = a.Bool();
        if (!a.failed()) (t.layout.*set)(v);
      };
    };
    auto number = [](void (IKETREL_LAYOUT::*set)(int)) {
      return [set](ArgReader& a, Targets& t) {
        const int v = a.Int();
        if (!a.failed()) (t.layout.*set)(v);
      };
    };
    auto mask = [](void (IKETREL_LAYOUT::*set)(unsigned)) {
      return [set](ArgReader& a, Targets& t) {
        // Unsigned reads the full 32-bit range and refuses negative numbers, which Int would let
        // through.
        const unsigned v = a.Unsigned();
        if (!a.failed()) (t.layout.*set)(v);
      };
    };
    m["EnableBeamforming"] = flag(&IKETREL_LAYOUT::EnableBeamforming);
    m["EnableMirror"] = flag(&IKETREL_LAYOUT::EnableMirror);
    m["EnableGridModeMerge"] = flag(&IKETREL_LAYOUT::EnableGridModeMerge);
    m["EnableSubwindowRectDisplay"] = flag(&IKETREL_LAYOUT::EnableSubwindowRectDisplay);
    m["DisplayViewShowExtraTag"] = flag(&IKETREL_LAYOUT::DisplayViewShowExtraTag);
    m["SetDisplayMode"] = number(&IKETREL_LAYOUT::SetDisplayMode);
    m["SetFocusModePattern"] = number(&IKETREL_LAYOUT::SetFocusModePattern);
    m["SetDisplayBannerOffset"] = number(&IKETREL_LAYOUT::SetDisplayBannerOffset);
    m["SetGridModeGridMaximum"] = number(&IKETREL_LAYOUT::SetGridModeGridMaximum);
    m["SetComposeModeGridMaximum"] = number(&IKETREL_LAYOUT::SetComposeModeGridMaximum);
    m["SetPIPSmallWindowSize"] = number(&IKETREL_LAYOUT::SetPIPSmallWindowSize);
    m["SetBasePositionSrcXOffset"] = number(&IKETREL_LAYOUT::SetBasePositionSrcXOffset);
    m["SetAngleTolerance"] = number(&IKETREL_LAYOUT::SetAngleTolerance);
    m["RemoveNameTag"] = number(&IKETREL_LAYOUT::RemoveNameTag);
    m["SetDraggingRect"] = number(&IKETREL_LAYOUT::SetDraggingRect);
    m["SetManualRect"] = number(&IKETREL_LAYOUT::SetManualRect);
    m["SetMouseHoverRect"] = number(&IKETREL_LAYOUT::SetMouseHoverRect);
    m["SetSubwindowRectVisible"] = mask(&IKETREL_LAYOUT::SetSubwindowRectVisible);
    m["SetSubwindowIconVisible"] = mask(&IKETREL_LAYOUT::SetSubwindowIconVisible);
    m["SetFocusModeROIExtendPixel"] = mask(&IKETREL_LAYOUT::SetFocusModeROIExtendPixel);
    m["SetRectColor"] = [](ArgReader& a, Targets& t) {
      const int type = a.Int(), y = a.Int(), u = a.Int(), v = a.Int();
      if (!a.failed()) t.layout.SetRectColor(type, y, u, v);
    };
    m["SetVADAndDOA"] = [](ArgReader& a, Targets& t) {
      const bool voice = a.Bool();
      const int angle = a.Int();
      if (!a.failed()) t.layout.SetVADAndDOA(voice, angle);
    };
    // Each list brings its own count and null marker, so one may be null while the other is not.
    // The recorded count is passed on even with a null pointer.
    m["SetRects"] = [](ArgReader& a, Targets& t) {
      std::vector<rect> tracked, untracked;
      int n = 0, k = 0;
      const bool has_tracked = a.Rects(tracked, n);
      const bool has_untracked = a.Rects(untracked, k);
      if (!a.failed())
        t.layout.SetRects(has_tracked ? tracked.data() : nullptr, n, has_untracked ? untracked.data() : nullptr, k);
    };
    m["SetObstacleRects"] = [](ArgReader& a, Targets& t) {
      std::vector<rect> rects;
      int n = 0;
      const bool present = a.Rects(rects, n);
      if (!a.failed()) t.layout.SetObstacleRects(present ? rects.data() : nullptr, n);
    };
    m["SetPinIds"] = [](ArgReader& a, Targets& t) {
      std::vector<int> ids;
      int n = 0;
      const bool present = a.Ints(ids, n);
      // The interface takes the count before the pointer here, the reverse of SetObstacleRects.
      if (!a.failed()) t.layout.SetPinIds(n, present ? ids.data() : nullptr);
    };
    m["SetFixedRect"] = [](ArgReader& a, Targets& t) {
      const int mode = a.Int();
      const rect r = a.Rect();
      if (!a.failed()) t.layout.SetFixedRect(mode, r);
    };
    m["SetNameTag"] = [](ArgReader& a, Targets& t) {
      const int id = a.Int();
      std::string name, company, title;
      // Three separate null markers: a name without a company or title replays with null for
      // those, not with empty strings.
      const bool n = a.String(name), c = a.String(company), ti = a.String(title);
      if (!a.failed())
        t.layout.SetNameTag(id, n ? name.c_str() : nullptr, c ? company.c_str() : nullptr,
                            ti ? title.c_str() : nullptr);
    };
    // Pictures are not recorded: the pixel calls replay without them, which lays out the same.
    m["DoBufferLayout"] = [](ArgReader& a, Targets& t) {
      // Both flags still have to be consumed, or Run would report them as extra arguments.
      a.Bool();
      a.Bool();
      if (!a.failed()) t.layout.DoBufferLayout(nullptr, nullptr);
    };
    m["SetSrcToSubwindow"] = [](ArgReader& a, Targets& t) {
      a.Bool();
      const int sw = a.Int(), sh = a.Int();
      // The second picture's flag stands between the two sizes; skipping it would shift the
      // destination width and height by one token.
      a.Bool();
      const int dw = a.Int(), dh = a.Int();
      if (!a.failed()) t.layout.SetSrcToSubwindow(nullptr, sw, sh, nullptr, dw, dh);
    };
    m["DoBufferLayout_ROIPairs"] = [](ArgReader&, Targets& t) { t.layout.DoBufferLayout_ROIPairs(); };
    m["SetSrcToSubwindow_ROIPairs"] = [](ArgReader& a, Targets& t) {
      const int sw = a.Int(), sh = a.Int(), ew = a.Int(), eh = a.Int();
      if (!a.failed()) t.layout.SetSrcToSubwindow_ROIPairs(sw, sh, ew, eh);
    };
    m["GetDisplayMode"] = [](ArgReader&, Targets& t) { t.Answer() << ' ' << t.layout.GetDisplayMode() << '\n'; };
    m["GetDiplayBannerHeight"] = [](ArgReader&, Targets& t) {
      t.Answer() << ' ' << t.layout.GetDiplayBannerHeight() << '\n';
    };
    m["GetDisplayBannerDragIconRect"] = [](ArgReader& a, Targets& t) {
      const bool present = a.Bool();
      const int corner = a.Int();
      if (a.failed()) return;
      rect r;
      // The null pointer is repeated if the recording had one, so the answer to that case is
      // compared as well.
      const bool ok = t.layout.GetDisplayBannerDragIconRect(present ? &r : nullptr, corner);
      t.Answer() << ' ' << ok;
      // The rectangle is written only on success; after a refusal it holds nothing the layout has
      // answered.
      if (ok) t.out << ' ' << RectText(r);
      t.out << '\n';
    };
    m["GetDataInt"] = [](ArgReader& a, Targets& t) {
      const int kind = a.Int();
      const bool present = a.Bool();
      if (a.failed()) return;
      int value = 0;
      const bool ok = t.layout.GetDataInt(kind, present ? &value : nullptr);
      t.Answer() << ' ' << ok;
      if (ok) t.out << ' ' << value;
      t.out << '\n';
    };
    // Makes the entries for both count getters, with edit selecting the subwindow one. The count
    // is written only if the getter accepted the call.
    auto count = [](bool edit) {
      return [edit](ArgReader& a, Targets& t) {
        const int type = a.Int();
        const bool present = a.Bool();
        if (a.failed()) return;
        int value = 0;
        int* out = present ? &value : nullptr;
        const bool ok = edit ? t.layout.GetSubwindowROIPairCount(type, out) : t.layout.GetROIPairCount(type, out);
        t.Answer() << ' ' << ok;
        if (ok) t.out << ' ' << value;
        t.out << '\n';
      };
    };
    // Repeats the call with the recorded capacity and writes only whether it succeeded. The pairs
    // themselves appear in the output after each frame call, through WritePublishedLists.
    auto pairs = [](bool edit) {
      return [edit](ArgReader& a, Targets& t) {
        const int type = a.Int();
        const int capacity = a.Int();
        const bool present = a.Bool();
        if (a.failed()) return;
        // The buffer size is held to 0..65536, while cap is limited only from above. A recorded
        // capacity of -5 gives an empty buffer and still passes -5 to the layout; 70000 gives
        // 65536 for both, so cap does not exceed the buffer.
        std::vector<roi_pair> buffer(static_cast<size_t>(std::clamp(capacity, 0, kMaxCapacity)));
        roi_pair* out = present ? buffer.data() : nullptr;
        const int cap = std::min(capacity, kMaxCapacity);
        const bool ok = edit ? t.layout.GetSubwindowROIPairs(type, cap, out) : t.layout.GetROIPairs(type, cap, out);
        t.Answer() << ' ' << ok << '\n';
      };
    };
    m["GetROIPairCount"] = count(false);
    m["GetSubwindowROIPairCount"] = count(true);
    m["GetROIPairs"] = pairs(false);
    m["GetSubwindowROIPairs"] = pairs(true);

    // The layout-setting object.
    auto setting_flag = [](void (IKETREL_LAYOUT_SETTING::*set)(bool)) {
      return [set](ArgReader& a, Targets& t) {
        const bool v = a.Bool();
        if (!a.failed()) (t.setting.*set)(v);
      };
    };
    auto setting_number = [](void (IKETREL_LAYOUT_SETTING::*set)(int)) {
      return [set](ArgReader& a, Targets& t) {
        const int v = a.Int();
        if (!a.failed()) (t.setting.*set)(v);
      };
    };
    auto setting_float = [](void (IKETREL_LAYOUT_SETTING::*set)(float)) {
      return [set](ArgReader& a, Targets& t) {
        const float v = a.Float();
        if (!a.failed()) (t.setting.*set)(v);
      };
    };
    auto setting_pair = [](void (IKETREL_LAYOUT_SETTING::*set)(int, int)) {
      return [set](ArgReader& a, Targets& t) {
        const int v0 = a.Int(), v1 = a.Int();
        if (!a.failed()) (t.setting.*set)(v0, v1);
      };
    };
    m["EnableShowScaleFactor"] = setting_flag(&IKETREL_LAYOUT_SETTING::EnableShowScaleFactor);
    m["EnableGridModeAnimation"] = setting_flag(&IKETREL_LAYOUT_SETTING::EnableGridModeAnimation);
    m["AlwaysApplyTransitionAnimationForSpeakerMode"] =
        setting_flag(&IKETREL_LAYOUT_SETTING::AlwaysApplyTransitionAnimationForSpeakerMode);
    m["EnableNameTag"] = setting_flag(&IKETREL_LAYOUT_SETTING::EnableNameTag);
    m["SetROIGroupThreshold"] = setting_pair(&IKETREL_LAYOUT_SETTING::SetROIGroupThreshold);
    m["SetStableROITolerance"] = setting_pair(&IKETREL_LAYOUT_SETTING::SetStableROITolerance);
    m["SetGridModeAnimationSpeed"] = setting_number(&IKETREL_LAYOUT_SETTING::SetGridModeAnimationSpeed);
    m["SetBeamformingHightlightLimitTime"] = setting_number(&IKETREL_LAYOUT_SETTING::SetBeamformingHightlightLimitTime);
    m["SetSpeakerClearTime"] = setting_number(&IKETREL_LAYOUT_SETTING::SetSpeakerClearTime);
    m["SetTransitionAnimationFrameNumber"] = setting_number(&IKETREL_LAYOUT_SETTING::SetTransitionAnimationFrameNumber);
    m["SetEffectType"] = setting_number(&IKETREL_LAYOUT_SETTING::SetEffectType);
    m["SetEnlargeScaleLimit"] = setting_float(&IKETREL_LAYOUT_SETTING::SetEnlargeScaleLimit);
    m["SetMinSrcHeightScale"] = setting_float(&IKETREL_LAYOUT_SETTING::SetMinSrcHeightScale);
    m["SetAnimationUpdateWeight"] = setting_float(&IKETREL_LAYOUT_SETTING::SetAnimationUpdateWeight);
    m["SetEffectInst"] = [](ArgReader& a, Targets& t) {
      // Stored and never read; any address stands for the caller's.
      static int stand_in;
      const bool present = a.Bool();
      if (!a.failed()) t.setting.SetEffectInst(present ? &stand_in : nullptr);
    };
    m["SetEffectDefaultFilter"] = [](ArgReader& a, Targets& t) {
      const int type = a.Int();
      const float value = a.Float();
      if (!a.failed()) t.setting.SetEffectDefaultFilter(type, value);
    };
    return m;
  }();
  return calls;
}

// Names the calls that lay out a frame; only after these does Run write the lists. Both the pixel
// calls and their ROI-pair forms count, for the display and the edit view.
bool IsFrame(const std::string& method) {
  return method == "DoBufferLayout_ROIPairs" || method == "SetSrcToSubwindow_ROIPairs" || method == "DoBufferLayout" ||
         method == "SetSrcToSubwindow";
}

}  // namespace

// Stops at the first bad line, with the calls before it still in the vector. Only the time stamp
// and the method name are checked here; arguments stay as text until Run reads them, because their
// types depend on the method.
bool ReadLayoutCalls(std::istream& in, std::vector<LayoutCall>& calls, std::string& error) {
  calls.clear();
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    // Counted before blank and comment lines are skipped, so the numbers match the file as an
    // editor shows it.
    ++line;
    if (text.empty() || text[0] == '#') continue;
    std::istringstream tokens(text);
    LayoutCall call;
    call.line = line;
    std::string stamp;
    // Splitting at blanks is enough, since spaces inside strings are written as %20.
    tokens >> stamp >> call.method;
    char* end = nullptr;
    call.ms = std::strtoll(stamp.c_str(), &end, 10);
    // A stamp such as "12a" leaves end on the letter and is refused. An empty one leaves end on
    // the terminator, which is why it needs a test of its own.
    if (stamp.empty() || *end != '\0' || call.method.empty()) {
      error = "line " + std::to_string(line) + ": not '<ms> <method> ...'";
      return false;
    }
    if (!Calls().count(call.method)) {
      error = "line " + std::to_string(line) + ": unknown call " + call.method;
      return false;
    }
    for (std::string arg; tokens >> arg;) call.args.push_back(arg);
    calls.push_back(std::move(call));
  }
  return true;
}

// Writes the lists in a fixed order, so two outputs can be compared line by line. A refused focus
// query is written as -1.
void WritePublishedLists(IKETREL_LAYOUT& layout, std::ostream& out) {
  WriteList("display1", false, 1, layout, out);
  WriteList("display2", false, 2, layout, out);
  WriteList("display3", false, 3, layout, out);
  WriteList("edit1", true, 1, layout, out);
  WriteList("edit3", true, 3, layout, out);
  int focus = -1;
  const bool ok = layout.GetDataInt(0, &focus);
  out << "focus " << (ok ? focus : -1) << '\n';
}

// Each run builds its own clock, handler and interface objects, so nothing carries over from an
// earlier run except what the caller passes in. The error string has to be empty on entry, because
// the loop tests the string itself to decide whether a call failed.
bool LayoutReplay::Run(const std::vector<LayoutCall>& calls, std::ostream& out, std::string& error) const {
  totals_ = {};
  // The order follows the dependencies: the handler is given the clock, and both interface objects
  // are given the handler. Destruction runs in reverse, so the clock goes last.
  ManualLayoutClock clock;
  BufferLayoutHandler handler(clock);
  Layout_Impl layout(handler);
  Layout_Setting_Impl setting(handler);
  for (const LayoutCall& call : calls) {
    // Looked up again because the list of calls need not come from ReadLayoutCalls.
    const auto found = Calls().find(call.method);
    if (found == Calls().end()) {
      error = "line " + std::to_string(call.line) + ": unknown call " + call.method;
      return false;
    }
    // Must come before the call, so that anything timed inside the layout sees the recorded
    // moment.
    clock.Set(call.ms);
    ArgReader args(call.args, resource_dir_);
    Targets targets{layout, setting, out, call};
    found->second(args, targets);
    // Leftover tokens can only be noticed after the call has been made. Its answer may therefore
    // already be in the output when the run stops.
    if (!args.failed() && !args.AtEnd()) error = "line " + std::to_string(call.line) + ": extra arguments";
    if (args.failed()) error = "line " + std::to_string(call.line) + ": " + call.method + ": " + args.error();
    if (!error.empty()) return false;
    // Only completed calls are counted; one that fails on its arguments ends the run before this.
    ++totals_.calls;
    if (IsFrame(call.method)) {
      // Frames are numbered from 0, and the counter ends up as the number of frames written.
      out << "frame " << totals_.frames++ << ' ' << call.method << '\n';
      WritePublishedLists(layout, out);
    }
  }
  return true;
}
