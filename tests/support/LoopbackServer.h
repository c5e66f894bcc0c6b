#pragma once

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace turfline::testing {

// A real HTTP server on 127.0.0.1 for the tests of the web fetches and of an online start: fixed answers
// by path, plus the misbehaving servers the clients must survive (a body that breaks off, a body that
// stalls). Routes are set before Start; every request's path and headers are recorded. Stops and joins
// its thread when destroyed.
class LoopbackServer {
 public:
  LoopbackServer() {
    // The clients use the environment's proxy; the tests talk to the loopback address directly.
    for (const char* name :
         {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
      unsetenv(name);
    // Recorded before the answer goes out, so a client that has its answer sees the record.
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++requests_[request.path];
      last_headers_ = request.headers;
      last_path_ = request.path;
      return httplib::Server::HandlerResponse::Unhandled;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
  }
  ~LoopbackServer() {
    stopping_ = true;
    server_.stop();
    if (thread_.joinable())
      thread_.join();
  }
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // A fixed answer for path.
  void Serve(const std::string& path, int status, const std::string& body,
             const std::string& content_type = "text/plain") {
    server_.Get(Escaped(path), [=](const httplib::Request&, httplib::Response& response) {
      response.status = status;
      response.set_content(body, content_type);
    });
  }
  // Announces `length` bytes, sends `sent` of them and closes the connection.
  void ServeBrokenOff(const std::string& path, size_t length, size_t sent) {
    server_.Get(Escaped(path), [=](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(length, "text/plain", [=](size_t, size_t, httplib::DataSink& sink) {
        sink.write(std::string(sent, '1').data(), sent);
        return false;
      });
    });
  }
  // Announces `length` bytes, sends `sent` of them and then sends nothing until the client gives up, the
  // server stops or `limit` passes.
  void ServeStalled(const std::string& path, size_t length, size_t sent, std::chrono::milliseconds limit) {
    server_.Get(Escaped(path), [=, this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(length, "text/plain", [=, this](size_t, size_t, httplib::DataSink& sink) {
        sink.write(std::string(sent, '1').data(), sent);
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!stopping_ && sink.is_writable() && std::chrono::steady_clock::now() < until)
          std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return false;
      });
    });
  }
  httplib::Server& http() { return server_; }

  void Start() {
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    for (int i = 0; i < 500 && !server_.is_running(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Requests(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_[path];
  }
  std::string LastHeader(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = last_headers_.find(name);
    return it == last_headers_.end() ? std::string() : it->second;
  }
  std::string LastPath() {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_path_;
  }

 private:
  // Routes are regular expressions; the tests give plain paths.
  static std::string Escaped(const std::string& path) {
    std::string out;
    for (char c : path) {
      if (std::string_view(".\\+*?()[]{}|^$").find(c) != std::string_view::npos)
        out += '\\';
      out += c;
    }
    return out;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = -1;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  std::map<std::string, int> requests_;
  httplib::Headers last_headers_;
  std::string last_path_;
};

// A loopback port that refuses connections: bound without listening and released.
inline int RefusingPort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  int port = -1;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  close(fd);
  return port;
}

}  // namespace turfline::testing
