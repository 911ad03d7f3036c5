/*
 * Runs one HTTPS request to a pinned host on a worker thread and turns its end into a FetchResult.
 * fetch checks the URL, stores the completion and hands run to the worker registry. run sets up a
 * curl handle and blocks in the transfer, while onHeader and onData fill response_ and limiter_
 * from inside that call. It then takes the completion out under lock_ and calls it with the lock
 * released. The limiter is not reset between fetches, so one object serves one fetch.
 */
#include "Quayfresh/Transport/URLSessionTransport.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "Quayfresh/Manifest/UpdateConfiguration.hpp"
#include "Quayfresh/Transport/URLParts.hpp"

namespace quayfresh {

namespace {

// Workers of several transports may arrive together; call_once makes the later ones wait until the
// first initialisation has finished.
void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The URL-loading error a curl failure stands for, by the meaning of each code.
FetchError errorFor(CURLcode code) {
  auto url = [](URLLoadingCode c) { return FetchError{URLLoadingError{c}}; };
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return url(URLLoadingCode::cannotFindHost);
    case CURLE_COULDNT_CONNECT: return url(URLLoadingCode::cannotConnectToHost);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return url(URLLoadingCode::networkConnectionLost);
    case CURLE_OPERATION_TIMEDOUT: return url(URLLoadingCode::timedOut);
    // Covers a certificate without a trusted root as well as one issued for another host name.
    case CURLE_PEER_FAILED_VERIFICATION: return url(URLLoadingCode::serverCertificateUntrusted);
    case CURLE_SSL_CERTPROBLEM: return url(URLLoadingCode::clientCertificateRejected);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED: return url(URLLoadingCode::secureConnectionFailed);
    // Only https is ever asked for, so this is an answer that is not HTTP at all (HTTP/0.9).
    case CURLE_UNSUPPORTED_PROTOCOL: return FetchError{TransportProblem::notHTTP};
    case CURLE_TOO_MANY_REDIRECTS: return url(URLLoadingCode::httpTooManyRedirects);
    case CURLE_FILESIZE_EXCEEDED: return url(URLLoadingCode::dataLengthExceedsMaximum);
    case CURLE_WEIRD_SERVER_REPLY: return url(URLLoadingCode::badServerResponse);
    case CURLE_URL_MALFORMAT: return url(URLLoadingCode::badURL);
    // An abort comes from onProgress and a write error from a short count in onHeader or onData.
    // run looks at stopping and exceeded first, so those two causes do not reach this mapping.
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_WRITE_ERROR: return url(URLLoadingCode::cancelled);
    // Codes without a counterpart keep curl's own text; UpdateService::failure turns them into an
    // http failure.
    default: return FetchError{FetchError::Other{curl_easy_strerror(code)}};
  }
}

// Rounds up so that a positive limit cannot become 0, which curl reads as "use the default" or "no
// limit": 0.0004 s is 0.4 ms and gives 1.
long milliseconds(double seconds) { return static_cast<long>(std::ceil(seconds * 1000)); }

// The fetch threads of the plugin. They run plugin code, so they must all have ended when the
// plugin is unloaded or the process exits: the registry's destructor cancels transfers still
// running and joins every thread. Finished threads are joined when the next fetch starts.
class FetchWorkers {
 public:
  static FetchWorkers& shared() {
    static FetchWorkers workers;
    return workers;
  }

  FetchWorkers(const FetchWorkers&) = delete;
  FetchWorkers& operator=(const FetchWorkers&) = delete;

  ~FetchWorkers() {
    // Set before joining, so that running transfers abort at their next progress call and the
    // joins need not wait for the full timeouts.
    stopping_.store(true);
    std::vector<Worker> running;
    {
      std::lock_guard<std::mutex> guard(lock_);
      // Taken into a local list so that the lock is not held during the joins.
      running.swap(workers_);
    }
    for (Worker& worker : running) {
      if (worker.thread.get_id() == std::this_thread::get_id()) {
        worker.thread.detach();  // exit() called from a fetch's own completion
      } else {
        worker.thread.join();
      }
    }
  }

  bool stopping() const { return stopping_.load(); }

  // Starts the thread first, then sweeps the list. The flag is shared between the entry and the
  // thread, so it stays valid when the vector moves its entries.
  void start(std::function<void()> work) {
    std::vector<Worker> finished;
    std::lock_guard<std::mutex> guard(lock_);
    auto done = std::make_shared<std::atomic<bool>>(false);
    workers_.push_back(Worker{std::thread([work = std::move(work), done] {
                                work();
                                // Set last: a true flag means that only the thread's exit remains.
                                done->store(true);
                              }),
                              done});
    // With entries done, running, done, the first and third move to finished and the second stays.
    // erase returns the next position, so the iterator advances only when nothing was removed.
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (it->done->load()) {
        finished.push_back(std::move(*it));
        it = workers_.erase(it);
      } else {
        ++it;
      }
    }
    for (Worker& worker : finished) worker.thread.join();  // already past its work; ends at once
  }

