// The fleet module (orb-fleet.so): another machine's page fetched with libcurl, loaded by the
// program only for `--from`.
#include <curl/curl.h>
#include <optional>

#include "machine/fleet/transfer.h"

namespace orb {

namespace {

// curl's global set-up, once for the process (before any handle, as curl asks).
void setUpCurl() {
    // Both the URL check and the constructor call this, so either may come first; a function's
    // static is initialised only once, even with several threads.
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

struct UrlHandle {
    CURLU* url = curl_url();
    ~UrlHandle() { curl_url_cleanup(url); }
    // The text handed out is curl's to free, so it is copied before curl_free. A part the URL
    // lacks, such as a port that was not written, gives nullopt.
    std::optional<std::string> part(CURLUPart which) const {
        char* text = nullptr;
        if (curl_url_get(url, which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
        std::string out = text;
        curl_free(text);
        return out;
    }
};

// Taking fewer bytes than offered makes curl end the transfer with CURLE_WRITE_ERROR, which
// advance() reports as too large. A body of exactly 16777216 bytes still passes; one byte more
// does not.
size_t keep(char* data, size_t size, size_t count, void* to) {
    std::string& body = *static_cast<std::string*>(to);
    size_t n = size * count;
    if (body.size() + n > kLargestAnswer) return 0; // ends the transfer: too large
    body.append(data, n);
    return n;
}

// Puts the URL together again from its parts, so a query such as ?x=1 is left out of the result,
// and a port appears only if one was written. An empty result means refusal, with the reason in
// `error`; on success `error` is not touched.
std::string curlCheckedUrl(const std::string& url, std::string& error) {
    setUpCurl();
    UrlHandle u;
    if (!u.url || curl_url_set(u.url, CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
        error = "not a URL (http://host:port/path)";
        return {};
    }
    std::optional<std::string> scheme = u.part(CURLUPART_SCHEME);
    if (!scheme || (*scheme != "http" && *scheme != "https")) {
        error = "only http:// and https:// URLs are read";
        return {};
    }
    if (u.part(CURLUPART_USER) || u.part(CURLUPART_PASSWORD)) {
        // Credentials on a command line are seen by every user of the computer (ps).
        error = "a URL with credentials in it is refused: put them in ~/.netrc or --netrc-file";
        return {};
    }
    std::optional<std::string> host = u.part(CURLUPART_HOST);
    std::optional<std::string> port = u.part(CURLUPART_PORT);
    std::optional<std::string> path = u.part(CURLUPART_PATH);
    return *scheme + "://" + host.value_or("") + (port ? ":" + *port : "") + path.value_or("/");
}

// `easy` is null until the first start(). curl is given the addresses of `body` and `errorText`,
// so both must stay in place while the handle may use them.
struct CurlHandles {
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    std::string body;
    char errorText[CURL_ERROR_SIZE] = {};
};

class CurlTransfer : public Transfer {
  public:
    explicit CurlTransfer(FetchSettings settings) : settings_(std::move(settings)) {
        setUpCurl();
        curl_.multi = curl_multi_init();
    }
    CurlTransfer(const CurlTransfer&) = delete; // curl holds the addresses of its members
    CurlTransfer& operator=(const CurlTransfer&) = delete;
    ~CurlTransfer() override;
    void start(const std::string& url) override;
    bool advance(FetchResult& out) override;
    // Returns early when curl's sockets have something to do. It does not move the transfer on, so
    // advance() has to follow.
    void wait(int ms) override {
        int ready = 0;
        curl_multi_poll(curl_.multi, nullptr, 0, ms, &ready);
    }

  private:
    CurlHandles curl_;
    FetchSettings settings_;
};

// The easy handle leaves the multi handle before either is freed, the order libcurl asks for.
CurlTransfer::~CurlTransfer() {
    if (curl_.easy) {
        curl_multi_remove_handle(curl_.multi, curl_.easy);
        curl_easy_cleanup(curl_.easy);
    }
    curl_multi_cleanup(curl_.multi);
}

// A transfer still under way is dropped here. The reset puts the options back to their defaults,
// which is why they are all set again below on each call.
void CurlTransfer::start(const std::string& url) {
    CurlHandles& c = curl_;
    if (c.easy) {
        curl_multi_remove_handle(c.multi, c.easy);
        curl_easy_reset(c.easy); // the connection stays for the next fetch
    } else {
        c.easy = curl_easy_init();
    }
    c.body.clear();
    c.errorText[0] = '\0';
    CURL* e = c.easy;
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 3L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
    if (settings_.netrcFile) curl_easy_setopt(e, CURLOPT_NETRC_FILE, settings_.netrcFile->c_str());
    // This limit spans the whole transfer, not just the wait for the first byte, so an answer that
    // trickles in is cut off too.
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, settings_.timeoutMs);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, settings_.timeoutMs);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Turns away an answer whose announced length is over the cap; keep() holds the cap where no
    // length is announced.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kLargestAnswer));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "orb");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &c.body);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, c.errorText);
    // Nothing is sent yet: the transfer moves when advance() runs.
    curl_multi_add_handle(c.multi, e);
}

bool CurlTransfer::advance(FetchResult& out) {
    CurlHandles& c = curl_;
    int still = 0;
    curl_multi_perform(c.multi, &still);
    int left = 0;
    CURLMsg* message = nullptr;
    while ((message = curl_multi_info_read(c.multi, &left)))
        if (message->msg == CURLMSG_DONE && message->easy_handle == c.easy) {
            CURLcode code = message->data.result;
            long status = 0;
            curl_easy_getinfo(c.easy, CURLINFO_RESPONSE_CODE, &status);
            out = FetchResult{};
            // For curl an answer with an error status is still CURLE_OK, so the status is looked
            // at here: 404 ends as "HTTP status 404" and its body is not handed out.
            if (code == CURLE_OK && status >= 200 && status < 300) {
                out.ok = true;
                out.body = std::move(c.body);
            } else if (code == CURLE_OK) {
                out.error = "HTTP status " + std::to_string(status);
            } else if (code == CURLE_FILESIZE_EXCEEDED || code == CURLE_WRITE_ERROR) {
                out.error = "the answer is larger than 16 MB";
            } else if (code == CURLE_OPERATION_TIMEDOUT) {
                out.error = "no answer within " + std::to_string(settings_.timeoutMs / 1000) + " s";
            } else if (code == CURLE_COULDNT_RESOLVE_HOST) {
                out.error = "no such host";
            } else if (code == CURLE_COULDNT_CONNECT) {
                out.error = "connection refused";
            } else if (code == CURLE_TOO_MANY_REDIRECTS) {
                out.error = "more than 3 redirects";
            } else if (code == CURLE_LOGIN_DENIED) {
                out.error = "the login was refused";
            } else {
                out.error = curl_easy_strerror(code);
                // curl's own detail names what failed (a certificate); it never holds a password.
                if (c.errorText[0]) out.error += std::string(" (") + c.errorText + ")";
            }
            return true;
        }
    return false;
}

} // namespace

} // namespace orb

// The C name lets the program find this entry by its plain string. The settings are copied, and
// the caller owns the object returned.
extern "C" __attribute__((visibility("default"))) orb::Transfer*
orbFleetTransfer(const orb::FetchSettings* settings) {
    return new orb::CurlTransfer(*settings);
}

// `shown` is assigned in either case and is empty after a refusal.
extern "C" __attribute__((visibility("default"))) void
orbFleetCheckUrl(const std::string* url, std::string* shown, std::string* error) {
    *shown = orb::curlCheckedUrl(*url, *error);
}
