#include "platform/linux/clock_runs.h"

namespace orb {

uint64_t settledShortestRunNs(const std::function<uint64_t()>& now,
                              const std::function<uint64_t()>& timeRun, const ClockRunRule& rule) {
    uint64_t start = now();
    uint64_t best = timeRun();
    int confirmed = 0;
    for (;;) {
        uint64_t elapsed = now() - start;
        if (elapsed >= rule.budgetNs) break;
        if (elapsed >= rule.warmUpNs && confirmed >= rule.confirmations) break;
        uint64_t run = timeRun();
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
