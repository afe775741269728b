/*
 * Runs HttpClient against a real HTTP or HTTPS server on the loopback address and checks form
 * posts, package downloads, refusals and the bounds on size and time. Test, client and server
 * share one thread: a test starts a request, then pumps Qt events and drains a manual main queue
 * until the callback has stored its answer in an optional. The deadlines run on a virtual clock
 * that moves only when a test advances the scheduler, while the pumping itself is limited in real
 * time.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QUrlQuery>

#include "APIService/HttpClient.h"
#include "LocalHttpServer.h"
#include "UpdaterTestSupport.h"
#include "dispatch/ManualMainQueue.h"
#include "dispatch/ManualScheduler.h"

namespace {

// QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both need
// static storage rather than a place on a function's stack.
int argc = 1;
char name[] = "updater_net_test";
char* argv[] = {name, nullptr};

class UpdaterHttp : public ::testing::Test {
 protected:
  // Qt allows one application object per process, so an existing one is reused. It has to exist
  // before a test opens a socket or pumps events.
  static void SetUpTestSuite() {
    if (!QCoreApplication::instance()) app = new QCoreApplication(argc, argv);
  }
  // Serves and drains the main queue until the client has answered.
  template <typename T>
  bool Await(std::optional<T>& result) {
    // The drain sits inside the condition because an event pass alone does not run what was posted
    // to the manual queue. It therefore runs before the first event pass and again after each
    // later one. False means that the real time limit ran out without an answer.
    return LocalHttpServer::waitFor([&] {
      main->Drain();
      return result.has_value();
    });
  }
  // Turns the asynchronous download into a plain call. The outcome of the wait is not returned
  // separately: a timeout shows as an empty optional, so callers assert that there is a result
  // before they look into it.
  std::optional<HttpClient::DownloadResult> Download(const std::string& url, const std::string& file,
                                                     std::vector<double>* progress = nullptr) {
    std::optional<HttpClient::DownloadResult> result;
    client.download(QUrl(QString::fromStdString(url)), file,
                    [progress](double f) { if (progress) progress->push_back(f); },
                    [&](HttpClient::DownloadResult r) { result = r; });
    Await(result);
    return result;
  }

  // Serves and drains until `done` holds, the clocks standing still.
  bool Serve(const std::function<bool()>& done) {
    return LocalHttpServer::waitFor([&] {
      main->Drain();
      return done();
    });
  }

  static inline QCoreApplication* app = nullptr;
  std::string data = UPDATER_TEST_DATA;
  std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
  ManualScheduler scheduler;
  // Built from the queue and the scheduler, so it must stay declared after them; members are
  // destroyed in reverse order, and the client goes first.
  HttpClient client{main, scheduler, LocalHttpServer::TrustingTestCa(data)};
  TempFolder folder;
};

}  // namespace

// The customer value holds the characters that carry meaning in a form body. Sent raw,
// "customer=a&b+c=d" would split into customer "a" and a second field "b+c" with value "d".
TEST_F(UpdaterHttp, PostsTheFormFieldsUrlEncoded) {
  LocalHttpServer server(false, data, [](const auto&) { return LocalHttpServer::Answer(200, R"({"data":{}})"); });
  std::optional<HttpClient::PostAnswer> answer;
  client.postForm(QUrl(QString::fromStdString(server.base(false) + "/1.5/version/check")),
                  {{"os", "Linux 6.1.0"}, {"customer", "a&b+c=d"}, {"action", "2"}},
                  [&](HttpClient::PostAnswer a) { answer = a; });
  ASSERT_TRUE(Await(answer));
  EXPECT_TRUE(answer->ok);
  EXPECT_EQ(answer->body, R"({"data":{}})");
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& request = server.requests()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, "/1.5/version/check");
  EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
  const QUrlQuery query(QString::fromStdString(request.body));
  // QUrlQuery does not read a plus sign as a space, so this holds only if the space was sent
  // percent-encoded.
  EXPECT_EQ(query.queryItemValue("os", QUrl::FullyDecoded).toStdString(), "Linux 6.1.0");
  EXPECT_EQ(query.queryItemValue("customer", QUrl::FullyDecoded).toStdString(), "a&b+c=d");
  EXPECT_EQ(query.queryItemValue("action").toStdString(), "2");
}

// Covers both kinds of failure: an HTTP answer with an error status, where the status is still
// reported, and a connection that never comes about, where the error text has to say why.
TEST_F(UpdaterHttp, PostFailuresAreFailures) {
  LocalHttpServer server(false, data, [](const auto&) { return LocalHttpServer::Answer(500, "{}"); });
  std::optional<HttpClient::PostAnswer> answer;
  client.postForm(QUrl(QString::fromStdString(server.base(false) + "/x")), {}, [&](auto a) { answer = a; });
  ASSERT_TRUE(Await(answer));
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->status, 500);

  // Without the reset the next Await would return at once with the answer of the first request.
  answer.reset();  // nobody listens on the port any more
  client.postForm(QUrl("http://127.0.0.1:1/x"), {}, [&](auto a) { answer = a; });
  ASSERT_TRUE(Await(answer));
  EXPECT_FALSE(answer->ok);
  EXPECT_FALSE(answer->error.empty());
}

TEST_F(UpdaterHttp, DownloadsAWholePackageOverVerifiedHttps) {
  // Large enough that the body is unlikely to arrive in one read, so the pieces must be joined in
  // order to match.
  const std::string package(300000, 'Z');
  LocalHttpServer server(true, data, [&](const auto&) { return LocalHttpServer::Answer(200, package, "application/zip"); });
  const std::string file = (folder.path() / "update.zip").string();
  std::vector<double> progress;
  const auto result = Download(server.base(true) + "/pkg.zip", file, &progress);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ok) << result->error;
  EXPECT_EQ(TempFolder::Read(file), package);
  // Has to stop the test here, since back() on an empty vector is undefined.
  ASSERT_FALSE(progress.empty());
  EXPECT_DOUBLE_EQ(progress.back(), 1.0);
}

// The first case announces 5000 bytes but closes after 16, so success must depend on the announced
// length and not merely on the connection ending. The other two carry a complete body that is an
// error page and must not be kept as a package.
TEST_F(UpdaterHttp, IncompleteOrRefusedDownloadsLeaveNoFile) {
  struct Case {
    const char* what;
    std::string answer;
  };
  const Case cases[] = {
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\nPK-only-a-little"},
      {"not found", LocalHttpServer::Answer(404, "<html>404</html>", "text/html")},
      {"server error", LocalHttpServer::Answer(500, "<html>500</html>", "text/html")},
  };
  for (const Case& c : cases) {
    LocalHttpServer server(true, data, [&](const auto&) { return c.answer; });
    const std::string file = (folder.path() / "update.zip").string();
    const auto result = Download(server.base(true) + "/pkg.zip", file);
    ASSERT_TRUE(result) << c.what;
    EXPECT_FALSE(result->ok) << c.what;
    EXPECT_FALSE(std::filesystem::exists(file)) << c.what;
  }
}

TEST_F(UpdaterHttp, UntrustedOrPlainAddressesAreRefused) {
  LocalHttpServer server(true, data, [](const auto&) { return LocalHttpServer::Answer(200, "PK"); });
  const std::string file = (folder.path() / "update.zip").string();
  const auto plain = Download("http://127.0.0.1:" + std::to_string(server.port()) + "/pkg.zip", file);
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->ok);
  EXPECT_TRUE(server.requests().empty());

  // The same server, without the test authority: verification refuses it.
  HttpClient untrusting(main, scheduler);
  std::optional<HttpClient::DownloadResult> result;
  untrusting.download(QUrl(QString::fromStdString(server.base(true) + "/pkg.zip")), file, {},
                      [&](auto r) { result = r; });
  ASSERT_TRUE(Await(result));
  EXPECT_FALSE(result->ok);
  EXPECT_FALSE(std::filesystem::exists(file));
}

// The server speaks only TLS, so the fetch can succeed only if the http scheme in the answer was
// turned into https. The space in the name must arrive as %20, since a raw space would end the
// path in the request line.
TEST_F(UpdaterHttp, AnHttpAddressFromTheAnswerIsFetchedOverHttps) {
  LocalHttpServer server(true, data, [](const auto&) { return LocalHttpServer::Answer(200, "PKG"); });
  const std::string body = R"({"data":{"hasNewFwVersion":true,"fwVersionObj":{"url":"http://127.0.0.1:)" +
                           std::to_string(server.port()) + R"(/a b.zip"}}})";
  const VersionCheckOutcome outcome = versionOutcomeFromBody(body, "");
  ASSERT_EQ(outcome.kind, VersionCheckOutcome::Kind::newFirmware);
  const std::string file = (folder.path() / "update.zip").string();
  const auto result = Download(outcome.address, file);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->ok) << result->error;
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/a%20b.zip");
}

// A version answer is small: a larger one, announced or not, is refused, and so is one that has
// not come whole by the deadline however slowly bytes still arrive.
TEST_F(UpdaterHttp, AnAnswerBeyondItsBoundOrItsDeadlineIsAFailure) {
  // 9 + 307200 + 2 = 307211 bytes, beyond the bound of 262144.
  const std::string huge = "{\"data\":\"" + std::string(300 * 1024, 'x') + "\"}";
  // Without a Content-Length the client cannot refuse from the header; it has to count the bytes
  // as they come in.
  const std::string unannounced = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n" + huge;
  for (const std::string& raw : {LocalHttpServer::Answer(200, huge), unannounced}) {
    LocalHttpServer server(false, data, [&](const auto&) { return raw; });
    std::optional<HttpClient::PostAnswer> answer;
    client.postForm(QUrl(QString::fromStdString(server.base(false) + "/x")), {}, [&](auto a) { answer = a; });
    ASSERT_TRUE(Await(answer));
    EXPECT_FALSE(answer->ok);
    EXPECT_THAT(answer->error, ::testing::HasSubstr("larger than 262144 bytes"));
    EXPECT_TRUE(answer->body.empty());
  }

  LocalHttpServer trickle(false, data, [](const auto&) {
    return std::string("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\n{");
  });
  trickle.keepOpen = true;
  std::optional<HttpClient::PostAnswer> answer;
  client.postForm(QUrl(QString::fromStdString(trickle.base(false) + "/x")), {}, [&](auto a) { answer = a; });
  // The request must have reached the server before the clock moves, or the virtual seconds would
  // pass before there is an answer to wait for.
  ASSERT_TRUE(Serve([&] { return !trickle.requests().empty(); }));
  // Steps through seconds 1 to 29 with one more byte in each, far short of the 1000 announced.
  // Steady arrival must not extend the deadline: nothing is reported at 29 s, and the single step
  // after the loop reaches 30 s and ends the request.
  for (int second = 1; second < 30; ++second) {
    trickle.Send(" ");
    scheduler.advance(std::chrono::seconds{1});
    Serve([] { return true; });
  }
  EXPECT_FALSE(answer) << "still within the deadline";
  scheduler.advance(std::chrono::seconds{1});
  ASSERT_TRUE(Await(answer));
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->error, "no whole answer within 30 s");
  // The failed request must not remain counted as running.
  EXPECT_EQ(client.pending(), 0);
}

// A long download on a slow line completes; a trickle is cut off within one window, and so is a
// package beyond the size bound; neither leaves a file.
TEST_F(UpdaterHttp, ADownloadMustKeepTheLowestRateAndStayWithinItsBound) {
  // A window of 10 s at 1000 bytes a second asks for 10000 bytes. The slow line brings 15000 per
  // window and 1500 * 40 = 60000 in all, under the bound of 100000; the trickle brings 10 per
  // window.
  HttpClient::Limits limits;
  limits.lowestBytesPerSecond = 1000;
  limits.rateWindow = std::chrono::seconds{10};
  limits.downloadBytes = 100000;
  HttpClient small(main, scheduler, LocalHttpServer::TrustingTestCa(data), limits);
  const std::string file = (folder.path() / "update.zip").string();
  struct Case {
    const char* what;
    int bytesPerSecond;
    int seconds;
    bool completes;
  };
  const Case cases[] = {
      {"slow line, three windows long", 1500, 40, true},
      {"trickle", 1, 40, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int total = c.bytesPerSecond * c.seconds;
    // The handler gives only the head with the full length; the body follows in the loop below,
    // one share per virtual second.
    LocalHttpServer server(true, data, [&](const auto&) {
      return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(total) + "\r\nConnection: close\r\n\r\n";
    });
    server.keepOpen = true;
    std::optional<HttpClient::DownloadResult> result;
    std::vector<double> progress;
    const auto started = scheduler.clock().Now();
    small.download(QUrl(QString::fromStdString(server.base(true) + "/pkg.zip")), file,
                   [&](double f) { progress.push_back(f); }, [&](auto r) { result = r; });
    ASSERT_TRUE(Serve([&] { return !server.requests().empty(); }));
    // Each virtual second the server sends its share, and the client takes it in before the clock moves.
    for (int second = 1; second <= c.seconds && !result; ++second) {
      server.Send(std::string(static_cast<std::size_t>(c.bytesPerSecond), 'P'));
      const double sent = static_cast<double>(second) * c.bytesPerSecond;
      Serve([&] { return (!progress.empty() && progress.back() * total >= sent - 0.5) || result; });
      if (result) break;
      scheduler.advance(std::chrono::seconds{1});
      Serve([] { return true; });
    }
    ASSERT_TRUE(Await(result));
    EXPECT_EQ(result->ok, c.completes) << result->error;
    EXPECT_EQ(std::filesystem::exists(file), c.completes);
    if (!c.completes) {
      EXPECT_THAT(result->error, ::testing::HasSubstr("slower than 1000 bytes a second"));
      EXPECT_LE(scheduler.clock().Now() - started, std::chrono::microseconds{std::chrono::seconds{10}});
    }
    // Both cases and the bound checks below use the same path, so a completed file left here would
    // make their check for a missing file fail. Removing a path that does not exist is no error.
    std::filesystem::remove(file);
  }

  // 150000 bytes against a bound of 100000, once announced and once found out only by counting;
  // both must end with the same error and no file.
  const std::string package(150000, 'Z');
  const std::string unannounced = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + package;
  for (const std::string& raw : {LocalHttpServer::Answer(200, package, "application/zip"), unannounced}) {
    LocalHttpServer server(true, data, [&](const auto&) { return raw; });
    std::optional<HttpClient::DownloadResult> result;
    small.download(QUrl(QString::fromStdString(server.base(true) + "/pkg.zip")), file, {}, [&](auto r) { result = r; });
    ASSERT_TRUE(Await(result));
    EXPECT_FALSE(result->ok);
    EXPECT_THAT(result->error, ::testing::HasSubstr("larger than 100000 bytes"));
    EXPECT_FALSE(std::filesystem::exists(file));
  }
}
