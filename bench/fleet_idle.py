"""What another machine's dashboard costs beside this host's own, in the same run: processor time
and wake-ups a second of `orb --from` (a real node_exporter on loopback, fetched at every pass)
and of `orb` on this host, both idle as characters in an 80 x 25 pseudo-terminal at once.
Usage: python3 bench/fleet_idle.py ORB_BINARY [SECONDS]   (a Release build)"""

import os
import shutil
import socket
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../tests/e2e"))
from fake_terminal import FakeTerminal  # noqa: E402
from proc_figures import figures  # noqa: E402

orb = sys.argv[1]
seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
exporter = shutil.which("prometheus-node-exporter") or shutil.which("node_exporter")
if not exporter:
    sys.exit("prometheus-node-exporter is not installed (scripts/deps installs it)")
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}

with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
node = subprocess.Popen([exporter, "--web.listen-address=127.0.0.1:%d" % port,
                         "--collector.disable-defaults", "--collector.filesystem",
                         "--collector.meminfo", "--collector.uname"],
                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
url = "http://127.0.0.1:%d/metrics" % port
for _ in range(100):
    try:
        urllib.request.urlopen(url, timeout=1).read()
        break
    except OSError:
        time.sleep(0.1)

runs = {"this host": [orb, "--terminal=text", "--stay", "--quit-after", "600000", "C"],
        "--from": [orb, "--from", url, "--terminal=text", "--stay", "--quit-after", "600000", "C"]}
terms = {name: FakeTerminal(argv, kind="plain", env=env, paint=False, columns=80, rows=25)
         for name, argv in runs.items()}
try:
    for term in terms.values():
        term.wait(lambda: term.bytes_out > 4000, 30)
    for term in terms.values():
        term.pump(2.0)  # past the first frames
    start = {name: figures(term.process.pid) for name, term in terms.items()}
    t0 = time.monotonic()
    while time.monotonic() - t0 < seconds:
        for term in terms.values():
            term.pump(0.05)
    elapsed = time.monotonic() - t0
    for name, term in terms.items():
        (cpu0, sw0), (cpu1, sw1) = start[name], figures(term.process.pid)
        print("%-10s idle dashboard  CPU %7.3f %%  %6.2f wake-ups/s"
              % (name, (cpu1 - cpu0) / elapsed / 1e7, (sw1 - sw0) / elapsed))
finally:
    for term in terms.values():
        term.type(b"\x1b")
        term.finish(10)
        term.close()
    node.terminate()
    node.wait()
