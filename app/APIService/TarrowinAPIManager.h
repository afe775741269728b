#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "APIService/CheckModel.h"
#include "APIService/CompanyModel.h"
#include "APIService/TarrowinAPIRouter.h"

class CameraIdentity;
class ConfigManager;
class LogManager;
class QNetworkAccessManager;
class QNetworkReply;
class QObject;
class SystemInfo;

// The address the build was configured with.
std::string TarrowinAPIDefaultBaseAddress();

struct TarrowinAPIOptions {
  std::string baseAddress = TarrowinAPIDefaultBaseAddress();  // ends in "/"
  std::chrono::milliseconds timeout{60000};  // without any data for this long, a request fails
};

// The client of the administration web service, over Qt Network. Make it, call it and destroy it
// on the main thread, after the application object; answers are handled on that thread's event
// loop. Each call returns at once; later exactly one of its handlers runs:
//   no answer, transport error, time-out, an answer that is not JSON, a body that cannot be
//   encoded                           -> errorHandler("request failed with error: <why>")
//   status other than 200             -> errorHandler(the answer's "message"), else
//                                        errorHandler("fail to decode JSON")
//   status 200 not decoding as the model -> errorHandler("Fail to decode JSON")
//   status 200                        -> completionHandler(model)
// with the log lines of each case. TLS certificates are always verified. Requests still in
// flight when the client is destroyed are abandoned: their handlers never run.
class TarrowinAPIManager {
 public:
  using ErrorHandler = std::function<void(const std::string&)>;

  using Options = TarrowinAPIOptions;

  // Reads "isStaging" and "verdor" of the settings, the locale and the camera's unique id each
  // time a request is built.
  TarrowinAPIManager(const ConfigManager& config, const SystemInfo& system, CameraIdentity& camera, LogManager& log,
                     Options options = Options());
  ~TarrowinAPIManager();
  TarrowinAPIManager(const TarrowinAPIManager&) = delete;
  TarrowinAPIManager& operator=(const TarrowinAPIManager&) = delete;

  // The program's client on the shared settings, locale, camera and log; made on first use.
  static TarrowinAPIManager& shared();
  // The options the shared client is made with (the build's address unless set); only before
  // its first use.
  static void setSharedOptions(Options options);
  // Gives the shared client's requests in flight up to `grace` to finish, then destroys it. Call
  // before the application object goes.
  static void releaseShared(std::chrono::milliseconds grace);

  void apiCall(const TarrowinAPIRouter& urlRequest, std::function<void(const CheckModel&)> completionHandler,
               ErrorHandler errorHandler = nullptr);
  void apiCall(const TarrowinAPIRouter& urlRequest, std::function<void(const CompanyModel&)> completionHandler,
               ErrorHandler errorHandler = nullptr);

  std::size_t pendingRequests() const { return pending_.size(); }
  // Runs the event loop until no request is in flight or `bound` has passed; answers whether
  // none is left.
  bool waitForPending(std::chrono::milliseconds bound);

  TarrowinAPIRouter::Context context() const;

 private:
  struct Decoded {
    bool ok = false;
    std::string text;  // the decoding error, or the model's description
    std::function<void()> deliver;
  };
  using Decoder = std::function<Decoded(const nlohmann::json&)>;
  template <class Model>
  static Decoder decoderFor(std::function<void(const Model&)> completionHandler);

  void send(const TarrowinAPIRouter& urlRequest, Decoder decoder, ErrorHandler errorHandler);
  void answered(QNetworkReply* reply, const TarrowinAPIRouter& urlRequest, const Decoder& decoder,
                const ErrorHandler& errorHandler);
  void requestFailed(const TarrowinAPIRouter& urlRequest, const std::string& why, const ErrorHandler& errorHandler);

  const ConfigManager& config_;
  const SystemInfo& system_;
  CameraIdentity& camera_;
  LogManager& log_;
  const Options options_;
  std::unique_ptr<QNetworkAccessManager> network_;
  // Owns the answer connections: destroyed first, so no handler runs during destruction.
  std::unique_ptr<QObject> context_;
  std::set<QNetworkReply*> pending_;
  std::function<void()> allFinished_;  // while waitForPending runs
};
