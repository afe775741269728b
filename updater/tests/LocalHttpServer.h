/*
 * Accepts loopback connections, collects bytes until a whole request is there, records it, and
 * writes back whatever the handler returns before closing. Everything after the constructor
 * happens in Qt signal handlers on the thread that pumps events, so a test that blocks without
 * pumping also stops the server. A test reads the recorded requests afterwards to check what the
 * client really sent.
 */
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A small HTTP/1.1 server on 127.0.0.1 for tests, plain or TLS with the test certificate. Each
// request is answered by the handler with raw bytes (so a test can cut an answer short), then
// the connection is closed. Runs on the test's Qt thread; call pump() or waitFor() to serve.
class LocalHttpServer {
 public:
  struct Request {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;
  };
  using Handler = std::function<std::string(const Request&)>;

  // The length is taken from the body in bytes, so Answer(200, "PK") announces 2. A test that
  // needs a wrong or absent length writes the raw text itself.
  static std::string Answer(int status, const std::string& body, const std::string& type = "application/json") {
    return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: " + type +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }

  // QSslServer is a QTcpServer, so the code after the branch serves both kinds alike. The handler
  // is kept for the server's lifetime, and whatever it captures by reference must live as long.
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
      // The server asks the client for no certificate; only the client verifies.
      config.setPeerVerifyMode(QSslSocket::VerifyNone);
      server->setSslConfiguration(config);
      server_ = std::move(server);
    } else {
      server_ = std::make_unique<QTcpServer>();
    }
    // With TLS this signal comes once the handshake is done, so serve() sees decrypted data only.
    // One signal may stand for several connections, hence the loop until null. The lambda holds
    // this, so the object must not be moved.
    QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
      while (QTcpSocket* socket = server_->nextPendingConnection()) serve(socket);
    });
    // Port 0 lets the system choose a free port, so servers do not collide; port() gives the
    // chosen one.
    server_->listen(QHostAddress::LocalHost, 0);
  }

  // Replaces the system's authorities instead of adding to them, so a certificate passes only
  // through the test authority.
  static QSslConfiguration TrustingTestCa(const std::string& dataDir) {
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(QSslCertificate::fromPath(QString::fromStdString(dataDir + "/test-ca.pem")));
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
  }

  int port() const { return server_->serverPort(); }
  // The flag only picks the scheme and must match the one given to the constructor.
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
  void serve(QTcpSocket* socket) {
    // One buffer per connection, kept alive by the lambda. A request may arrive in pieces, so each
    // readyRead appends and parses again from the start.
    auto buffer = std::make_shared<std::string>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      *buffer += socket->readAll().toStdString();
      const auto end = buffer->find("\r\n\r\n");
      if (end == std::string::npos) return;
      Request request;
      std::string head = buffer->substr(0, end);
      const auto firstLine = head.substr(0, head.find("\r\n"));
      request.method = firstLine.substr(0, firstLine.find(' '));
      const auto pathStart = firstLine.find(' ') + 1;
      // For "POST /x HTTP/1.1" the first space is at 4, the path starts at 5 and the next space is
      // at 7, which gives "/x".
      request.path = firstLine.substr(pathStart, firstLine.find(' ', pathStart) - pathStart);
      std::size_t at = head.find("\r\n");
      // Here at stands on the line break before a header. The last header has no break after it,
      // because head ends before the blank line; next is then npos, the rest is taken and the loop
      // ends. A repeated header keeps its last value.
      while (at != std::string::npos && at < head.size()) {
        const auto next = head.find("\r\n", at + 2);
        const std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        if (const auto colon = line.find(':'); colon != std::string::npos) {
          std::string name = line.substr(0, colon);
          for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
          request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
        at = next;
      }
      const std::size_t length =
          request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
      // The 4 is the blank line's "\r\n\r\n": with the head ending at 100 and a length of 20, 124
      // bytes are needed.
      if (buffer->size() < end + 4 + length) return;
      request.body = buffer->substr(end + 4, length);
      buffer->clear();
      requests_.push_back(request);
      const std::string answer = handler_(request);
      socket->write(answer.data(), static_cast<qint64>(answer.size()));
      // The write is only queued at this point; disconnectFromHost closes after the queued bytes
      // have gone out.
      socket->disconnectFromHost();
    });
  }

  Handler handler_;
  std::unique_ptr<QTcpServer> server_;
  // In order of arrival. A reference to an element is good only until the next request, when the
  // vector may reallocate.
  std::vector<Request> requests_;
};
