// The window's usage report through the real web-service client to a local server.
#include "Binding/WebServiceUsageReporter.h"
#include "WebServiceFixture.h"

using nlohmann::json;

namespace {

class WebServiceUsageReporterTest : public WebServiceFixture {
 protected:
  // Has no customer field: the client adds that to the body. vendorID and productID are sent as
  // vendor and product.
  static main_window::VersionCheckRequest Report() {
    main_window::VersionCheckRequest request;
    request.action = 0;
    request.length = 42;
    request.version = "1.2.3";
    request.fwVersion = "2.0.7";
    request.companyNo = "T100";
    request.os = "Linux 6.1.0";
    request.vendorID = "0x2e1a";
    request.productID = "0x4c01";
    return request;
  }
};

TEST_F(WebServiceUsageReporterTest, TheReportIsPostedAndTheAnswerComesBackAsText) {
  server.route("/1.5/version/check", {200, CheckAnswer(false, "1.2.3", false, "2.0.7")});
  WebServiceUsageReporter reporter(Api());
  std::vector<std::string> answers;
  reporter.versionCheck(Report(), [&](std::string answer) { answers.push_back(std::move(answer)); });
  ASSERT_TRUE(WaitFor([&] { return !answers.empty(); }));
  ASSERT_EQ(server.requests.size(), 1u);
  EXPECT_EQ(server.requests[0].target, "/1.5/version/check");
  EXPECT_EQ(json::parse(server.requests[0].body),
            (json{{"action", 0}, {"length", 42}, {"version", "1.2.3"}, {"fwVersion", "2.0.7"}, {"companyNo", "T100"},
                  {"os", "Linux 6.1.0"}, {"vendor", "0x2e1a"}, {"product", "0x4c01"}, {"customer", "XU-0042"}}));
  ASSERT_EQ(answers.size(), 1u);
  // Compares parsed values, so key order and spacing in the answer text do not matter.
  EXPECT_EQ(json::parse(answers[0]), json::parse(CheckAnswer(false, "1.2.3", false, "2.0.7")));
}

// A refused or failed report is the client's to log; the window gets no answer and nothing breaks.
TEST_F(WebServiceUsageReporterTest, AFailedReportGivesNoAnswer) {
  server.route("/1.5/version/check", {500, R"({"message": "down"})"});
  WebServiceUsageReporter reporter(Api());
  int answers = 0;
  reporter.versionCheck(Report(), [&](std::string) { ++answers; });
  // A report may come without an answer handler, and the failure path has to cope with that too.
  reporter.versionCheck(Report(), nullptr);
  // Both requests must have reached the server and ended before a count of zero proves anything.
  // Checking only for no pending requests would not show that both reports were sent.
  ASSERT_TRUE(WaitFor([&] { return server.requests.size() == 2 && Api().pendingRequests() == 0; }));
  EXPECT_EQ(answers, 0);
}

}  // namespace
