#include "APIService/HttpClient.h"

#include <QFile>
#include <QNetworkReply>
#include <QSaveFile>
#include <QUrlQuery>

HttpClient::HttpClient(std::shared_ptr<MainQueue> mainQueue, QSslConfiguration tls)
    : main_(std::move(mainQueue)), tls_(std::move(tls)), network_(std::make_unique<QNetworkAccessManager>()) {}

HttpClient::~HttpClient() { *alive_ = false; }

QNetworkRequest HttpClient::makeRequest(const QUrl& url) const {
  QNetworkRequest request(url);
  request.setSslConfiguration(tls_);
  // Redirects are followed only where they stay as safe (https never drops to http).
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(60000);
  return request;
}

void HttpClient::postForm(const QUrl& url, const FormFields& fields, std::function<void(PostAnswer)> done) {
  QUrlQuery query;
  for (const auto& [name, value] : fields) query.addQueryItem(QString::fromStdString(name), QString::fromStdString(value));
  QNetworkRequest request = makeRequest(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  // Encoded fully, so a "+" or "&" inside a value stays a character of that value.
  const QByteArray body = query.query(QUrl::FullyEncoded).replace("+", "%2B").toUtf8();
  QNetworkReply* reply = network_->post(request, body);
  ++pending_;
  QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, alive = alive_, done = std::move(done)] {
    reply->deleteLater();
    if (!*alive) return;
    --pending_;
    PostAnswer answer;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll().toStdString();
    if (reply->error() != QNetworkReply::NoError) {
      answer.error = reply->errorString().toStdString();
    } else if (answer.status < 200 || answer.status > 299) {
      answer.error = "HTTP status " + std::to_string(answer.status);
    } else {
      answer.ok = true;
    }
    main_->Post([done, answer] { done(answer); });
  });
}

void HttpClient::download(const QUrl& url, const std::string& file, std::function<void(double)> progress,
                          std::function<void(DownloadResult)> done) {
  if (url.scheme() != "https" || url.host().isEmpty()) {
    main_->Post([done, text = url.toString().toStdString()] {
      done({false, "refused: not an https address: " + text});
    });
    return;
  }
  auto target = std::make_shared<QSaveFile>(QString::fromStdString(file));
  if (!target->open(QIODevice::WriteOnly)) {
    main_->Post([done, reason = target->errorString().toStdString()] { done({false, reason}); });
    return;
  }
  QNetworkReply* reply = network_->get(makeRequest(url));
  ++pending_;
  auto writeFailed = std::make_shared<bool>(false);
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, target, writeFailed] {
    const QByteArray chunk = reply->readAll();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 200 && status <= 299 && target->write(chunk) != chunk.size()) *writeFailed = true;
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                   [this, alive = alive_, progress](qint64 received, qint64 total) {
                     if (!*alive || total <= 0 || !progress) return;
                     const double fraction = static_cast<double>(received) / static_cast<double>(total);
                     main_->Post([progress, fraction] { progress(fraction); });
                   });
  QObject::connect(reply, &QNetworkReply::finished, reply,
                   [this, reply, alive = alive_, target, writeFailed, done = std::move(done)] {
                     reply->deleteLater();
                     if (!*alive) return;
                     --pending_;
                     target->write(reply->readAll());
                     const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                     DownloadResult result;
                     if (reply->error() != QNetworkReply::NoError) {
                       result.error = reply->errorString().toStdString();
                     } else if (status < 200 || status > 299) {
                       result.error = "HTTP status " + std::to_string(status);
                     } else if (reply->url().scheme() != "https") {
                       result.error = "refused: answered from a non-https address";
                     } else if (*writeFailed) {
                       result.error = target->errorString().toStdString();
                     } else if (!target->commit()) {
                       result.error = target->errorString().toStdString();
                     } else {
                       result.ok = true;
                     }
                     if (!result.ok) target->cancelWriting();
                     main_->Post([done, result] { done(result); });
                   });
}
