"""Bytes written to the terminal and CPU used by orb, per second, on the idle dashboard and during
the savers, with sixel and with kitty graphics. Runs this host's dashboard in a pseudo-terminal.
Usage: python3 bench/terminal_bench.py ORB_BINARY [SECONDS]  (a Release build)"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../tests/e2e"))
from fake_terminal import FakeTerminal  # noqa: E402

orb = sys.argv[1]
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
ticks = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    fields = open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / ticks


def measure(term, what):
    term.pump(1.0)  # let the phase settle
    bytes0, cpu0, t0 = term.bytes_out, cpu_seconds(term.process.pid), time.monotonic()
    images0 = term.images
    while time.monotonic() - t0 < seconds:
        term.pump(0.1)
    elapsed = time.monotonic() - t0
    rate = (term.bytes_out - bytes0) / elapsed
    cpu = (cpu_seconds(term.process.pid) - cpu0) / elapsed
    print("%-6s %-15s %10.0f bytes/s %6.1f images/s  CPU %5.1f %%"
          % (term.kind, what, rate, (term.images - images0) / elapsed, cpu * 100))


for kind in ("sixel", "kitty"):
    term = FakeTerminal([orb, "--terminal", "--quit-after", "600000", "C"], kind=kind, env=env,
                        paint=False)
    term.wait(lambda: term.images >= 1, 30)
    term.pump(2.0)
    measure(term, "idle dashboard")
    term.type(b"\x1b[A")  # an arrow key: the interlude, then the savers
    measure(term, "savers")
    term.type(b"x")
    term.finish(10)
    term.close()
