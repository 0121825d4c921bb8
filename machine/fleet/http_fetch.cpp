/*
 * Runs HTTP fetches through a module loaded at run time, so that this code needs no libcurl
 * itself. The module's two entries are looked up once and shared by the URL check and the fetches.
 * A fetch goes from start() through repeated advance() calls until one returns true; finish() does
 * this in a loop. A module that fails to load shows up as an ordinary failed result.
 */
#include "machine/fleet/http_fetch.h"

#include "machine/fleet/transfer.h"
#include "os/module.h"

namespace orb {

namespace {

// The fleet module's entries, loaded at the first use; null (with `error`) when it cannot be.
struct FleetModule {
    NewTransfer newTransfer = nullptr;
    CheckUrl checkUrl = nullptr;
    std::string error;
};

// A failed load is remembered too: later calls give the same error and do not try again.
const FleetModule& fleetModule() {
    static const FleetModule module = [] {
        FleetModule m;
        m.newTransfer = reinterpret_cast<NewTransfer>(
            moduleEntry("orb-fleet.so", "orbFleetTransfer", "fleet", m.error));
        if (m.newTransfer)
            m.checkUrl = reinterpret_cast<CheckUrl>(
                moduleEntry("orb-fleet.so", "orbFleetCheckUrl", "fleet", m.error));
        return m;
    }();
    return module;
}

} // namespace

bool fleetModuleLoads(std::string& error) {
    const FleetModule& module = fleetModule();
    // `checkUrl` is looked up last and only after `newTransfer` was found, so having it means
    // having both.
    if (!module.checkUrl) error = module.error;
    return module.checkUrl != nullptr;
}

std::string checkedUrl(const std::string& url, std::string& error) {
    const FleetModule& module = fleetModule();
    if (!module.checkUrl) {
        error = module.error;
        return {};
    }
    std::string shown;
    module.checkUrl(&url, &shown, &error);
    return shown;
}

std::string urlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Unsigned, as a negative char would give a wrong index below: byte 0xC3 becomes %C3.
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += c;
        } else {
            constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    return out;
}

HttpFetch::HttpFetch(FetchSettings settings) : settings_(std::move(settings)) {
    const FleetModule& module = fleetModule();
    // Takes the member, since the parameter has been moved from.
    if (module.newTransfer) transfer_.reset(module.newTransfer(&settings_));
}

// Defined here because Transfer is only declared in the header, and unique_ptr needs the full type
// to delete it.
HttpFetch::~HttpFetch() = default;

void HttpFetch::start(const std::string& url) {
    if (transfer_) transfer_->start(url);
    // Set even without a module, so that the next advance() can deliver the load error.
    running_ = true;
}

bool HttpFetch::advance(FetchResult& out) {
    if (!running_) return false;
    if (!transfer_) {
        // Without the module every fetch ends at once, saying why.
        out = FetchResult{};
        out.error = fleetModule().error;
        running_ = false;
        return true;
    }
    if (!transfer_->advance(out)) return false;
    running_ = false;
    return true;
}

// Without a module the first advance() ends the loop, so wait() is not reached with a null
// `transfer_`. With nothing started the result is empty and not ok.
FetchResult HttpFetch::finish() {
    FetchResult result;
    while (running_) {
        if (advance(result)) break;
        transfer_->wait(100);
    }
    return result;
}

FetchResult fetchNow(const std::string& url, const FetchSettings& settings) {
    HttpFetch fetch(settings);
    fetch.start(url);
    return fetch.finish();
}

} // namespace orb