 private:
  FetchWorkers() = default;

  // A std::thread stays joinable after its function returns, so the flag is what tells a finished
  // worker from a running one.
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::mutex lock_;
  std::vector<Worker> workers_;
  std::atomic<bool> stopping_{false};
};

// Ends a transfer still running when the plugin goes away.
int onProgress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero result makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK. curl also calls
  // this while no data flows, so a stalled transfer notices the flag too.
  return FetchWorkers::shared().stopping() ? 1 : 0;
}

}  // namespace

// run takes the headers, the cache policy, both timeouts and the TLS minimum from this result.
SessionConfiguration URLSessionTransport::configuration() {
  SessionConfiguration configuration;
  for (const auto& [name, value] : UpdateRequestFactory::headers()) {
    configuration.additionalHeaders.emplace_back(name, value);
  }
  configuration.setsCookies = false;
  configuration.acceptsCookies = false;
  configuration.usesURLCache = false;
  configuration.storesCredentials = false;
  configuration.requestCachePolicy = CachePolicy::reloadIgnoringLocalAndRemoteCacheData;
  configuration.requestTimeoutSeconds = requestTimeoutSeconds;
  configuration.resourceTimeoutSeconds = resourceTimeoutSeconds;
  configuration.waitsForConnectivity = false;
  configuration.minimumTLSVersion = TLSProtocolVersion::tls12;
  return configuration;
}

// The host is lower-cased once here because allows compares it with a lower-cased host. The object
// must be owned by a shared_ptr, since fetch calls shared_from_this.
std::shared_ptr<URLSessionTransport> URLSessionTransport::make(std::string_view pinnedHost, Overrides overrides) {
  return std::make_shared<URLSessionTransport>(Passkey{}, lowercased(pinnedHost), std::move(overrides));
}

URLSessionTransport::URLSessionTransport(Passkey, std::string pinnedHost, Overrides overrides)
    : pinnedHost_(std::move(pinnedHost)), overrides_(std::move(overrides)) {}

bool URLSessionTransport::allows(const std::optional<std::string>& url) const {
  if (!url) return false;
  const std::optional<URLParts> parts = URLParts::parse(*url);
  if (!parts) return false;
  if (lowercased(parts->scheme) != "https") return false;
  if (!parts->host || lowercased(*parts->host) != pinnedHost_) return false;
  return !parts->port && !parts->user && !parts->password && !parts->query && !parts->fragment;
}

void URLSessionTransport::fetch(const UpdateRequest& request, std::function<void(FetchResult)> completion) {
  if (!allows(request.url)) {
    completion(FetchError{TransportProblem::refused});
    return;
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    // Stored before the worker starts, because run looks for it as soon as the transfer ends.
    completion_ = std::move(completion);
  }
  // The worker keeps the transport alive until its one request has ended.
  FetchWorkers::shared().start([self = shared_from_this(), request] { self->run(request); });
}

// curl calls this once per header line, without a terminating NUL. Lines before the blank one that
// closes the head are accepted unread.
std::size_t URLSessionTransport::onHeader(char* buffer, std::size_t size, std::size_t count, void* context) {
  auto* self = static_cast<URLSessionTransport*>(context);
  const std::size_t length = size * count;
  const std::string_view line(buffer, length);
  if (line != "\r\n" && line != "\n") return length;

  // The head of one answer is complete: this is where its status and announced length are known.
  CURL* curl = static_cast<CURL*>(self->handle_);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 100 && status < 200) return length;  // an interim answer; the real one follows
  // -1 stands for no announced length, as with a chunked answer; then only onData enforces the
  // limit.
  curl_off_t announced = -1;
  if (curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) != CURLE_OK) announced = -1;

  bool cancel = false;
  {
    std::lock_guard<std::mutex> guard(self->lock_);
    self->response_ = HTTPResponse{status, static_cast<std::int64_t>(announced)};
    // An announced 65536 passes; 65537 ends the transfer before any body byte is taken.
    if (announced > self->limiter_.maximum) {
      self->limiter_.exceeded = true;
      self->limiter_.data.clear();
    }
    cancel = self->limiter_.exceeded;
  }
  return cancel ? 0 : length;  // a short count ends the transfer
}

// A chunk is taken whole or not at all. Returning 0 for a nonempty chunk makes curl stop with a
// write error, while an empty chunk returns its true length of 0.
std::size_t URLSessionTransport::onData(char* buffer, std::size_t size, std::size_t count, void* context) {
  auto* self = static_cast<URLSessionTransport*>(context);
  const std::size_t length = size * count;
  bool taken = false;
  {
    std::lock_guard<std::mutex> guard(self->lock_);
    taken = self->limiter_.append(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(buffer), length));
  }
  return taken ? length : 0;
}

