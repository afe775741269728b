#include "APIService/TarrowinAPIManager.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include "APIService/MessageModel.h"
#include "Manager/AppEnvironment.h"
#include "Manager/CameraIdentity.h"
#include "Manager/ConfigManager.h"
#include "Manager/LogManager.h"
#include "system/SystemInfo.h"

namespace {

std::unique_ptr<TarrowinAPIManager>& SharedHolder() {
  static std::unique_ptr<TarrowinAPIManager> holder;
  return holder;
}

TarrowinAPIOptions& SharedOptions() {
  static TarrowinAPIOptions options;
  return options;
}

// An HTTP answer arrived (whatever its status); otherwise the request failed on the way.
bool HasResponse(QNetworkReply& reply) {
  if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
  const QNetworkReply::NetworkError error = reply.error();
  return error == QNetworkReply::NoError || error >= QNetworkReply::ContentAccessDenied;
}

std::string TransportError(QNetworkReply& reply) {
  switch (reply.error()) {
    // Nothing here aborts a request that is still wanted, so a cancelled one ran out of time.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
      return "The request timed out.";
    default:
      return reply.errorString().toStdString();
  }
}

}  // namespace

std::string TarrowinAPIDefaultBaseAddress() { return CORVALLE_WEB_SERVICE_BASE; }

TarrowinAPIManager::TarrowinAPIManager(const ConfigManager& config, const SystemInfo& system, CameraIdentity& camera,
                                       LogManager& log, Options options)
    : config_(config),
      system_(system),
      camera_(camera),
      log_(log),
      options_(std::move(options)),
      network_(std::make_unique<QNetworkAccessManager>()),
      context_(std::make_unique<QObject>()) {}

TarrowinAPIManager::~TarrowinAPIManager() {
  context_.reset();
  for (QNetworkReply* reply : pending_) reply->abort();
  pending_.clear();
  network_.reset();  // deletes the replies it made
}

TarrowinAPIManager& TarrowinAPIManager::shared() {
  auto& holder = SharedHolder();
  if (!holder) {
    holder = std::make_unique<TarrowinAPIManager>(ConfigManager::shared(), AppEnvironment::shared().system(),
                                                  CameraIdentity::shared(), LogManager::shared(), SharedOptions());
  }
  return *holder;
}

void TarrowinAPIManager::setSharedOptions(Options options) { SharedOptions() = std::move(options); }

void TarrowinAPIManager::releaseShared(std::chrono::milliseconds grace) {
  auto& holder = SharedHolder();
  if (!holder) return;
  holder->waitForPending(grace);
  holder.reset();
}

TarrowinAPIRouter::Context TarrowinAPIManager::context() const {
  TarrowinAPIRouter::Context context;
  context.baseAddress = options_.baseAddress;
  context.isStaging = config_.isStaging;
  context.companyNo = config_.verdor;
  context.collationIdentifier = system_.CollationIdentifier();
  context.customer = [&camera = camera_] { return camera.getXuid(); };
  context.timeout = options_.timeout;
  return context;
}

template <class Model>
TarrowinAPIManager::Decoder TarrowinAPIManager::decoderFor(std::function<void(const Model&)> completionHandler) {
  return [completionHandler = std::move(completionHandler)](const nlohmann::json& value) {
    Decoded decoded;
    std::optional<Model> model = Model::decode(value, decoded.text);
    if (!model) return decoded;
    decoded.ok = true;
    decoded.text = model->description();
    decoded.deliver = [completionHandler, model = std::move(*model)] {
      if (completionHandler) completionHandler(model);
    };
    return decoded;
  };
}

void TarrowinAPIManager::apiCall(const TarrowinAPIRouter& urlRequest,
                                 std::function<void(const CheckModel&)> completionHandler, ErrorHandler errorHandler) {
  send(urlRequest, decoderFor(std::move(completionHandler)), std::move(errorHandler));
}

