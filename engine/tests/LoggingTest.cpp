// Logging rules, exercised through the shared library's exported logging functions.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "CapturingLogSink.h"
#include "IKetrel_inst.h"
#include "LogHelper/LogMessage.h"
#include "LogHelper/LogUtilities.h"

namespace {

// Routes log lines into a sink owned by the fixture and lowers the stdout threshold to LS_INFO for
// the length of one test. The logger is given a plain pointer to the member, so TearDown has to
// unregister it before the fixture is destroyed. Sink and threshold are process-wide, which is why
// both are put back.
class LoggingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogSink(&sink_);
    LogMessage::LogToDebug(LS_INFO);
  }
  void TearDown() override {
    SetLogSink(nullptr);
    LogMessage::LogToDebug(LS_NONE);
  }
  CapturingLogSink sink_;
};

TEST_F(LoggingTest, LineCarriesTagSeverityFunctionLineThenMessage) {
  // The message is a temporary, so the finished line reaches the sink at the end of this statement
  // and can be read on the next one.
  LogMessage("some/dir/file.cpp", "Run", 42, LS_WARNING).stream() << "ObjectDetector run with width: " << 1760;
  const auto lines = sink_.Lines();
  ASSERT_EQ(lines.size(), 1u);
  // The tag can be changed at run time, so the expected text is built from its current value. The
  // file path passed above does not appear in the line.
  const std::string tag = LogMessage::LoggingTag();
  EXPECT_EQ(lines[0].first, "[" + tag + "][WARNING][Run][42]ObjectDetector run with width: 1760\n");
  EXPECT_EQ(lines[0].second, LS_WARNING);
}

TEST_F(LoggingTest, SeverityNamesIncludingUnknown) {
  // The values 7 and -1 lie outside the named severities. They must give "UNKNOWN" both from
  // SeverityName and in a logged line, rather than index past a table of names.
  const std::vector<std::pair<int, std::string>> table = {
      {0, "SENSITIVE"}, {1, "VERBOSE"}, {2, "INFO"},     {3, "WARNING"},
      {4, "ERROR"},     {5, "NONE"},    {7, "UNKNOWN"}, {-1, "UNKNOWN"}};
  for (const auto& [value, name] : table) {
    EXPECT_EQ(SeverityName(static_cast<LoggingSeverity>(value)), name) << value;
    LogMessage("f", "F", 1, static_cast<LoggingSeverity>(value)).stream() << "x";
    EXPECT_NE(sink_.Lines().back().first.find("[" + name + "]"), std::string::npos) << value;
  }
}

TEST_F(LoggingTest, ThresholdFiltersStdoutButSinkGetsEverything) {
  // With the threshold at LS_INFO, which is 2, SENSITIVE (0), VERBOSE (1) and -3 stay off stdout.
  // INFO equals the threshold and passes, so the comparison includes the threshold itself.
  testing::internal::CaptureStdout();
  KETREL_LOG(VERBOSE) << "verbose line";
  KETREL_LOG(SENSITIVE) << "sensitive line";
  KETREL_LOG(INFO) << "info line";
  KETREL_LOG(ERROR) << "error line";
  // A negative severity is below every threshold.
  LogMessage("f", "F", 1, static_cast<LoggingSeverity>(-3)).stream() << "negative line";
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_EQ(out.find("verbose line"), std::string::npos);
  EXPECT_EQ(out.find("sensitive line"), std::string::npos);
  EXPECT_EQ(out.find("negative line"), std::string::npos);
  EXPECT_NE(out.find("info line\n"), std::string::npos);
  EXPECT_NE(out.find("error line\n"), std::string::npos);
  // Five statements give five sink lines, including the three that stdout dropped.
  EXPECT_EQ(sink_.Lines().size(), 5u);
  EXPECT_TRUE(sink_.Contains("verbose line"));
}

TEST_F(LoggingTest, ThresholdNoneSilencesStdout) {
  LogMessage::LogToDebug(LS_NONE);
  testing::internal::CaptureStdout();
  KETREL_LOG(ERROR) << "not shown";
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(sink_.Contains("not shown"));
}

TEST_F(LoggingTest, SinkCanBeReplacedAndRemoved) {
  // This sink is a local that dies before TearDown runs, so the test has to unregister it itself,
  // which SetLogSink(nullptr) below does.
  CapturingLogSink other;
  EXPECT_TRUE(SetLogSink(&other));
  EXPECT_EQ(LogMessage::GetCurrentLogSink(), &other);
  KETREL_LOG(INFO) << "to other";
  EXPECT_TRUE(SetLogSink(nullptr));
  KETREL_LOG(INFO) << "to nobody";
  EXPECT_TRUE(other.Contains("to other"));
  EXPECT_FALSE(other.Contains("to nobody"));
  // Setting a sink replaces the earlier one: the fixture's sink no longer receives lines once the
  // other is in place.
  EXPECT_FALSE(sink_.Contains("to other"));
}

