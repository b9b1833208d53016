/*
 * Answers HTTPS requests from tables that a test fills in, one keyed by contract address and one
 * by path. Both handlers record a request before they look it up, so those that end in an error
 * are recorded too.
 */
#include "stand_ins.h"

#include <nlohmann/json.hpp>

namespace velmora::test {

namespace {

void answerWhole(QTcpSocket& socket, int status, const QByteArray& body) {
    socket.write(responseHead(status, body.size()) + body);
}

} // namespace

// The handler works on the members through `this`. The server is declared after them, so they
// exist before it listens and until it is gone.
ChainNodeStandIn::ChainNodeStandIn(const QSslConfiguration& tls)
    : _server(tls, [this](const QHttpServerRequest& request, QTcpSocket& socket) {
          _bodies.append(request.body());
          _contentTypes.append(request.value("Content-Type"));
          QString to;
          QString data;
          try {
              const auto json = nlohmann::json::parse(request.body().toStdString());
              to = QString::fromStdString(json.at("params").at(0).at("to").get<std::string>());
              data = QString::fromStdString(json.at("params").at(0).at("data").get<std::string>());
          } catch (const nlohmann::json::exception&) {
              answerWhole(socket, 400, "{\"error\":\"bad request\"}");
              return;
          }
          // answer() stores its keys in lower case, so an address in mixed case is found too.
          const auto found = _answers.constFind(to.toLower());
          if (found == _answers.constEnd()) {
              // A contract not in the table gives an empty result and not an error, as a node does
              // for an address without code.
              answerWhole(socket, 200, "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"0x\"}");
              return;
          }
          // The Answer gets the call data without its 0x: "0xabcd" arrives as "abcd".
          answerWhole(socket, 200, (*found)(data.mid(2)));
      }) {}

QByteArray ChainNodeStandIn::resultBody(const QString& hexWithout0x) {
    return "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":\"0x" + hexWithout0x.toLatin1() + "\"}";
}

DownloadSiteStandIn::DownloadSiteStandIn(const QSslConfiguration& tls)
    : _server(tls, [this](const QHttpServerRequest& request, QTcpSocket& socket) {
          const QString path = request.url().path();
          _requested.append(path);
          const auto found = _files.constFind(path);
          if (found == _files.constEnd()) {
              answerWhole(socket, 404, "not here");
              return;
          }
          const File& file = *found;
          // An announced length of 10 with a body of 4 bytes leaves the client waiting for 6 more.
          const qint64 length = file.announcedLength >= 0 ? file.announcedLength : file.body.size();
          socket.write(responseHead(file.status, length) + file.body);
      }) {}

} // namespace velmora::test
