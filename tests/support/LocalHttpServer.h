#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <cctype>
#include <charconv>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 with a port of the system's choice, plain or TLS with the
// test certificate. It records every request; the handler answers each one with raw bytes (so a
// test can cut an answer short), then the connection is closed; a handler answering nothing
// leaves the request unanswered and the connection open. With `keepOpen` the answer is written
// and the connection stays open, so that Send() can go on with the body at the test's pace (a
// slow line, a trickle). Runs on the test's Qt thread: the test's event loop (or waitFor())
// serves it.
class LocalHttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;                          // as sent, with the query
    std::string path;                            // the target without the query
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
  };
  using Handler = std::function<std::optional<std::string>(const Request&)>;

  static std::string Answer(int status, const std::string& body, const std::string& type = "application/json") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }

  // `dataDir` holds server.pem and server-key.pem; only a TLS server reads it.
  LocalHttpServer(bool tls, const std::string& dataDir, Handler handler) : handler_(std::move(handler)) {
    if (tls) {
      auto server = std::make_unique<QSslServer>();
      QSslConfiguration config = QSslConfiguration::defaultConfiguration();
      QFile cert(QString::fromStdString(dataDir + "/server.pem"));
      QFile key(QString::fromStdString(dataDir + "/server-key.pem"));
      cert.open(QIODevice::ReadOnly);
      key.open(QIODevice::ReadOnly);
      config.setLocalCertificate(QSslCertificate(cert.readAll()));
      config.setPrivateKey(QSslKey(key.readAll(), QSsl::Rsa));
      config.setPeerVerifyMode(QSslSocket::VerifyNone);
      server->setSslConfiguration(config);
      server_ = std::move(server);
    } else {
      server_ = std::make_unique<QTcpServer>();
    }
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
      while (QTcpSocket* socket = server_->nextPendingConnection()) serve(socket);
    });
    server_->listen(QHostAddress::LocalHost, 0);
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  // A client configuration that trusts only the test CA of `dataDir`.
  static QSslConfiguration TrustingTestCa(const std::string& dataDir) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(dataDir + "/test-ca.pem")));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
  }

  // Writes more bytes on every connection kept open; answers how many connections got them.
  int Send(const std::string& bytes) { return WriteTo(open_, bytes, false); }
  bool keepOpen = false;

  // Answers every request left unanswered so far, then closes their connections; answers how many.
  int AnswerHeld(const std::string& answer) { return WriteTo(std::exchange(held_, {}), answer, true); }

  int port() const { return server_->serverPort(); }
  // Scheme, host and port, without a trailing '/'.
  std::string base(bool tls) const { return std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(port()); }
  const std::vector<Request>& requests() const { return requests_; }

  // Serves until `done` holds or `ms` of real time passed.
  static bool waitFor(const std::function<bool()>& done, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
      if (timer.elapsed() > ms) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }

 private:
  static std::string Lower(std::string text) {
    for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return text;
  }

  static std::string Trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
  }

  // The request at the head of `buffer` once it arrived whole (head and body); consumed from it.
  static std::optional<Request> TakeRequest(std::string& buffer) {
    const auto end = buffer.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    Request request;
    const std::string head = buffer.substr(0, end);
    const std::string firstLine = head.substr(0, head.find("\r\n"));
    request.method = firstLine.substr(0, firstLine.find(' '));
    if (const auto targetStart = firstLine.find(' '); targetStart != std::string::npos) {
      request.target = firstLine.substr(targetStart + 1, firstLine.find(' ', targetStart + 1) - targetStart - 1);
    }
    request.path = request.target.substr(0, request.target.find('?'));
    std::size_t at = head.find("\r\n");
    while (at != std::string::npos) {
      const auto next = head.find("\r\n", at + 2);
      const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
      if (const auto colon = line.find(':'); colon != std::string::npos) {
        request.headers[Lower(Trimmed(line.substr(0, colon)))] = Trimmed(line.substr(colon + 1));
      }
      at = next;
    }
    std::size_t length = 0;
    if (const auto found = request.headers.find("content-length"); found != request.headers.end()) {
      std::from_chars(found->second.data(), found->second.data() + found->second.size(), length);
    }
    if (buffer.size() < end + 4 + length) return std::nullopt;
    request.body = buffer.substr(end + 4, length);
    buffer.clear();
    return request;
  }

  void serve(QTcpSocket* socket) {
    auto buffer = std::make_shared<std::string>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      *buffer += socket->readAll().toStdString();
      std::optional<Request> request = TakeRequest(*buffer);
      if (!request) return;
      requests_.push_back(*request);
      const std::optional<std::string> answer = handler_(*request);
      if (!answer) {
        held_.emplace_back(socket);
        return;
      }
      socket->write(answer->data(), static_cast<qint64>(answer->size()));
      if (keepOpen) {
        open_.emplace_back(socket);
      } else {
        socket->disconnectFromHost();
      }
    });
  }

  static int WriteTo(const std::vector<QPointer<QTcpSocket>>& sockets, const std::string& bytes, bool close) {
    int written = 0;
    for (const QPointer<QTcpSocket>& socket : sockets) {
      if (!socket || socket->state() != QAbstractSocket::ConnectedState) continue;
      socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
      if (close) {
        socket->disconnectFromHost();
      } else {
        socket->flush();
      }
      ++written;
    }
    return written;
  }

  Handler handler_;
  std::unique_ptr<QTcpServer> server_;
  std::vector<Request> requests_;
  std::vector<QPointer<QTcpSocket>> open_;
  std::vector<QPointer<QTcpSocket>> held_;
};
