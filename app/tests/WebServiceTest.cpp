/*
 * Runs the web-service client against a local server and checks what it sends, which handler each
 * answer reaches and the error text that comes with it. SetUp routes canned answers, and a test
 * changes a route or a setting before it makes its call. CallCheck and CallCompany start a
 * request, wait for a handler and return an Outcome, while the server keeps the requests it
 * received. The later tests cover calls without an answer: a closed port, a silent server, a body
 * that cannot be encoded and a client destroyed during a request.
 */
#include "WebServiceFixture.h"

using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// The arguments are positional: action, length, version, fwVersion, companyNo, os, vendor,
// product. Six of them are strings, so a swapped pair still compiles and shows only in the body
// comparison.
TarrowinAPIRouter VersionCheck(std::int64_t action = 1, std::int64_t length = 0) {
  return TarrowinAPIRouter::versionCheck({action, length, "1.2.3", "2.0.7", "T100", "Linux 6.1.0", "0x2e1a", "0x4c01"});
}

// What one call ended with.
struct Outcome {
  int completions = 0;
  std::vector<std::string> errors;
  std::optional<CheckModel> check;
  std::optional<CompanyModel> company;
  // Combined with "and" at each call, so one handler on another thread turns it false for good. It
  // is also true when nothing was called, so read it together with calls().
  bool onMainThread = true;
  int calls() const { return completions + static_cast<int>(errors.size()); }
};

}  // namespace

class WebService : public WebServiceFixture {
 protected:
  void SetUp() override {
    // This setting supplies the company number in the company path and has to match the last route
    // below. The check's companyNo comes from the router's own argument.
    Config().verdor = "T100";
    server.route("/1.5/version/check", {200, CheckAnswer(true, "1.4.0", false, "2.0.7")});
    server.route("/1.5/version/check_test", {200, CheckAnswer(false, "1.2.3", false, "2.0.7")});
    // Routed without a query, yet it answers requests whose target ends in ?lang=...
    server.route("/1/company/no/T100", {200, json{{"success", true}, {"errors", json::array()}, {"data", CompanyData()}}.dump()});
  }

  // The handlers write to a local by reference, so the wait runs until one was called and no
  // request is pending. Waiting for both also lets a second, unwanted call show up in calls().
  Outcome CallCheck(const TarrowinAPIRouter& router = VersionCheck()) {
    Outcome outcome;
    Api().apiCall(
        router,
        std::function<void(const CheckModel&)>([&](const CheckModel& model) {
          ++outcome.completions;
          outcome.check = model;
          outcome.onMainThread = outcome.onMainThread && OnMainThread();
        }),
        [&](const std::string& error) {
          outcome.errors.push_back(error);
          outcome.onMainThread = outcome.onMainThread && OnMainThread();
        });
    EXPECT_EQ(outcome.calls(), 0) << "a handler ran before the call returned";
    EXPECT_TRUE(WaitFor([&] { return outcome.calls() > 0 && Api().pendingRequests() == 0; }));
    return outcome;
  }
  // Does not record the thread, so onMainThread keeps its initial true here.
  Outcome CallCompany() {
    Outcome outcome;
    Api().apiCall(
        TarrowinAPIRouter::getCompanyInfo(),
        std::function<void(const CompanyModel&)>([&](const CompanyModel& model) {
          ++outcome.completions;
          outcome.company = model;
        }),
        [&](const std::string& error) { outcome.errors.push_back(error); });
    EXPECT_TRUE(WaitFor([&] { return outcome.calls() > 0; }));
    return outcome;
  }
};

TEST_F(WebService, VersionCheckIsOneJsonObjectPostedWithTheCameraId) {
  Outcome outcome = CallCheck(VersionCheck(0, 59));
  ASSERT_EQ(server.requests.size(), 1u);
  const auto& request = server.requests[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/1.5/version/check");
  EXPECT_EQ(request.headers.at("content-type"), "application/json");
  json body = json::parse(request.body);
  EXPECT_EQ(body, (json{{"action", 0}, {"length", 59}, {"version", "1.2.3"}, {"fwVersion", "2.0.7"},
                        {"companyNo", "T100"}, {"os", "Linux 6.1.0"}, {"vendor", "0x2e1a"},
                        {"product", "0x4c01"}, {"customer", "XU-0042"}}));
  // nlohmann::json compares numbers by value, so 59.0 would equal 59 in the comparison above. The
  // type needs a check of its own.
  EXPECT_TRUE(body["action"].is_number_integer());
  EXPECT_TRUE(body["length"].is_number_integer());
  EXPECT_EQ(outcome.completions, 1);
  EXPECT_TRUE(outcome.onMainThread);
  ASSERT_TRUE(outcome.check);
  EXPECT_EQ(outcome.check->data.version, "1.4.0");
}

TEST_F(WebService, StagingMovesOnlyTheVersionCheck) {
  Config().isStaging = true;
  CallCheck();
  CallCompany();
  ASSERT_EQ(server.requests.size(), 2u);
  EXPECT_EQ(server.requests[0].target, "/1.5/version/check_test");
  EXPECT_EQ(server.requests[1].target, "/1/company/no/T100?lang=en-US");
}

TEST_F(WebService, CompanyQueryIsABodilessGetInTheLocaleLanguage) {
  system.SetCollationIdentifier("zh-Hant");
  Outcome outcome = CallCompany();
  ASSERT_EQ(server.requests.size(), 1u);
  const auto& request = server.requests[0];
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.target, "/1/company/no/T100?lang=zh-TW");
  EXPECT_TRUE(request.body.empty());
  EXPECT_EQ(request.headers.count("content-type"), 0u);
  ASSERT_EQ(outcome.completions, 1);
  EXPECT_EQ(outcome.company->data.downloadUrl, "https://tarrowin.test/download");
}