TEST_F(LoggingTest, OutputToDebugIgnoresThreshold) {
  LogMessage::LogToDebug(LS_NONE);
  testing::internal::CaptureStdout();
  // LS_VERBOSE is far below LS_NONE, yet the text comes out, unchanged and without the bracketed
  // prefix. Filtering therefore belongs to the message path and not to this function.
  LogMessage::OutputToDebug("raw text\n", LS_VERBOSE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "raw text\n");
}

TEST_F(LoggingTest, GenerateDebugLogStringKeepsAtMostSizeMinusTwo) {
  char buffer[kLogBufferSize];
  // The buffer holds 1024 bytes, so the longest text accepted is 1024 - 2 = 1022 characters. At
  // 1023 the call returns false and keeps the first 1022, still terminated.
  const std::string fits(1022, 'a');
  EXPECT_TRUE(GenerateDebugLogString(buffer, sizeof buffer, "%s", fits.c_str()));
  EXPECT_EQ(std::string(buffer), fits);
  EXPECT_FALSE(sink_.Contains("buffer is not enough"));

  const std::string too_long(1023, 'b');
  EXPECT_FALSE(GenerateDebugLogString(buffer, sizeof buffer, "%s", too_long.c_str()));
  EXPECT_EQ(std::string(buffer), std::string(1022, 'b'));
  const auto lines = sink_.Lines();
  // Exactly one line in the sink means that the fitting call logged nothing and the truncated one
  // warned once.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].first.find("[WARNING][GenerateDebugLogString]"), std::string::npos);
  EXPECT_NE(lines[0].first.find("]buffer is not enough, buffer_size:1024\n"), std::string::npos);
}

TEST_F(LoggingTest, GenerateDebugLogStringRefusesUnusableBuffers) {
  // One byte has no room for text, but the buffer must still end up as a valid empty string, so
  // the 'x' is overwritten. With null and size 0 there is nothing to terminate, and the call has
  // to return before it writes.
  char tiny[1] = {'x'};
  EXPECT_FALSE(GenerateDebugLogString(tiny, 1, "%d", 5));
  EXPECT_EQ(tiny[0], '\0');
  EXPECT_FALSE(GenerateDebugLogString(nullptr, 0, "%d", 5));
}

TEST(LogHelpers, CheckPointers) {
  int a = 0, b = 0;
  // The first argument is the number of pointers that follow. A count of zero is a failure rather
  // than a trivially true check, and one null among several is enough to fail.
  EXPECT_FALSE(check_pointers(0));
  EXPECT_TRUE(check_pointers(1, &a));
  EXPECT_FALSE(check_pointers(1, static_cast<int*>(nullptr)));
  EXPECT_TRUE(check_pointers(2, &a, &b));
  EXPECT_FALSE(check_pointers(2, &a, static_cast<int*>(nullptr)));
}

TEST(LogHelpers, FilenameFromPath) {
  // Either kind of slash separates, and the last one of either kind decides, so mixed paths work
  // both ways round. A path that ends in a slash gives an empty string, not null.
  EXPECT_STREQ(FilenameFromPath("a/b\\c.cpp"), "c.cpp");
  EXPECT_STREQ(FilenameFromPath("a\\b/c.cpp"), "c.cpp");
  EXPECT_STREQ(FilenameFromPath("plain.cpp"), "plain.cpp");
  EXPECT_STREQ(FilenameFromPath("dir/"), "");
}

TEST(LogHelpers, DiffTimeCountsUpFromLoad) {
  const double first = LogMessage::DiffTime();
  EXPECT_GE(first, 0.0);
  // Two readings may fall on the same clock tick, so equal values are accepted.
  EXPECT_GE(LogMessage::DiffTime(), first);
}

TEST(LoggingThreads, LinesFromManyThreadsStayWhole) {
  CapturingLogSink sink;
  SetLogSink(&sink);
  LogMessage::LogToDebug(LS_INFO);
  testing::internal::CaptureStdout();
  constexpr int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i) KETREL_LOG(INFO) << "thread " << t << " line " << i << " end";
    });
  // Joining first makes both records complete before they are compared, and it ensures that no
  // thread still logs when the local sink is removed.
  for (auto& th : threads) th.join();
  const std::string out = testing::internal::GetCapturedStdout();
  SetLogSink(nullptr);
  LogMessage::LogToDebug(LS_NONE);

  // regex_match has to consume the whole string up to its newline, so a line with another thread's
  // text mixed in, or two lines run together, does not match.
  const std::regex whole(R"(\[[^\]]*\]\[INFO\]\[[^\]]*\]\[\d+\]thread \d+ line \d+ end\n)");
  const auto lines = sink.Lines();
  // 8 threads times 200 lines make 1600 entries; a lost or doubled line shows up here even when
  // each line is whole.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
  for (const auto& [line, severity] : lines) ASSERT_TRUE(std::regex_match(line, whole)) << line;

  size_t count = 0, start = 0;
  // Cuts stdout after each newline and keeps the newline in the piece, because the pattern expects
  // it. The count is compared afterwards, so missing lines fail as well as damaged ones.
  for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1, ++count)
    ASSERT_TRUE(std::regex_match(out.substr(start, end - start + 1), whole)) << out.substr(start, end - start);
  EXPECT_EQ(count, static_cast<size_t>(kThreads * kLines));
}

}  // namespace
