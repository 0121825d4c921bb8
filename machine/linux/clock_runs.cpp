#include "machine/linux/clock_runs.h"

namespace orb {

uint64_t settledShortestRunNs(const std::function<uint64_t()>& now,
                              const std::function<uint64_t()>& timeRun, const ClockRunRule& rule) {
    uint64_t start = now();
    uint64_t best = timeRun();
    // The warm-up counts runs, each as long as the best: not the time the program waited for the
    // processor between or during them. Only running speeds a core up, and a busy machine still
    // gets as many runs as a quiet one.
    uint64_t runs = 1;
    int confirmed = 0;
    for (;;) {
        if (now() - start >= rule.budgetNs) break;
        if (runs * best >= rule.warmUpNs && confirmed >= rule.confirmations) break;
        uint64_t run = timeRun();
        ++runs;
        double slack = static_cast<double>(best) * rule.agreement;
        if (static_cast<double>(run) + slack < static_cast<double>(best)) {
            // Clearly faster: the core was still speeding up, or every run so far was slowed.
            best = run;
            confirmed = 0;
        } else if (static_cast<double>(run) <= static_cast<double>(best) + slack) {
            if (run < best) best = run;
            ++confirmed;
        }
        // A clearly slower run lost the processor for a moment and tells nothing.
    }
    return best;
}

} // namespace orb