void TarrowinAPIManager::apiCall(const TarrowinAPIRouter& urlRequest,
                                 std::function<void(const CompanyModel&)> completionHandler,
                                 ErrorHandler errorHandler) {
  send(urlRequest, decoderFor(std::move(completionHandler)), std::move(errorHandler));
}

void TarrowinAPIManager::send(const TarrowinAPIRouter& urlRequest, Decoder decoder, ErrorHandler errorHandler) {
  std::string why;
  std::optional<URLRequest> request = urlRequest.makeURLRequest(context(), why);
  if (!request) {
    // Later, as for any answer: callers may rely on the call returning first.
    QTimer::singleShot(0, context_.get(), [this, urlRequest, why, errorHandler] {
      requestFailed(urlRequest, why, errorHandler);
    });
    return;
  }
  QNetworkRequest networkRequest(QUrl(QString::fromStdString(request->url)));
  networkRequest.setTransferTimeout(static_cast<int>(request->timeout.count()));
  QNetworkReply* reply = nullptr;
  if (request->body) {
    networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    reply = network_->sendCustomRequest(networkRequest, QByteArray::fromStdString(request->method),
                                        QByteArray::fromStdString(*request->body));
  } else {
    reply = network_->sendCustomRequest(networkRequest, QByteArray::fromStdString(request->method));
  }
  pending_.insert(reply);
  QObject::connect(reply, &QNetworkReply::finished, context_.get(),
                   [this, reply, urlRequest, decoder = std::move(decoder), errorHandler = std::move(errorHandler)] {
                     pending_.erase(reply);
                     reply->deleteLater();
                     if (pending_.empty() && allFinished_) allFinished_();
                     // Last: a handler may destroy this client.
                     answered(reply, urlRequest, decoder, errorHandler);
                   });
}

void TarrowinAPIManager::requestFailed(const TarrowinAPIRouter& urlRequest, const std::string& why,
                                       const ErrorHandler& errorHandler) {
  log_.error("API call " + urlRequest.description() + ", request failed with error: " + why);
  if (errorHandler) errorHandler("request failed with error: " + why);
}

void TarrowinAPIManager::answered(QNetworkReply* reply, const TarrowinAPIRouter& urlRequest, const Decoder& decoder,
                                  const ErrorHandler& errorHandler) {
  const bool hasResponse = HasResponse(*reply);
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (hasResponse) {
    log_.debug("API call " + urlRequest.description() + ", response status: " + std::to_string(status));
  }
  if (!hasResponse) {
    requestFailed(urlRequest, TransportError(*reply), errorHandler);
    return;
  }
  const QByteArray body = reply->readAll();
  nlohmann::json value;
  if (body.isEmpty()) {
    // Only "no content" answers may be empty.
    if (status != 204 && status != 205) {
      requestFailed(urlRequest, "the answer is empty", errorHandler);
      return;
    }
  } else {
    try {
      value = nlohmann::json::parse(body.constBegin(), body.constEnd());
    } catch (const nlohmann::json::exception& failure) {
      requestFailed(urlRequest, std::string("the answer is not JSON: ") + failure.what(), errorHandler);
      return;
    }
  }
  log_.debug("URL**: " + reply->url().toString().toStdString());
  log_.debug("value**: " + value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));

  if (status != 200) {
    std::string error;
    std::optional<MessageModel> message = MessageModel::decode(value, error);
    if (errorHandler) errorHandler(message ? message->message : "fail to decode JSON");
    return;
  }
  Decoded decoded = decoder(value);
  if (!decoded.ok) {
    log_.error("API call " + urlRequest.description() + ", fail to decode JSON, " + decoded.text);
    if (errorHandler) errorHandler("Fail to decode JSON");
    return;
  }
  log_.debug("result**: " + decoded.text);
  decoded.deliver();
}

bool TarrowinAPIManager::waitForPending(std::chrono::milliseconds bound) {
  if (pending_.empty()) return true;
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(static_cast<int>(bound.count()));
  allFinished_ = [&loop] { loop.quit(); };
  loop.exec();
  allFinished_ = nullptr;
  return pending_.empty();
}
