// The layout replay: a recording made through the recording objects replays to what the live
// engine published, and the short recording of a run over the sample clip replays to its
// stored output byte for byte.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "LayoutHandler/BufferLayoutHandler.h"
#include "LayoutHandler/ManualLayoutClock.h"
#include "LayoutReplay/LayoutReplay.h"
#include "LayoutReplay/RecordingLayout.h"
#include "Layout_Impl.h"
#include "Layout_Setting_Impl.h"

namespace {

// Serves both as the root that recorded paths are made relative to and as the folder the replay
// resolves them against, so the two must agree.
const std::string kIcons = CORVALLE_SERVICE_ICON_DIR;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The replay's output without the answers, which the live side has no line numbers for.
std::string ListsOnly(const std::string& output) {
  // Drops lines that start with '@' and keeps blank ones. getline strips the line feed and it is
  // put back, so a last line without one gains it.
  std::istringstream in(output);
  std::string kept;
  for (std::string line; std::getline(in, line);)
    if (line.empty() || line[0] != '@') kept += line + '\n';
  return kept;
}

TEST(LayoutReplayTest, RecordingReplaysToWhatTheLiveEnginePublished) {
  // The handler and the log share this clock, so each recorded stamp is the time the live engine
  // saw during that call. With separate clocks, animations could replay differently.
  ManualLayoutClock clock{5000};
  BufferLayoutHandler handler{clock};
  Layout_Impl live_layout{handler};
  Layout_Setting_Impl live_setting{handler};
  std::stringstream recording;
  LayoutCallLog log(recording, clock, kIcons);
  RecordingLayout layout(live_layout, log);
  RecordingLayoutSetting setting(live_setting, log);

  std::ostringstream live;
  int frames = 0;
  // Builds the live side of the comparison. The header must match the replay's text exactly, since
  // whole strings are compared; numbering starts at 0 and leaves `frames` as the total.
  auto frame_done = [&](const char* method) {
    live << "frame " << frames++ << ' ' << method << '\n';
    // Reads from live_layout and not from the recorder, so looking at the lists adds no lines to
    // the recording.
    WritePublishedLists(live_layout, live);
  };

  layout.Initialize(true, 3840, 640, 1920, 1080, 1920, 320, false);
  ASSERT_TRUE(layout.SetDefaultLogo((kIcons + "/img-thumbnail-default@2x.png").c_str()));
  layout.SetPinIcon((kIcons + "/icon-pin@2x.png").c_str());
  layout.EnableBeamforming(true);
  setting.SetStableROITolerance(10, 40);
  setting.SetAnimationUpdateWeight(0.3456789f);  // floats need all their digits to come back
  setting.SetEnlargeScaleLimit(3.1234567f);
  setting.EnableNameTag(true);
  layout.SetNameTag(2, "Ann\nSecond line", "A company", "");  // line feed and empty string travel too
  // Each mode from 0 to 9 appears once and is held for four steps, so 40 steps visit all ten. The
  // focus pattern is set at k = 24, where index 6 selects mode 1; mirroring covers k = 20 to 27,
  // that is modes 4 and 1.
  const int modes[] = {0, 3, 7, 5, 6, 4, 1, 9, 2, 8};
  for (int k = 0; k < 40; ++k) {
    clock.Advance(33);
    if (k % 4 == 0) layout.SetDisplayMode(modes[(k / 4) % 10]);
    if (k == 24) layout.SetFocusModePattern(2);
    if (k == 20) layout.EnableMirror(true);
    if (k == 28) layout.EnableMirror(false);
    // Moves the two tracked rects towards each other by fractional amounts, which also tests that
    // coordinates survive the text form. At k = 39 the drift is about 286.5, so x is about 586.5
    // and 1113.5.
    const float drift = 7.3456789f * static_cast<float>(k);
    const rect tracked[] = {{300.0f + drift, 100, 180, 360, 1}, {1400.0f - drift, 90, 200, 380, 2}};
    const rect untracked[] = {{3700.0f, 120, 170, 330, 3}};
    layout.SetFixedRect(7, {1000, 50, 960, 540, -1});
    // Steps 9, 19, 29 and 39 pass an untracked count of 0 along with a valid pointer, so the empty
    // list is recorded as well.
    layout.SetRects(tracked, 2, untracked, k % 10 == 9 ? 0 : 1);
    const int pins[] = {3};
    // Pins id 3 from k = 31 on. At k = 39 the untracked list is empty, so the pinned id has no
    // rect in that step.
    layout.SetPinIds(k > 30 ? 1 : 0, pins);
    if (k % 7 == 3) layout.SetManualRect(1);
    // The angle falls from 150 to -201 and so passes -180, for example -183 at k = 37. Every fifth
    // step reports no voice.
    layout.SetVADAndDOA(k % 5 != 4, 150 - 9 * k);
    layout.DoBufferLayout_ROIPairs();
    frame_done("DoBufferLayout_ROIPairs");
    int count = 0;
    layout.GetROIPairCount(1, &count);
    layout.SetSrcToSubwindow_ROIPairs(3840, 640, 1920, 320);
    frame_done("SetSrcToSubwindow_ROIPairs");
  }

  std::vector<LayoutCall> calls;
  std::string error;
  // Parsing and running are separate steps that share `error`; the replay must not start from a
  // partly read list.
  ASSERT_TRUE(ReadLayoutCalls(recording, calls, error)) << error;
  // The icon paths were stored relative to the icon folder.
  EXPECT_NE(recording.str().find("SetDefaultLogo rimg-thumbnail-default@2x.png"), std::string::npos);
  std::ostringstream replayed;
  const LayoutReplay replay(kIcons);
  ASSERT_TRUE(replay.Run(calls, replayed, error)) << error;
  // Two frames per step over 40 steps make 80.
  EXPECT_EQ(replay.totals().frames, frames);
  EXPECT_NE(replayed.str().find("SetDefaultLogo -> 1"), std::string::npos);
  EXPECT_EQ(ListsOnly(replayed.str()), live.str());
}

TEST(LayoutReplayTest, ShortRecordingReplaysToItsStoredOutput) {
  std::ifstream in(std::string(CORVALLE_REPLAY_FIXTURE_DIR) + "/sample_short.rec");
  ASSERT_TRUE(in);
  std::vector<LayoutCall> calls;
  std::string error;
  ASSERT_TRUE(ReadLayoutCalls(in, calls, error)) << error;
  std::ostringstream out;
  ASSERT_TRUE(LayoutReplay(kIcons).Run(calls, out, error)) << error;

  const std::string expected = ReadFile(std::string(CORVALLE_REPLAY_FIXTURE_DIR) + "/sample_short.out");
  if (out.str() == expected) return;
  const std::string actual_path = std::string(CORVALLE_TEST_OUTPUT_DIR) + "/sample_short.actual.out";
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before the failure message points to it.
  std::ofstream(actual_path) << out.str();
  std::istringstream a(out.str()), e(expected);
  std::string line_a, line_e;
  int line = 0;
  while (true) {
    ++line;
    const bool more_a = static_cast<bool>(std::getline(a, line_a));
    const bool more_e = static_cast<bool>(std::getline(e, line_e));
    if (!more_a && !more_e) break;
    if (line_a != line_e || more_a != more_e) break;
  }
  FAIL() << "replay differs from the stored output at line " << line << "\n  stored: " << line_e
         << "\n  now:    " << line_a << "\n(whole output in " << actual_path << ")";
}

TEST(LayoutReplayTest, MalformedRecordingsAreRefusedWithTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"abc SetDisplayMode 1", "line 2: not '<ms> <method> ...'"},
      {"5 NoSuchCall", "line 2: unknown call NoSuchCall"},
      {"5 SetDisplayMode x", "line 2: SetDisplayMode: bad integer 'x'"},
      {"5 SetDisplayMode", "line 2: SetDisplayMode: missing integer"},
      {"5 SetDisplayMode 1 2", "line 2: extra arguments"},
      {"5 SetRects 1 1 0 0 10 10", "line 2: SetRects: missing integer"},
      {"5 SetNameTag 1 s%G1 s s", "line 2: SetNameTag: bad string escape 's%G1'"},
      {"5 SetDefaultLogo x", "line 2: SetDefaultLogo: bad string 'x'"},
  };
  for (const Case& c : cases) {
    std::istringstream in(std::string("# layout calls 1\n") + c.text + "\n");
    std::vector<LayoutCall> calls;
    std::string error;
    // A bad line may be refused while reading or while running. In the second case Run must fail,
    // and either way the text left in `error` is compared below.
    if (ReadLayoutCalls(in, calls, error)) {
      std::ostringstream out;
      EXPECT_FALSE(LayoutReplay(kIcons).Run(calls, out, error)) << c.text;
    }
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
