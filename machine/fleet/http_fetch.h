#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orb {

class Transfer;

// How another machine's figures are asked for over HTTP(S).
struct FetchSettings {
    // Credentials come only from a netrc file: ~/.netrc, or this one.
    std::optional<std::string> netrcFile;
    long timeoutMs = 2000;
};

// The largest answer taken; a larger one is refused.
inline constexpr size_t kLargestAnswer = 16u << 20;

struct FetchResult {
    bool ok = false;
    std::string body;
    std::string error; // one line, without the URL and without any credentials
};

// Whether the fleet module that makes the fetches can be loaded; `error` says why not.
bool fleetModuleLoads(std::string& error);

// One URL's "scheme://host:port/path" without any user or password, for messages; "" when it is
// no http or https URL. `error` then says why; a URL with credentials in it is refused too.
std::string checkedUrl(const std::string& url, std::string& error);

// `text` with every byte a URL's query may not hold as it is written %XX.
std::string urlEscaped(std::string_view text);

// One HTTP(S) GET at a time, made by the fleet module (libcurl, loaded at the first use) and
// moved on without blocking (curl's multi interface): TLS verified against the system's
// certificates, redirects followed at most three times and only to http or https, the answer
// capped at kLargestAnswer, an error status refused.
class HttpFetch {
  public:
    explicit HttpFetch(FetchSettings settings);
    HttpFetch(const HttpFetch&) = delete;
    HttpFetch& operator=(const HttpFetch&) = delete;
    ~HttpFetch();

    void start(const std::string& url);
    bool running() const { return running_; }
    // Moves the transfer on without waiting; true once it has ended, with its result in `out`.
    bool advance(FetchResult& out);
    // Waits for the transfer to end (at most its time-out) and gives its result.
    FetchResult finish();

  private:
    std::unique_ptr<Transfer> transfer_; // null when the fleet module cannot be loaded
    FetchSettings settings_;
    bool running_ = false;
};

// Fetches `url` and waits for the answer.
FetchResult fetchNow(const std::string& url, const FetchSettings& settings);

} // namespace orb
