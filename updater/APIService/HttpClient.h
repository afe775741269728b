#pragma once

#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <QUrl>

#include <functional>
#include <memory>
#include <string>

#include "APIService/VersionCheck.h"
#include "dispatch/MainQueue.h"

// The updater's HTTP requests over Qt Network: the version check's form POST and the package
// download. Create and call on the thread that runs the Qt event loop; every answer, progress
// report and completion is posted to `mainQueue`. TLS verification stays on; `tls` adds what the
// caller trusts (tests pass their own certificate authority).
class HttpClient {
 public:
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

  HttpClient(std::shared_ptr<MainQueue> mainQueue, QSslConfiguration tls = QSslConfiguration::defaultConfiguration());
  ~HttpClient();

  // POSTs the fields URL-encoded in the body.
  void postForm(const QUrl& url, const FormFields& fields, std::function<void(PostAnswer)> done);
  // GETs `url` into `file`, replacing it only once the whole body arrived with a 2xx status over
  // https (anything else leaves no file). Progress is the completed fraction, when the size is known.
  void download(const QUrl& url, const std::string& file, std::function<void(double)> progress,
                std::function<void(DownloadResult)> done);

  // Requests still waiting for their answer.
  int pending() const { return pending_; }

 private:
  QNetworkRequest makeRequest(const QUrl& url) const;

  std::shared_ptr<MainQueue> main_;
  QSslConfiguration tls_;
  std::unique_ptr<QNetworkAccessManager> network_;
  int pending_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
