#include "APIService/HttpClient.h"

#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QUrlQuery>

namespace {

// What one request is cut off for, and the timers that watch it (gone with the request).
struct Watch {
  std::string cutOff;
  Timer timer;
  std::int64_t received = 0;
  std::int64_t receivedAtLastCheck = 0;
};

// Ends the reply, remembering why, unless it already ended.
void CutOff(const QPointer<QNetworkReply>& reply, Watch& watch, std::string why) {
  if (!reply || reply->isFinished() || !watch.cutOff.empty()) return;
  watch.cutOff = std::move(why);
  reply->abort();
}

std::int64_t AnnouncedLength(QNetworkReply* reply) {
  const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
  return length.isValid() ? length.toLongLong() : -1;
}

}  // namespace

HttpClient::HttpClient(std::shared_ptr<MainQueue> mainQueue, Scheduler& scheduler, QSslConfiguration tls,
                       Limits limits)
    : main_(std::move(mainQueue)),
      scheduler_(scheduler),
      tls_(std::move(tls)),
      limits_(limits),
      network_(std::make_unique<QNetworkAccessManager>()) {}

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
  QPointer<QNetworkReply> reply = network_->post(request, body);
  ++pending_;
  auto watch = std::make_shared<Watch>();
  auto answerBody = std::make_shared<std::string>();
  const std::int64_t bound = limits_.answerBytes;
  watch->timer = scheduler_.scheduleAfter(limits_.answerDeadline, [reply, watch, seconds = limits_.answerDeadline] {
    CutOff(reply, *watch, "no whole answer within " + std::to_string(seconds.count()) + " s");
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, watch, answerBody, bound] {
    if (AnnouncedLength(reply) > bound) {
      CutOff(reply, *watch, "the answer is larger than " + std::to_string(bound) + " bytes");
      return;
    }
    const QByteArray chunk = reply->readAll();
    if (static_cast<std::int64_t>(answerBody->size()) + chunk.size() > bound) {
      CutOff(reply, *watch, "the answer is larger than " + std::to_string(bound) + " bytes");
      return;
    }
    answerBody->append(chunk.constData(), static_cast<std::size_t>(chunk.size()));
  });
  QObject::connect(reply, &QNetworkReply::finished, reply,
                   [this, reply, alive = alive_, watch, answerBody, done = std::move(done)] {
                     reply->deleteLater();
                     watch->timer.cancel();
                     if (!*alive) return;
                     --pending_;
                     PostAnswer answer;
                     answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                     if (watch->cutOff.empty()) {
                       const QByteArray rest = reply->readAll();
                       answerBody->append(rest.constData(), static_cast<std::size_t>(rest.size()));
                     }
                     if (!watch->cutOff.empty()) {
                       answer.error = watch->cutOff;
                     } else if (reply->error() != QNetworkReply::NoError) {
                       answer.error = reply->errorString().toStdString();
                     } else if (answer.status < 200 || answer.status > 299) {
                       answer.error = "HTTP status " + std::to_string(answer.status);
                     } else if (static_cast<std::int64_t>(answerBody->size()) > limits_.answerBytes) {
                       answer.error = "the answer is larger than " + std::to_string(limits_.answerBytes) + " bytes";
                     } else {
                       answer.ok = true;
                     }
                     if (answer.ok || answer.error.rfind("HTTP status", 0) == 0) answer.body = std::move(*answerBody);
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
  QPointer<QNetworkReply> reply = network_->get(makeRequest(url));
  ++pending_;
  auto watch = std::make_shared<Watch>();
  auto writeFailed = std::make_shared<bool>(false);
  const std::int64_t bound = limits_.downloadBytes;
  const std::int64_t perWindow = limits_.lowestBytesPerSecond * limits_.rateWindow.count();
  watch->timer = scheduler_.scheduleRepeating(limits_.rateWindow, [reply, watch, perWindow, limits = limits_] {
    const std::int64_t came = watch->received - watch->receivedAtLastCheck;
    watch->receivedAtLastCheck = watch->received;
    if (came < perWindow) {
      CutOff(reply, *watch,
             "the download came slower than " + std::to_string(limits.lowestBytesPerSecond) + " bytes a second (" +
                 std::to_string(came) + " bytes in " + std::to_string(limits.rateWindow.count()) + " s)");
    }
  });
  const auto tooLarge = "the package is larger than " + std::to_string(bound) + " bytes";
  // Progress follows every chunk taken in (Qt's own progress signal is held back to ten a second).
  QObject::connect(reply, &QNetworkReply::readyRead, reply,
                   [this, alive = alive_, reply, target, writeFailed, watch, bound, tooLarge, progress] {
                     const std::int64_t announced = AnnouncedLength(reply);
                     if (announced > bound) {
                       CutOff(reply, *watch, tooLarge);
                       return;
                     }
                     const QByteArray chunk = reply->readAll();
                     watch->received += chunk.size();
                     if (watch->received > bound) {
                       CutOff(reply, *watch, tooLarge);
                       return;
                     }
                     const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                     if (status < 200 || status > 299) return;
                     if (target->write(chunk) != chunk.size()) *writeFailed = true;
                     if (!*alive || announced <= 0 || !progress) return;
                     const double fraction = static_cast<double>(watch->received) / static_cast<double>(announced);
                     main_->Post([progress, fraction] { progress(fraction); });
                   });
  QObject::connect(reply, &QNetworkReply::finished, reply,
                   [this, reply, alive = alive_, target, writeFailed, watch, bound, progress, done = std::move(done)] {
                     reply->deleteLater();
                     watch->timer.cancel();
                     if (!*alive) return;
                     --pending_;
                     const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                     if (watch->cutOff.empty()) {
                       const QByteArray rest = reply->readAll();
                       watch->received += rest.size();
                       if (watch->received <= bound) target->write(rest);
                       // The last bytes may come with the end rather than on their own.
                       const std::int64_t announced = AnnouncedLength(reply);
                       if (!rest.isEmpty() && announced > 0 && progress) {
                         const double fraction = static_cast<double>(watch->received) / static_cast<double>(announced);
                         main_->Post([progress, fraction] { progress(fraction); });
                       }
                     }
                     DownloadResult result;
                     if (!watch->cutOff.empty()) {
                       result.error = watch->cutOff;
                     } else if (reply->error() != QNetworkReply::NoError) {
                       result.error = reply->errorString().toStdString();
                     } else if (status < 200 || status > 299) {
                       result.error = "HTTP status " + std::to_string(status);
                     } else if (reply->url().scheme() != "https") {
                       result.error = "refused: answered from a non-https address";
                     } else if (watch->received > bound) {
                       result.error = "the package is larger than " + std::to_string(bound) + " bytes";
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
