#include "Quayfresh/Support/TlsTestServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <stdexcept>

namespace quayfresh::testing {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

Key newKey() {
  Key key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  if (!key) throw std::runtime_error("no test key");
  return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) throw std::runtime_error("bad extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

Certificate newCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                           bool authority, const std::string& hostName, long serial) {
  Certificate certificate(X509_new(), &X509_free);
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), serial);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 86400);
  X509_set_pubkey(certificate.get(), key);
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                             -1, 0);
  X509* signer = issuer != nullptr ? issuer : certificate.get();
  X509_set_issuer_name(certificate.get(), X509_get_subject_name(signer));
  if (authority) {
    addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(certificate.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(certificate.get(), signer, NID_subject_key_identifier, "hash");
  } else {
    addExtension(certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
    addExtension(certificate.get(), signer, NID_key_usage, "critical,digitalSignature");
    addExtension(certificate.get(), signer, NID_ext_key_usage, "serverAuth");
    addExtension(certificate.get(), signer, NID_subject_alt_name, ("DNS:" + hostName).c_str());
    addExtension(certificate.get(), signer, NID_authority_key_identifier, "keyid:always");
  }
  if (X509_sign(certificate.get(), issuerKey != nullptr ? issuerKey : key, EVP_sha256()) == 0) {
    throw std::runtime_error("signing the test certificate failed");
  }
  return certificate;
}

}  // namespace

struct TestCertificates::Impl {
  Key authorityKey = newKey();
  Key serverKey = newKey();
  Certificate authority{nullptr, &X509_free};
  Certificate server{nullptr, &X509_free};
};

TestCertificates::TestCertificates(const std::string& hostName) : impl_(std::make_unique<Impl>()) {
  static std::atomic<long> serial{1000};
  impl_->authority = newCertificate(impl_->authorityKey.get(), "Quayfresh Test Authority", nullptr, nullptr, true, "",
                                    serial++);
  impl_->server = newCertificate(impl_->serverKey.get(), hostName, impl_->authority.get(), impl_->authorityKey.get(),
                                 false, hostName, serial++);
  std::random_device random;
  caFile_ = std::filesystem::temp_directory_path() /
            ("quayfresh-test-ca-" + std::to_string(::getpid()) + "-" + std::to_string(random()) + ".pem");
  FILE* file = std::fopen(caFile_.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("cannot write the test authority");
  PEM_write_X509(file, impl_->authority.get());
  std::fclose(file);
}

TestCertificates::~TestCertificates() {
  std::error_code ignored;
  std::filesystem::remove(caFile_, ignored);
}

void TestCertificates::install(SSL_CTX* context) const {
  SSL_CTX_use_certificate(context, impl_->server.get());
  SSL_CTX_use_PrivateKey(context, impl_->serverKey.get());
}

TlsTestServer::TlsTestServer(const TestCertificates& certificates, Handler handler, Options options)
    : handler_(std::move(handler)) {
  // A client that hangs up mid-answer must not end the test process.
  ::signal(SIGPIPE, SIG_IGN);
  context_ = SSL_CTX_new(TLS_server_method());
  if (options.maxTLSVersion != 0) {
    SSL_CTX_set_security_level(context_, 0);
    SSL_CTX_set_min_proto_version(context_, 0);
    SSL_CTX_set_max_proto_version(context_, options.maxTLSVersion);
    SSL_CTX_set_cipher_list(context_, "DEFAULT:@SECLEVEL=0");
  }
  certificates.install(context_);

  listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  socklen_t length = sizeof address;
  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { serve(); });
}

TlsTestServer::~TlsTestServer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  ::close(listener_);
  SSL_CTX_free(context_);
}

std::vector<std::string> TlsTestServer::requests() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return requests_;
}

TlsTestServer::Answer TlsTestServer::ok(const std::string& body, bool withLength, const std::string& extraHeaders) {
  std::string head = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + extraHeaders;
  head += withLength ? "Content-Length: " + std::to_string(body.size()) + "\r\n" : std::string();
  head += "Connection: close\r\n\r\n";
  return Answer{head + body};
}

TlsTestServer::Answer TlsTestServer::status(int code, const std::string& reason, const std::string& extraHeaders,
                                            const std::string& body) {
  return Answer{"HTTP/1.1 " + std::to_string(code) + " " + reason + "\r\n" + extraHeaders +
                "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body};
}

void TlsTestServer::serve() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (::poll(&waiting, 1, 50) <= 0) continue;
    const int connection = ::accept(listener_, nullptr, nullptr);
    if (connection < 0) continue;
    handle(connection);
    ::close(connection);
  }
}

void TlsTestServer::handle(int connection) {
  timeval limit{5, 0};
  ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  ::setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  SSL* ssl = SSL_new(context_);
  SSL_set_fd(ssl, connection);
  if (SSL_accept(ssl) != 1) {
    SSL_free(ssl);
    ERR_clear_error();
    return;
  }
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const int got = SSL_read(ssl, buffer, sizeof buffer);
    if (got <= 0) break;
    head.append(buffer, static_cast<std::size_t>(got));
  }
  if (head.empty()) {  // the client hung up after the handshake without asking anything
    SSL_free(ssl);
    ERR_clear_error();
    return;
  }
  {
    std::lock_guard<std::mutex> guard(mutex_);
    requests_.push_back(head);
  }
  const Answer answer = handler_(head);
  if (answer.hang) {
    while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } else {
    std::size_t sent = 0;
    while (sent < answer.raw.size()) {
      const int chunk = static_cast<int>(std::min<std::size_t>(16384, answer.raw.size() - sent));
      const int wrote = SSL_write(ssl, answer.raw.data() + sent, chunk);
      if (wrote <= 0) break;  // the client gave up, as it may for a body over its limit
      sent += static_cast<std::size_t>(wrote);
    }
    SSL_shutdown(ssl);
  }
  SSL_free(ssl);
  ERR_clear_error();
}

}  // namespace quayfresh::testing
