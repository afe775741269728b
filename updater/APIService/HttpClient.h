#pragma once

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "APIService/VersionCheck.h"
#include "dispatch/MainQueue.h"
#include "dispatch/Scheduler.h"

// What a server can make the updater hold.
struct HttpLimits {
  // A version answer is a few hundred bytes; a quarter megabyte is plenty and costs nothing.
  std::int64_t answerBytes = 256 * 1024;
  // A check that has not answered by then fails, however slowly bytes still come.
  std::chrono::seconds answerDeadline{30};
  // A camera image with the audio firmware is some tens of megabytes; far more is no package.
  std::int64_t downloadBytes = std::int64_t{512} << 20;
  // A download must keep this rate over every window (16 KiB/s is a slow mobile line: a
  // 100 MB package still comes in under two hours), so a trickle fails within one window.
  std::int64_t lowestBytesPerSecond = 16 * 1024;
  std::chrono::seconds rateWindow{30};
};

// The updater's HTTP requests over Qt Network: the version check's form POST and the package
// download. Create and call on the thread that runs the Qt event loop; every answer, progress
// report and completion is posted to `mainQueue`. TLS verification stays on; `tls` adds what the
// caller trusts (tests pass their own certificate authority). What a server can make the updater
// hold is bounded by `Limits`, timed on `scheduler` (whose work must run on the Qt thread).
class HttpClient {
 public:
  using Limits = HttpLimits;
  struct PostAnswer {
    bool ok = false;          // an answer with a 2xx status arrived
    int status = 0;
    std::string body;
    std::string error;        // the reason when not ok
  };
  struct DownloadResult {
    bool ok = false;          // the whole body of a 2xx answer is in the file
    std::string error;
  };

  HttpClient(std::shared_ptr<MainQueue> mainQueue, Scheduler& scheduler,
             QSslConfiguration tls = QSslConfiguration::defaultConfiguration(), Limits limits = {});
  ~HttpClient();

  // POSTs the fields URL-encoded in the body. An answer beyond the size bound, or none within the
  // deadline, is a failure.
  void postForm(const QUrl& url, const FormFields& fields, std::function<void(PostAnswer)> done);
  // GETs `url` into `file`, replacing it only once the whole body arrived with a 2xx status over
  // https (anything else leaves no file). A body beyond the size bound, or one that comes slower
  // than the lowest rate over a window, is a failure. Progress is the completed fraction, when
  // the size is known.
  void download(const QUrl& url, const std::string& file, std::function<void(double)> progress,
                std::function<void(DownloadResult)> done);

  // Requests still waiting for their answer.
  int pending() const { return pending_; }
  const Limits& limits() const { return limits_; }

 private:
  QNetworkRequest makeRequest(const QUrl& url) const;

  std::shared_ptr<MainQueue> main_;
  Scheduler& scheduler_;
  QSslConfiguration tls_;
  Limits limits_;
  std::unique_ptr<QNetworkAccessManager> network_;
  int pending_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
