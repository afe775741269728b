#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LocalHttpServer.h"

// A plain local HTTP server answering each path (without the query) from its table; a path
// without an entry gets 404 {"message": "no route"}; an entry marked `silent` never answers.
class RoutedHttpServer {
  LocalHttpServer server_{false, "", [this](const LocalHttpServer::Request& request) { return answer(request); }};

 public:
  using Request = LocalHttpServer::Request;
  struct Reply {
    int status = 200;
    std::string body;
    bool silent = false;
  };

  RoutedHttpServer() = default;
  RoutedHttpServer(const RoutedHttpServer&) = delete;
  RoutedHttpServer& operator=(const RoutedHttpServer&) = delete;

  std::string baseAddress() const { return server_.base(false) + "/"; }
  void route(const std::string& path, Reply reply) { routes_[path] = std::move(reply); }

  const std::vector<Request>& requests = server_.requests();

 private:
  std::optional<std::string> answer(const Request& request) const {
    const auto found = routes_.find(request.path);
    const Reply reply = found != routes_.end() ? found->second : Reply{404, R"({"message": "no route"})"};
    if (reply.silent) return std::nullopt;
    return LocalHttpServer::Answer(reply.status, reply.body);
  }

  std::map<std::string, Reply> routes_;
};
