#pragma once
#include <chrono>
#include <functional>
#include <string>

namespace orb {

// Runs `work` on a thread of its own and waits at most `limit` for it; true when it finished.
// A call that does not finish in time is left running, detached (a dead network mount can hold
// it for ever and must not hold up the program or its exit); while it still runs, further calls
// with the same `key` are refused at once instead of starting another thread. `work` must keep
// what it writes alive by itself (capture a shared_ptr), since it may outlive the caller.
bool runWithin(const std::string& key, std::chrono::milliseconds limit, std::function<void()> work);

} // namespace orb
