#pragma once
// A real HTTP server on 127.0.0.1 (cpp-httplib's), on a free port, for the remote
// configuration: it serves whatever a test puts under a path, and has paths that misbehave
// the ways a server can:
//   /throttled   429 with Retry-After: 120
//   /broken      500
//   /missing     404
//   /stall       accepts the request and never answers (until the server stops)
//   /trickle     a valid document, one byte every 200 ms
//   /loop        a redirect to itself
// Everything else answers 404 unless Serve() put a body there.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace fltest {

class ConfigServer {
 public:
  ConfigServer() {
    server_.Get(R"(/(.*))",
                [this](const httplib::Request& req, httplib::Response& res) { Answer(req, res); });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() does nothing to a server that is not listening yet, and the join would wait
    // for ever.
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ConfigServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }

  // Answers GET `path` with `body` (status 200, JSON).
  void Serve(const std::string& path, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    bodies_[path] = std::move(body);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  int Requests() const { return requests_; }

 private:
  void Answer(const httplib::Request& req, httplib::Response& res) {
    ++requests_;
    const std::string& path = req.path;
    if (path == "/throttled") {
      res.status = 429;
      res.set_header("Retry-After", "120");
      return;
    }
    if (path == "/broken") {
      res.status = 500;
      return;
    }
    if (path == "/stall") {
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait_for(lock, std::chrono::seconds(30), [this] { return stopping_; });
      return;
    }
    if (path == "/loop") {
      res.status = 302;
      res.set_header("Location", Url("/loop"));
      return;
    }
    if (path == "/trickle") {
      auto sent = std::make_shared<size_t>(0);
      res.set_content_provider("application/json", [this, sent](size_t, httplib::DataSink& sink) {
        static const std::string kBody = R"({"_Can_ShowAds": "true"})";
        {
          std::unique_lock<std::mutex> lock(mutex_);
          if (released_.wait_for(lock, std::chrono::milliseconds(200),
                                 [this] { return stopping_; }))
            return false;
        }
        if (*sent >= kBody.size()) {
          sink.done();
          return true;
        }
        sink.write(kBody.data() + *sent, 1);
        ++*sent;
        return true;
      });
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = bodies_.find(path);
    if (it == bodies_.end()) {
      res.status = 404;
      return;
    }
    res.set_content(it->second, "application/json");
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  std::map<std::string, std::string> bodies_;
  std::atomic<int> requests_{0};
};

}  // namespace fltest
