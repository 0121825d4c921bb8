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
sockets = [os.path.join(work, "tmux0.sock")]  # a server of its own for each run
failures = []
env = {k: v for k, v in os.environ.items()
       if k not in ("DISPLAY", "WAYLAND_DISPLAY", "TMUX", "COLORTERM")}
env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"
env["TERM"] = "xterm-256color"  # the terminal tmux itself runs in


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def tmux(*args):
    return subprocess.run(["tmux", "-S", sockets[-1], "-f", "/dev/null"] + list(args), env=env,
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


def start(columns, rows, command):
    sockets.append(os.path.join(work, "tmux%d.sock" % len(sockets)))
    tmux("new-session", "-d", "-s", "orb", "-x", str(columns), "-y", str(rows), command)
    tmux("set-option", "-t", "orb", "status", "off")
    tmux("resize-window", "-t", "orb", "-x", str(columns), "-y", str(rows))


def screen():
    return tmux("capture-pane", "-p", "-t", "orb")


def ended(status):
    """orb's exit status once it ended (the shell writes it), else None."""
    if until(lambda: os.path.exists(status) and open(status).read().strip(), 30):
        return open(status).read().strip()
    return None


def colour_code(codes, line):
    """True when an SGR sequence in `line` sets one of `codes`."""
    return re.search(r"\x1b\[(?:\d+;)*(?:%s)[;m]" % "|".join(codes), line) is not None


def described(columns, rows):
    """A described machine's dashboard: the texts as the trace drew them, the pie's colours."""
    case = "%d x %d" % (columns, rows)
    trace = os.path.join(work, "trace%d" % columns)
    status = os.path.join(work, "status%d" % columns)
    start(columns, rows, "%s --terminal=text --machine %s --trace %s --quit-after 15000 C; "
          "echo $? > %s; sleep 600" % (orb, machine, trace, status))
    if not until(lambda: "ORB V" in screen() and
                 any(" ReadMouse" in l for l in trace_lines(trace)), 60):
        fail("%s: no dashboard (%r)" % (case, screen()[:300]))
        tmux("kill-server")
        return
    # The title, the legend's figures, the byte line, the headline and the time, as drawn.
    wanted = ["DRIVE C", "M FREE", "M USED", "M TOTAL", "Bytes Free", "% Free"]
    for attempt in range(20):
        shown = screen()
        texts = drawn_lines(trace)
        times = [t for t in texts if re.match(r"^\d\d:\d\d:\d\d$", t)]
        drawn = sorted(set(t for t in texts if any(w in t for w in wanted))) + times[-1:]
        missing = [t.strip() for t in drawn if t.strip() not in shown]
        if not missing:
            break
        time.sleep(0.3)  # a second went by between the two looks
    if len(drawn) < len(wanted) + 1 or missing:
        fail("%s: drawn %r, not on the screen %r:\n%s" % (case, drawn, missing, shown))
    lines = shown.splitlines()
    if len(lines) > rows or max(len(l) for l in lines) > columns:
        fail("%s: the screen is larger than the pane" % case)
    # The pie (left half, middle rows): free in yellow (93/103), used in green (32/42).
    coloured = tmux("capture-pane", "-p", "-e", "-t", "orb").splitlines()
    middle = "".join(coloured[rows * 2 // 5:rows * 3 // 5])
    if not colour_code(["93", "103"], middle) or not colour_code(["32", "42"], middle):
        fail("%s: no yellow and green pie in %r" % (case, middle[:400]))
    if ended(status) != "0":
        fail("%s: the run did not end with status 0" % case)
    tmux("kill-server")


def host(columns, rows):
    """This host's dashboard: a drive letter, F1, a mouse report in the scan corner, Esc."""
    case = "host %d x %d" % (columns, rows)
    trace = os.path.join(work, "trace-host%d" % columns)
    status = os.path.join(work, "status-host%d" % columns)
    start(columns, rows, "%s --terminal=text --trace %s; echo $? > %s; sleep 600" % (
        orb, trace, status))
    if not until(lambda: "ORB V" in screen() and
                 any(" ReadMouse" in l for l in trace_lines(trace)), 60):
        fail("%s: no dashboard (%r)" % (case, screen()[:300]))
        tmux("kill-server")
        return
    # A drive letter moves the drive (to the last of this host's letters): a new dashboard.
    listed = subprocess.run([orb, "--drives"], stdout=subprocess.PIPE, env=env,
                            timeout=30).stdout.decode()
    letter = (re.findall(r"^([A-Z]):", listed, re.M) or ["C"])[-1]
    titles = lambda: sum(1 for l in trace_lines(trace) if '"DRIVE %s"' % letter in l)
    before = titles()
    tmux("send-keys", "-t", "orb", letter.lower())
    if not until(lambda: titles() > before and "DRIVE " + letter in screen(), 30):
        fail("%s: '%s' did not show drive %s:\n%s" % (case, letter.lower(), letter, screen()))
    # A mouse report typed at the top-left cell: one scan starts, and the corner says so.
    before = sum(1 for l in trace_lines(trace) if "SCAN ON" in l)
    tmux("send-keys", "-t", "orb", "-l", "\x1b[<0;1;1M\x1b[<0;1;1m")
    if not until(lambda: "SCAN ON" in screen(), 10):
        fail("%s: the click at the top-left cell showed no SCAN ON:\n%s" % (case, screen()))
    time.sleep(1)
    if sum(1 for l in trace_lines(trace) if "SCAN ON" in l) != before + 1:
        fail("%s: one click, not one scan started" % case)
    tmux("send-keys", "-t", "orb", letter.lower())  # the drive again, without scan
    until(lambda: "DRIVE " + letter in screen() and "ORB V" in screen(), 30)
    # F1 shows the help screen's lines; a key there ends the run.
    tmux("send-keys", "-t", "orb", "F1")
    if not until(lambda: "Program syntax" in screen(), 30):
        fail("%s: F1 showed no help:\n%s" % (case, screen()))
    tmux("send-keys", "-t", "orb", "x")
    said = ended(status)
    if said != "0":
        fail("%s: exit status %s after the help screen's key" % (case, said))
    # Main screen, cursor shown, no mouse reports.
    modes = tmux("display-message", "-p", "-t", "orb", "#{alternate_on} #{cursor_flag} "
                 "#{mouse_any_flag} #{mouse_sgr_flag}").split()
    if modes != ["0", "1", "0", "0"]:
        fail("%s: modes after the quit (alternate, cursor, mouse, sgr) %s" % (case, modes))
    tmux("kill-server")


for size in [(80, 25), (160, 50)]:
    described(*size)
    host(*size)
# On this host in tmux with no option: the dashboard comes up as characters, status 0 at the
# quit, and nothing said.
status = os.path.join(work, "status-host")
errors = os.path.join(work, "errors-host")
start(80, 25, "%s C 2> %s; echo $? > %s; sleep 600" % (orb, errors, status))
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
