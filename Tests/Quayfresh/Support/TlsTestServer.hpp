#pragma once

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

namespace quayfresh::testing {

// A certificate authority and a server certificate for one host name, made in memory for a
// test. The authority's certificate is written to a file the client trusts.
class TestCertificates {
 public:
  explicit TestCertificates(const std::string& hostName);
  ~TestCertificates();
  const std::filesystem::path& caFile() const { return caFile_; }
  // Installs the server certificate and key on a server context.
  void install(SSL_CTX* context) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::filesystem::path caFile_;
};

struct TlsServerOptions {
  int maxTLSVersion = 0;  // 0: the library's highest; else e.g. TLS1_1_VERSION
};

// An HTTPS server on 127.0.0.1 with a port of its own, answering each request with what the
// test's handler returns. Serves one connection at a time; stops in its destructor.
class TlsTestServer {
 public:
  struct Answer {
    std::string raw;    // the whole answer: status line, headers, blank line and body
    bool hang = false;  // accept and never answer
  };
  using Handler = std::function<Answer(const std::string& requestHead)>;

  using Options = TlsServerOptions;

  TlsTestServer(const TestCertificates& certificates, Handler handler, Options options = {});
  ~TlsTestServer();

  int port() const { return port_; }
  std::vector<std::string> requests() const;

  static Answer ok(const std::string& body, bool withLength = true, const std::string& extraHeaders = "");
  static Answer status(int code, const std::string& reason, const std::string& extraHeaders = "",
                       const std::string& body = "");

 private:
  void serve();
  void handle(int connection);

  SSL_CTX* context_ = nullptr;
  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace quayfresh::testing
