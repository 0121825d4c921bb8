#include "platform/linux/timed_call.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace orb {

namespace {

struct Job {
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
};

bool jobDone(Job& job) {
    std::lock_guard<std::mutex> lock(job.mutex);
    return job.done;
}

// Calls that overran their limit and may still be running, by key. Only the program's own thread
// touches the map; the workers only touch their Job.
std::map<std::string, std::shared_ptr<Job>>& overrunJobs() {
    static auto* jobs = new std::map<std::string, std::shared_ptr<Job>>; // outlives the workers
    return *jobs;
}

} // namespace

bool runWithin(const std::string& key, std::chrono::milliseconds limit,
               std::function<void()> work) {
    auto& overrun = overrunJobs();
    auto previous = overrun.find(key);
    if (previous != overrun.end()) {
        if (!jobDone(*previous->second)) return false;
        overrun.erase(previous);
    }
    auto job = std::make_shared<Job>();
    try {
        std::thread([job, work = std::move(work)] {
            work();
            {
                std::lock_guard<std::mutex> lock(job->mutex);
                job->done = true;
            }
            job->finished.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false; // no thread to be had: treat it as a call that does not answer
    }
    std::unique_lock<std::mutex> lock(job->mutex);
    if (job->finished.wait_for(lock, limit, [&] { return job->done; })) return true;
    lock.unlock();
    overrun[key] = job;
    return false;
}

} // namespace orb
