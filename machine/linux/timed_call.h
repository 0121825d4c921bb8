#pragma once
#include <chrono>
#include <cstddef>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>

namespace orb {

// The largest answer a child can give.
inline constexpr size_t kLargestAnswer = 256;

// Runs `work` in a child process and waits at most `limit` for the `size` bytes it leaves in
// `answer`, which come back through a pipe; true when they came. A child that does not answer in
// time is killed and left behind: a dead network or FUSE mount can hold it in the kernel for
// ever, and only a separate process can be left there without holding up this one's exit.
// While such a child still lives, further calls with the same `key` are refused at once instead
// of starting another. `work` runs in the forked copy of this process, so it may only make
// system calls (no allocation, no locks: another thread may have held them at the fork).
bool runWithin(const std::string& key, std::chrono::milliseconds limit, void* answer, size_t size,
               const std::function<void(void* answer)>& work);

// The same for a plain `Answer` that `work` returns.
template <class Answer, class Work>
std::optional<Answer> runWithin(const std::string& key, std::chrono::milliseconds limit,
                                Work work) {
    static_assert(std::is_trivially_copyable_v<Answer> && sizeof(Answer) <= kLargestAnswer);
    Answer answer{};
    bool finished = runWithin(key, limit, &answer, sizeof answer, [&work](void* out) {
        Answer result = work();
        std::memcpy(out, &result, sizeof result);
    });
    if (!finished) return std::nullopt;
    return answer;
}

} // namespace orb