void URLSessionTransport::run(const UpdateRequest& request) {
  initialiseCurlOnce();
  CURL* curl = curl_easy_init();
  curl_slist* headers = nullptr;
  curl_slist* connectTo = nullptr;
  // Stays in place when no handle can be created, so the completion still receives an error.
  CURLcode result = CURLE_FAILED_INIT;
  const SessionConfiguration session = configuration();
  if (curl != nullptr) {
    // onHeader receives only the transport and needs the handle to ask for status and length.
    handle_ = curl;
    // The request's own headers win over the session's headers of the same name.
    std::vector<std::pair<std::string, std::string>> fields = request.headers;
    // Names are compared without case, so a request's "accept" keeps out the session's "Accept".
    // Requests from UpdateRequestFactory already carry the whole table, and nothing is added to
    // them.
    for (const auto& header : session.additionalHeaders) {
      const std::string name = lowercased(header.first);
      const bool named = std::any_of(fields.begin(), fields.end(),
                                     [&](const auto& field) { return lowercased(field.first) == name; });
      if (!named) fields.push_back(header);
    }
    for (const auto& [name, value] : fields) {
      headers = curl_slist_append(headers, (name + ": " + value).c_str());
    }
    if (request.cachePolicy == CachePolicy::reloadIgnoringLocalAndRemoteCacheData ||
        session.requestCachePolicy == CachePolicy::reloadIgnoringLocalAndRemoteCacheData) {
      // Nothing is cached here; this asks caches on the way not to answer from theirs either.
      headers = curl_slist_append(headers, "Cache-Control: no-cache");
      headers = curl_slist_append(headers, "Pragma: no-cache");
    }
    // The shorter of the request's and the session's limits applies.
    const double requestTimeout =
        overrides_.requestTimeoutSeconds.value_or(std::min(request.timeoutSeconds, session.requestTimeoutSeconds));
    // An override applies as given, even when longer. Without one, a factory request gets min(15,
    // 15) = 15 s to connect or stall and 30 s overall.
    const double resourceTimeout = overrides_.resourceTimeoutSeconds.value_or(session.resourceTimeoutSeconds);
    const long minimumTLS = session.minimumTLSVersion == TLSProtocolVersion::tls13 ? CURL_SSLVERSION_TLSv1_3
                                                                                   : CURL_SSLVERSION_TLSv1_2;

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // With following off, a 302 ends as a successful transfer, which UpdateService::outcome
    // reports as a redirect.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 0L);
    // curl reads this as the lowest version accepted, so TLS 1.3 remains possible with the 1.2
    // setting.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, minimumTLS);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps curl from using signals for timeouts, which do not work well in a process with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, 1L);
    // No cookie engine (the session neither sets nor accepts cookies): cookies the server sets
    // are neither stored nor sent back.
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, static_cast<char*>(nullptr));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(requestTimeout));
    // Less than one byte per second for the time below counts as a timeout. That option takes
    // whole seconds and 0 would switch it off, so 2.5 becomes 3 and 0 becomes 1.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(requestTimeout))));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, milliseconds(resourceTimeout));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &URLSessionTransport::onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &URLSessionTransport::onData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
    // curl calls this function only when CURLOPT_NOPROGRESS is 0.
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    if (overrides_.caFile) {
      curl_easy_setopt(curl, CURLOPT_CAINFO, overrides_.caFile->c_str());
      // Otherwise curl's default certificate directory could add roots beside caFile.
      curl_easy_setopt(curl, CURLOPT_CAPATH, static_cast<char*>(nullptr));
    }
    if (overrides_.connectAddress) {
      const std::string entry =
          pinnedHost_ + ":443:" + *overrides_.connectAddress + ":" + std::to_string(overrides_.connectPort);
      connectTo = curl_slist_append(connectTo, entry.c_str());
      curl_easy_setopt(curl, CURLOPT_CONNECT_TO, connectTo);
    }
    // The callbacks run inside this call and take lock_ themselves, so it must not be held here.
    result = curl_easy_perform(curl);
  }

  std::function<void(FetchResult)> completion;
  vidoduro::Bytes data;
  bool exceeded = false;
  std::optional<HTTPResponse> response;
  {
    std::lock_guard<std::mutex> guard(lock_);
    completion = std::move(completion_);
    completion_ = nullptr;
    data = limiter_.data;
    exceeded = limiter_.exceeded;
    response = response_;
  }
  // The handle goes before the lists, because curl keeps pointers to them and does not copy them.
  if (curl != nullptr) curl_easy_cleanup(curl);
  handle_ = nullptr;
  curl_slist_free_all(headers);
  curl_slist_free_all(connectTo);
  // Nobody is left to hear about a transfer cut off because the plugin is going away.
  if (!completion || FetchWorkers::shared().stopping()) return;

  if (exceeded) {
    completion(FetchError{TransportProblem::tooLarge});  // wins over the error the cancel caused
  } else if (result != CURLE_OK) {
    completion(errorFor(result));
  } else if (response) {
    // Any HTTP status gets here, 404 included; judging it is left to UpdateService.
    completion(FetchedBody{std::move(data), *response});
  } else {
    completion(FetchError{TransportProblem::notHTTP});
  }
}

}  // namespace quayfresh
