"""A process's processor time and wake-ups, read from /proc, for the benchmarks."""

import glob


def figures(pid):
    """Processor time in ns (schedstat: clock ticks are too coarse at this level) and context
    switches, voluntary and involuntary, summed over the process's threads."""
    cpu = switches = 0
    for task in glob.glob("/proc/%d/task/*" % pid):
        try:
            cpu += int(open(task + "/schedstat").read().split()[0])
            for line in open(task + "/status"):
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
        except OSError:
            pass
    return cpu, switches
