/*
 * Answers HTTP requests from a table of prepared replies and keeps the requests for the test to
 * inspect. The constructor starts listening; a test then fills the table with route(), points its
 * client at baseAddress() and reads requests afterwards. Bytes collect per socket in buffers_
 * until a request is complete, and only then does read() record and answer it. Everything hangs on
 * Qt signals, so nothing is answered while the event loop is not running.
 */
#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <memory>
#include <string>
#include <vector>

// An HTTP/1.1 server on 127.0.0.1 with a port of the system's choice, on the test thread's event
// loop. It records every request and answers each path (without the query) from its table; a
// path without an entry gets 404 {"message": "no route"}; an entry marked `silent` never answers.
class LocalHttpServer {
 public:
  struct Request {
    std::string method, target, path;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };
  struct Reply {
    int status = 200;
    std::string body;
    bool silent = false;
  };

  LocalHttpServer() {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      // One signal can stand for several waiting connections, so the queue is emptied.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }

  std::string baseAddress() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/"; }
  void route(const std::string& path, Reply reply) { routes_[path] = std::move(reply); }

  std::vector<Request> requests;

 private:
  void read(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    // A request may arrive in pieces. The bytes stay in the buffer and the next readyRead tries
    // again.
    if (headerEnd < 0) return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0).toStdString();
    request.target = start.value(1).toStdString();
    request.path = request.target.substr(0, request.target.find('?'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon < 0) continue;
      // Lines were split at the newline, so trimming also drops the carriage return left at the
      // end.
      request.headers[lines[i].left(colon).trimmed().toLower().toStdString()] =
          lines[i].mid(colon + 1).trimmed().toStdString();
    }
    // A request without this header gets an empty entry in headers here and counts as having no
    // body.
    const qsizetype length = QByteArray::fromStdString(request.headers["content-length"]).toLongLong();
    if (buffer.size() < headerEnd + 4 + length) return;
    request.body = buffer.mid(headerEnd + 4, length).toStdString();
    // Ends the life of buffer, so the body has to be copied out before this.
    buffers_.erase(socket);
    requests.push_back(request);

    auto found = routes_.find(request.path);
    Reply reply = found != routes_.end() ? found->second : Reply{404, R"({"message": "no route"})"};
    if (reply.silent) return;
    QByteArray answer = "HTTP/1.1 " + QByteArray::number(reply.status) + " Answer\r\n";
    answer += "Content-Type: application/json\r\nConnection: close\r\n";
    answer += "Content-Length: " + QByteArray::number(static_cast<qsizetype>(reply.body.size())) + "\r\n\r\n";
    answer += QByteArray::fromStdString(reply.body);
    socket->write(answer);
    // Qt sends what is still waiting to be written before it closes.
    socket->disconnectFromHost();
  }

  QTcpServer server_;
  std::map<std::string, Reply> routes_;
  std::map<QTcpSocket*, QByteArray> buffers_;
};