TEST_F(WebService, CompanyNumberStaysOnePathSegment) {
  // The slash, question mark and space become %2F, %3F and %20. Unescaped, the slash would start
  // another segment and the question mark would start the query.
  Config().verdor = "a/b?c d";
  CallCompany();
  ASSERT_EQ(server.requests.size(), 1u);
  EXPECT_EQ(server.requests[0].target, "/1/company/no/a%2Fb%3Fc%20d?lang=en-US");
}

TEST(CompanyLanguageCode, FromTheCollationIdentifier) {
  // When both Chinese scripts are named, zh-Hans wins even though it comes second. A bare "zh"
  // names no script and gets en-US like an unknown, empty or absent identifier.
  const std::pair<std::optional<std::string>, const char*> cases[] = {
      {"zh-Hans", "zh-CN"}, {"zh-Hant", "zh-TW"},     {"zh-Hant zh-Hans", "zh-CN"},
      {"en", "en-US"},      {"fr", "en-US"},          {std::nullopt, "en-US"},
      {"", "en-US"},        {"zh", "en-US"},
  };
  for (const auto& [identifier, code] : cases) {
    EXPECT_EQ(companyLanguageCode(identifier), code) << identifier.value_or("(none)");
  }
}

TEST_F(WebService, AnswersReachExactlyOneHandlerWithTheTextsOfTheirCase) {
  struct Case {
    int status;
    std::string body;
    bool completes;
    std::string error;  // exact, or the start of it when it ends in "..."
  };
  // A 200 that parses but does not fit the model gives "Fail" with a capital. Another status gives
  // the body's message, or "fail" in lower case when there is none, as for 500 and 204. An answer
  // that is not JSON, or an empty 200, counts as a failed request.
  const Case cases[] = {
      {200, CheckAnswer(true, "1.4.0", true, "2.1.0"), true, ""},
      {200, R"({"success": true, "errors": [], "data": {"hasNewVersion": "yes", "version": "1", "hasNewFwVersion": false, "fwVersion": "2"}})", false, "Fail to decode JSON"},
      {200, R"({"success": true, "errors": []})", false, "Fail to decode JSON"},
      {404, R"({"message": "no such company"})", false, "no such company"},
      {500, R"({"x": 1})", false, "fail to decode JSON"},
      {204, "", false, "fail to decode JSON"},
      {502, "<html>Bad gateway</html>", false, "request failed with error: the answer is not JSON..."},
      {200, "", false, "request failed with error: the answer is empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    server.route("/1.5/version/check", {c.status, c.body});
    Outcome outcome = CallCheck();
    EXPECT_EQ(outcome.calls(), 1);
    EXPECT_TRUE(outcome.onMainThread);
    if (c.completes) {
      EXPECT_EQ(outcome.completions, 1);
    } else if (c.error.ends_with("...")) {
      ASSERT_EQ(outcome.errors.size(), 1u);
      // Cuts the three dots off, since the parser's own detail follows the fixed start.
      EXPECT_THAT(outcome.errors[0], StartsWith(c.error.substr(0, c.error.size() - 3)));
    } else {
      EXPECT_EQ(outcome.errors, std::vector<std::string>{c.error});
    }
  }
}

TEST_F(WebService, FailuresAreLoggedWithTheRequest) {
  server.route("/1.5/version/check",
               {200, R"({"success": true, "errors": [], "data": {"hasNewVersion": "yes", "version": "1", "hasNewFwVersion": false, "fwVersion": "2"}})"});
  CallCheck();
  server.route("/1.5/version/check", {502, "<html>"});
  CallCheck();
  const auto errors = Errors();
  ASSERT_EQ(errors.size(), 2u);
  const std::string request = VersionCheck().description();
  // The log names the field that did not fit, which the handler's text leaves out.
  EXPECT_EQ(errors[0], "API call " + request + ", fail to decode JSON, data.hasNewVersion: is not a truth value");
  EXPECT_THAT(errors[1], StartsWith("API call " + request + ", request failed with error: the answer is not JSON"));
  EXPECT_THAT(request, StartsWith(R"(versionCheck(action: 1, length: 0, version: "1.2.3", fwVersion: "2.0.7")"));
  // The debug lines of an answer that arrived.
  std::string file = TempFolder::Read(Log().logFilePath());
  EXPECT_THAT(file, HasSubstr(", response status: 200"));
  EXPECT_THAT(file, HasSubstr("URL**: " + server.baseAddress() + "1.5/version/check"));
  // The body was sent with success first; the logged value starts with data because nlohmann::json
  // keeps object keys sorted.
  EXPECT_THAT(file, HasSubstr("value**: {\"data\":"));
}

TEST_F(WebService, NoServerMeansTheRequestFailed) {
  QTcpServer closed;
  // Port 0 lets the system pick a free port. Closing the listener then leaves a port number where
  // nobody accepts the connection.
  closed.listen(QHostAddress::LocalHost, 0);
  const quint16 port = closed.serverPort();
  closed.close();
  api = std::make_unique<TarrowinAPIManager>(Config(), system, camera, Log(),
                                             TarrowinAPIOptions{"http://127.0.0.1:" + std::to_string(port) + "/"});
  Outcome outcome = CallCheck();
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_THAT(outcome.errors[0], StartsWith("request failed with error: "));
  EXPECT_GT(outcome.errors[0].size(), std::string("request failed with error: ").size());
}

TEST_F(WebService, ASilentServerRunsIntoTheTimeout) {
  server.route("/1.5/version/check", {200, "", true});
  // Creates the client with a short timeout, so it has to come before CallCheck, whose own Api()
  // call then finds this client.
  Api(std::chrono::milliseconds{200});
  Outcome outcome = CallCheck();
  EXPECT_EQ(outcome.errors, std::vector<std::string>{"request failed with error: The request timed out."});
}

TEST_F(WebService, ABodyThatCannotBeEncodedFailsLaterWithoutARequest) {
  Outcome outcome = CallCheck(
      TarrowinAPIRouter::versionCheck({1, 0, "1.2.3", "\xff\xfe", "T100", "Linux 6.1.0", "0x2e1a", "0x4c01"}));
  ASSERT_EQ(outcome.errors.size(), 1u);
  EXPECT_THAT(outcome.errors[0], StartsWith("request failed with error: the request body cannot be encoded"));
  EXPECT_TRUE(server.requests.empty());
}

TEST_F(WebService, DestroyingTheClientAbandonsRequestsInFlight) {
  server.route("/1.5/version/check", {200, "", true});
  int handled = 0;
  Api().apiCall(VersionCheck(), std::function<void(const CheckModel&)>([&](const CheckModel&) { ++handled; }),
                [&](const std::string&) { ++handled; });
  // Waits until the request has arrived, so that the client is destroyed with an answer
  // outstanding and not before it has sent anything.
  ASSERT_TRUE(WaitFor([&] { return !server.requests.empty(); }));
  EXPECT_EQ(Api().pendingRequests(), 1u);
  api.reset();
  // Gives a late completion the chance to run; the handlers capture a local of this test.
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(handled, 0);
}

TEST_F(WebService, WaitingForPendingRequestsEndsAtItsBound) {
  server.route("/1.5/version/check", {200, "", true});
  Api().apiCall(VersionCheck(), std::function<void(const CheckModel&)>());
  EXPECT_FALSE(Api().waitForPending(std::chrono::milliseconds{50}));
  server.route("/1/company/no/T100", {404, R"({"message": "x"})"});
  // Drops the request that is still unanswered; otherwise the second wait would include it.
  api.reset();
  Api().apiCall(TarrowinAPIRouter::getCompanyInfo(), std::function<void(const CompanyModel&)>());
  EXPECT_TRUE(Api().waitForPending(std::chrono::seconds{5}));
}

TEST_F(WebService, AHandlerMayDestroyTheClient) {
  bool handled = false;
  Api().apiCall(VersionCheck(), std::function<void(const CheckModel&)>([&](const CheckModel&) {
                  // The client is destroyed inside its own callback, so it must not touch its
                  // members once the handler returns. The wait below watches a flag because Api()
                  // would create a new client.
                  api.reset();
                  handled = true;
                }));
  EXPECT_TRUE(WaitFor([&] { return handled; }));
  QCoreApplication::processEvents();
  EXPECT_FALSE(api);
}
