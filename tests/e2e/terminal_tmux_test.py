"""orb in a real tmux, which shows no pictures: the screen as characters. Each size runs a
described machine and compares what tmux holds (capture-pane) with what the trace drew.
Usage: terminal_tmux_test.py ORB_BINARY SOURCE_DIR"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

orb, source = os.path.abspath(sys.argv[1]), sys.argv[2]
machine = os.path.join(source, "docs/machines/486.json")
work = tempfile.mkdtemp()
socket = os.path.join(work, "tmux.sock")
failures = []
env = {k: v for k, v in os.environ.items()
       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX", "COLORTERM")}
env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
env["TERM"] = "xterm-256color"  # the terminal tmux itself runs in


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def tmux(*args):
    return subprocess.run(["tmux", "-S", socket, "-f", "/dev/null"] + list(args), env=env,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30,
                          check=False).stdout.decode("utf-8", "replace")


def until(condition, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if condition():
            return True
        time.sleep(0.1)
    return condition()


def trace_lines(path):
    try:
        return open(path).read().splitlines()
    except OSError:
        return []


def drawn_lines(path):
    """The lines the trace drew as texts from the last dashboard on, the pieces that outtext
    drew one after another (until a moveto) joined: what a person reads on the screen."""
    lines, texts = trace_lines(path), []
    opened = [i for i, line in enumerate(lines) if " initgraph " in line]
    joining = False
    for line in lines[opened[-1] if opened else 0:]:
        m = re.match(r'\d+ (outtext|outtextxy \S+ \S+) "(.*)"$', line)
        if m and m.group(1) == "outtext" and joining:
            texts[-1] += m.group(2)
        elif m:
            texts.append(m.group(2))
            joining = m.group(1) == "outtext"
        elif re.match(r"\d+ moveto ", line):
            joining = False
    return texts


def modes(pane_target="orb"):
    return tmux("display-message", "-p", "-t", pane_target,
                "#{alternate_on} #{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag}").split()


def run_size(columns, rows):
    case = "%d x %d" % (columns, rows)
    trace = os.path.join(work, "trace%d" % columns)
    status = os.path.join(work, "status%d" % columns)
    command = "%s --terminal=text --machine %s --trace %s C; echo $? > %s; sleep 600" % (
        orb, machine, trace, status)
    tmux("new-session", "-d", "-s", "orb", "-x", str(columns), "-y", str(rows), command)
    tmux("set-option", "-t", "orb", "status", "off")
    tmux("resize-window", "-t", "orb", "-x", str(columns), "-y", str(rows))
    screen = lambda: tmux("capture-pane", "-p", "-t", "orb")
    if not until(lambda: "ORB V" in screen() and any(" ReadMouse" in l for l in trace_lines(trace)), 60):
        fail("%s: no dashboard (%r)" % (case, screen()[:300]))
        tmux("kill-server")
        return
    # The title, the legend's figures, the byte line, the headline and the time, as drawn.
    wanted = ["DRIVE C", "M FREE", "M USED", "M TOTAL", "Bytes Free", "% Free", "time"]
    for attempt in range(20):
        shown = screen()
        texts = drawn_lines(trace)
        times = [t for t in texts if re.match(r"^\d\d:\d\d:\d\d$", t)]
        drawn = sorted(set(t for t in texts if any(w in t for w in wanted))) + times[-1:]
        missing = [t.strip() for t in drawn if t.strip() not in shown]
        if not missing:
            break
        time.sleep(0.3)  # a second went by between the two looks
    if len(drawn) < len(wanted) or missing:
        fail("%s: drawn %r, not on the screen %r:\n%s" % (case, drawn, missing, shown))
    if len(shown.splitlines()) > rows or max(len(l) for l in shown.splitlines()) > columns:
        fail("%s: the screen is larger than the pane" % case)
    # The pie (left half, middle rows): free in yellow (93/103), used in green (32/42).
    coloured = tmux("capture-pane", "-p", "-e", "-t", "orb").splitlines()
    middle = "".join(coloured[rows * 2 // 5:rows * 3 // 5])
    if not re.search(r"\x1b\[[0-9;]*\b(93|103)\b", middle) or \
            not re.search(r"\x1b\[[0-9;]*\b(32|42)\b", middle):
        fail("%s: no yellow and green pie in %r" % (case, middle[:400]))
    # A drive letter moves the drive.
    tmux("send-keys", "-t", "orb", "d")
    if not until(lambda: "DRIVE D" in screen(), 30):
        fail("%s: 'd' did not show drive D:\n%s" % (case, screen()))
    # F1 shows the help screen's lines.
    tmux("send-keys", "-t", "orb", "F1")
    if not until(lambda: "Program syntax" in screen(), 30):
        fail("%s: F1 showed no help:\n%s" % (case, screen()))
    tmux("send-keys", "-t", "orb", "c")  # back to a dashboard
    until(lambda: "DRIVE C" in screen(), 30)
    # A mouse report typed at the top-left cell: the scan starts.
    before = sum(1 for l in trace_lines(trace) if "SCAN ON" in l)
    tmux("send-keys", "-t", "orb", "-l", "\x1b[<0;1;1M\x1b[<0;1;1m")
    if not until(lambda: "SCAN ON" in screen(), 10):
        fail("%s: the click at the top-left cell showed no SCAN ON:\n%s" % (case, screen()))
    if sum(1 for l in trace_lines(trace) if "SCAN ON" in l) != before + 1:
        fail("%s: one click, not one scan started" % case)
    tmux("send-keys", "-t", "orb", "Escape")
    if not until(lambda: os.path.exists(status) and open(status).read().strip(), 30):
        fail("%s: orb did not end after Esc" % case)
    elif open(status).read().strip() != "0":
        fail("%s: exit status %s" % (case, open(status).read().strip()))
    # Main screen, cursor shown, no mouse reports.
    if modes() != ["0", "1", "0", "0"]:
        fail("%s: modes after the quit (alternate, cursor, mouse, sgr) %s" % (case, modes()))
    tmux("kill-server")


run_size(80, 25)
run_size(160, 50)

# On this host in tmux with no option: the dashboard comes up as characters, status 0 at the
# quit, and nothing said.
status = os.path.join(work, "status-host")
errors = os.path.join(work, "errors-host")
tmux("new-session", "-d", "-s", "orb", "-x", "80", "-y", "25",
     "%s C 2> %s; echo $? > %s; sleep 600" % (orb, errors, status))
screen = lambda: tmux("capture-pane", "-p", "-t", "orb")
if not until(lambda: "ORB V" in screen(), 60):
    fail("host: no dashboard as characters:\n%s" % screen())
tmux("send-keys", "-t", "orb", "Escape")
if not until(lambda: os.path.exists(status) and open(status).read().strip(), 30):
    fail("host: orb did not end after Esc")
else:
    said = open(errors).read() if os.path.exists(errors) else ""
    said = "".join(l for l in said.splitlines(True) if l.startswith("orb:"))
    if open(status).read().strip() != "0" or said:
        fail("host: status %s, said %r" % (open(status).read().strip(), said))
tmux("kill-server")

shutil.rmtree(work, ignore_errors=True)
if failures:
    print("%d check(s) failed" % len(failures), file=sys.stderr)
    sys.exit(1)
print("terminal_tmux: all checks passed")
