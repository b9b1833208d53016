#include "http_reply.h"

namespace velmora::relay {
namespace {

const char* reasonOf(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 413:
        return "Payload Too Large";
    case 503:
        return "Service Unavailable";
    default:
        // 500 comes here too, as does a status without a case of its own.
        return "Internal Server Error";
    }
}

} // namespace

std::string httpHead(int status, std::size_t bodyBytes, bool close) {
    std::string head = "HTTP/1.1 " + std::to_string(status) + ' ' + reasonOf(status) +
                       "\r\nContent-Type: application/json; charset=utf-8\r\nContent-Length: " +
                       std::to_string(bodyBytes) + "\r\n";
    if (close)
        head += "Connection: close\r\n";
    head += "\r\n";
    return head;
}

} // namespace velmora::relay
