"""Bytes written to the terminal, processor time and wake-ups of orb, per second, on the idle
dashboard and during the savers, with sixel and kitty graphics and as characters (text). Runs this
host's dashboard in a pseudo-terminal (80 x 25 cells for text, like a PC's text screen).
Usage: python3 bench/terminal_bench.py ORB_BINARY [SECONDS] [sixel|kitty|text ...]
(a Release build)"""

import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../tests/e2e"))
from fake_terminal import FakeTerminal  # noqa: E402
from proc_figures import figures  # noqa: E402

orb = sys.argv[1]
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
kinds = sys.argv[3:] or ["sixel", "kitty", "text"]
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}


def measure(term, kind, what):
    term.pump(1.0)  # let the phase settle
    pid = term.process.pid
    (cpu0, sw0), bytes0, t0 = figures(pid), term.bytes_out, time.monotonic()
    images0 = term.images
    while time.monotonic() - t0 < seconds:
        term.pump(0.1)
    elapsed = time.monotonic() - t0
    cpu1, sw1 = figures(pid)
    print("%-6s %-15s %10.0f bytes/s %6.1f images/s  CPU %7.3f %%  %6.2f wake-ups/s"
          % (kind, what, (term.bytes_out - bytes0) / elapsed,
             (term.images - images0) / elapsed, (cpu1 - cpu0) / elapsed / 1e7,
             (sw1 - sw0) / elapsed))
    sys.stdout.flush()


for kind in kinds:
    # The characters go to a terminal without graphics, of 80 x 25 cells.
    size = {"columns": 80, "rows": 25} if kind == "text" else {}
    term = FakeTerminal([orb, "--terminal=" + kind, "--quit-after", "600000", "C"],
                        kind="plain" if kind == "text" else kind, env=env, paint=False, **size)
    term.wait(lambda: term.images >= 1 or (kind == "text" and term.bytes_out > 4000), 30)
    term.pump(2.0)
    measure(term, kind, "idle dashboard")
    term.type(b"\x1b[A")  # an arrow key: the interlude, then the savers
    measure(term, kind, "savers")
    term.type(b"x")
    term.finish(10)
    term.close()
