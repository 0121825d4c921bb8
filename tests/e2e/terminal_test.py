"""Runs orb in a pseudo-terminal as a person over SSH would: the pictures it sends (sixel and kitty)
against the snapshot of the same run, keys and clicks typed into the terminal, the refusals
without graphics or without a terminal, and the terminal's modes after signals.
Usage: terminal_test.py ORB_BINARY SOURCE_DIR"""

import os
import random
import re
import signal
import subprocess
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from fake_terminal import EGA, FakeTerminal, nearest_ega, read_png  # noqa: E402

orb, source = sys.argv[1], sys.argv[2]
machine = os.path.join(source, "docs/machines/486.json")
work = tempfile.mkdtemp()
failures = []
# A run with no window: the terminal display is asked for, or chosen because no window opens.
env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":detect_leaks=0"


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    failures.append(message)


def trace_lines(path):
    try:
        return open(path).read().splitlines()
    except OSError:
        return []


def count(path, pattern):
    return sum(1 for line in trace_lines(path) if re.search(pattern, line))


def screen_left(term, case):
    """The modes orb set are reset: main screen, cursor shown, mouse reports off."""
    if term.modes.get(1049) is not False or term.modes.get(25) is not True:
        fail("%s: screen not put back (modes %s)" % (case, term.modes))
    if any(term.modes.get(m) for m in (1000, 1006, 1016)):
        fail("%s: mouse reports left on" % case)
    if termios.tcgetattr(term.slave) != term.modes_before:
        fail("%s: terminal modes differ from before" % case)


# --- The picture: what the terminal shows equals the snapshot, pixel for pixel ---------------
for kind, width, height, scale in [("sixel", 1000, 800, 1), ("kitty", 1000, 800, 1),
                                   ("sixel", 1400, 1040, 2), ("kitty", 1400, 1000, 2)]:
    case = "%s at scale %d" % (kind, scale)
    snapshot = os.path.join(work, "snap.png")
    term = FakeTerminal([orb, "--terminal", "--machine", machine, "--quit-after", "3000",
                         "--snapshot", snapshot], kind=kind, width=width, height=height, env=env)
    status = term.finish(60)
    if status != 0:
        fail("%s: exit status %d (%s)" % (case, status, term.stderr_text()[:300]))
        term.close()
        continue
    expected = read_png(snapshot)
    shown = term.picture(640 * scale, 480 * scale)
    wrong = 0
    for y, row in enumerate(expected):
        for x, colour in enumerate(row):
            block = {shown[y * scale + dy][x * scale + dx]
                     for dy in range(scale) for dx in range(scale)}
            got = block.pop() if len(block) == 1 else None
            if got is not None and kind == "sixel":
                # Sixel colours are percentages: each must be the nearest of its EGA colour.
                index = nearest_ega(got)
                close = max(abs(a - b) for a, b in zip(EGA[index], got)) <= 2
                got = EGA[index] if close else got
            if got != colour:
                wrong += 1
    if wrong:
        fail("%s: %d pixels differ from the snapshot" % (case, wrong))
    if term.images < 2:
        fail("%s: %d images: the clock's changes were not sent" % (case, term.images))
    screen_left(term, case)
    term.close()

# --- A terminal too small for the picture: a line says so; grown, it shows the whole picture -
def differences(shown, expected, top):
    """Pixels of the snapshot that the picture (its top at row `top`) shows otherwise."""
    wrong = 0
    for y, row in enumerate(expected):
        if top + y >= len(shown):
            break
        for x, colour in enumerate(row[:len(shown[0])]):
            got = shown[top + y][x]
            index = nearest_ega(got)
            if max(abs(a - b) for a, b in zip(EGA[index], got)) > 2 or EGA[index] != colour:
                wrong += 1
    return wrong


snapshot = os.path.join(work, "small.png")
notice = "640x493 pixels needed (have 600x520)"
term = FakeTerminal([orb, "--terminal", "--machine", machine, "--quit-after", "3000",
                     "--snapshot", snapshot], kind="sixel", columns=100, rows=40, width=600,
                    height=520, env=env)
status = term.finish(60)
said = term.stderr_text()
if status != 0 or notice.encode() not in term.text:
    fail("small sixel: status %d, no notice above the picture in %r" % (status, term.text[:200]))
if said.count(notice) != 1 or said.count("\n") != 1:
    fail("small sixel: standard error at the end %r" % said)
if status == 0:
    # The picture begins under the notice's row (13 pixels), cut at the right.
    wrong = differences(term.picture(600, 520), read_png(snapshot), 13)
    if wrong:
        fail("small sixel: %d pixels differ from the snapshot under the notice" % wrong)
term.close()

snapshot = os.path.join(work, "grown.png")
term = FakeTerminal([orb, "--terminal", "--machine", machine, "--quit-after", "6000",
                     "--snapshot", snapshot], kind="kitty", columns=100, rows=40, width=600,
                    height=400, env=env)
if not term.wait(lambda: term.images >= 1 and b"(have 600x400)" in term.text, 30):
    fail("small kitty: no picture with a notice (%r)" % term.text[:200])
term.pump(1)  # the first frames are in; the next change of the frame is the clock's, at 5.6 s
term.resize(100, 40, 1000, 800)
clears = term.clears
# The whole picture again at once (the screen cleared and painted), not at the next change.
if not term.wait(lambda: term.clears > clears and term.painted, 2):
    fail("grown kitty: the picture was not drawn again within 2 s of the change of size")
status = term.finish(60)
said = term.stderr_text()
if status != 0 or said:
    fail("grown kitty: status %d, standard error %r" % (status, said))
elif differences(term.picture(640, 480), read_png(snapshot), 0):
    fail("grown kitty: the whole picture is not shown at the new size")
term.close()


# --- An xterm of 1284 x 1014 pixels that shows no sixel image over 1000 x 1000 -----------------
# It tells its largest image when asked, or (an older one) does not, and is known by its name.
for tells in (True, False):
    case = "xterm 1284 x 1014, largest image %s" % ("told" if tells else "not told")
    snapshot = os.path.join(work, "xterm.png")
    term = FakeTerminal([orb, "--terminal", "--machine", machine, "--quit-after", "3000",
                         "--snapshot", snapshot], kind="sixel", columns=214, rows=78, width=1284,
                        height=1014, largest_sixel=(1000, 1000), tells_largest=tells,
                        env=dict(env, TERM="xterm", XTERM_VERSION="XTerm(379)"))
    status = term.finish(60)
    if status != 0 or term.images < 1:
        fail("%s: status %d, %d images" % (case, status, term.images))
    elif term.refused or term.largest_image[0] > 1000 or term.largest_image[1] > 1000:
        fail("%s: %d images over 1000 x 1000 (largest %s)" % (case, term.refused,
                                                              term.largest_image))
    elif differences(term.picture(640, 480), read_png(snapshot), 0):
        fail("%s: the whole picture is not shown" % case)
    term.close()

# --- A terminal that claims a huge size: the picture is held to a size a screen can show ------
# (columns, rows, size in the kernel's window size, answers to the size queries)
huge = [
    ("sixel", 100, 40, False, (1000000, 1000000), (1000000, 1000000)),
    ("kitty", 100, 40, False, (1000000, 1000000), (1000000, 1000000)),
    ("sixel", 100, 40, False, (1000000, 1000000), (10, 20)),
    ("sixel", 65535, 65535, False, None, (1000000, 1000000)),
    ("kitty", 65535, 65535, True, None, None),
]
for kind, columns, rows, winsize_pixels, area, cell in huge:
    case = "%s claiming %s, cells %s" % (kind, area or "65535 x 65535 pixels", cell)
    start = time.monotonic()
    term = FakeTerminal([orb, "--terminal", "--machine", machine, "--quit-after", "3000", "C"],
                        kind=kind, columns=columns, rows=rows, width=65535 if winsize_pixels else 1000,
                        height=65535 if winsize_pixels else 800, winsize_pixels=winsize_pixels,
                        area_answer=area, cell_answer=cell, env=env, paint=False)
    status = term.finish(60)
    took = time.monotonic() - start
    if status != 0:
        fail("%s: exit status %d (%s)" % (case, status, term.stderr_text()[:300]))
    if term.images < 1:
        fail("%s: no picture" % case)
    if took > 30:
        fail("%s: a 3-second run took %.1f s" % (case, took))
    # The largest picture (scale 8) is a few megabytes, not gigabytes.
    if term.bytes_out > 64 * 1024 * 1024:
        fail("%s: %d bytes sent" % (case, term.bytes_out))
    term.close()

# --- A terminal without graphics, one that does not answer, and no terminal at all -----------
def follow_hint(case, message):
    """The message's advice, run as a person would: it ends at once with the screen in a PNG."""
    hint = re.search(r"run '(orb [^']*)'", message)
    if not hint:
        fail("%s: no command to run in %r" % (case, message))
        return
    png = os.path.join(work, "hint.png")
    if os.path.exists(png):
        os.unlink(png)
    args = [os.path.abspath(orb)] + hint.group(1).split()[1:]
    args = [png if a == "FILE" else a for a in args]
    start = time.monotonic()
    try:
        done = subprocess.run(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, env=env, timeout=30, cwd=work)
    except subprocess.TimeoutExpired:
        fail("%s: the advised %r did not end within 30 s" % (case, hint.group(1)))
        return
    took = time.monotonic() - start
    if done.returncode != 0 or not os.path.exists(png) or took > 10:
        fail("%s: the advised %r: status %d, %.1f s, PNG %s (%s)" % (
            case, hint.group(1), done.returncode, took, os.path.exists(png), done.stderr[:300]))


# Without graphics, or without an answer in time, the screen comes as characters, and nothing
# is said about it.
for kind, case in [("plain", "no graphics"), ("silent", "no answer")]:
    start = time.monotonic()
    term = FakeTerminal([orb, "--terminal", "--quit-after", "2000", "C"], kind=kind, env=env)
    status = term.finish(20)
    message = term.stderr_text()
    if status != 0 or message or term.images:
        fail("%s: status %d, message %r, %d images" % (case, status, message, term.images))
    if b"ORB V" not in term.text:
        fail("%s: no dashboard as characters (%r)" % (case, term.text[:200]))
    if time.monotonic() - start > 8:
        fail("%s: took %.1f s" % (case, time.monotonic() - start))
    screen_left(term, case)
    term.close()

start = time.monotonic()
run = subprocess.run([orb, "C"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                     stderr=subprocess.PIPE, env=env, timeout=60, start_new_session=True)
# Only our own lines count: the window library may say why it found no display.
message = "".join(line for line in run.stderr.decode(errors="replace").splitlines(True)
                  if line.startswith("orb:"))
if run.returncode != 1 or message.count("\n") != 1:
    fail("not a terminal: status %d, message %r" % (run.returncode, message))
follow_hint("not a terminal", message)
if time.monotonic() - start > 10:
    fail("not a terminal: took %.1f s" % (time.monotonic() - start))

# --- Keys and the mouse through the terminal, on this host -----------------------------------
trace = os.path.join(work, "trace")
term = FakeTerminal([orb, "--terminal", "--trace", trace, "--quit-after", "120000", "C"],
                    env=env)


def ready(screens):
    """`screens` dashboards drawn and the idle cycle polling the mouse after the last."""
    lines = trace_lines(trace)
    opened = [i for i, line in enumerate(lines) if " initgraph " in line]
    return len(opened) >= screens and any(" ReadMouse" in line for line in lines[opened[-1]:])


def corner_text(term):
    """The picture shows the corner's green text at the top left (sixel colours come in per cent:
    near the colour, not on it)."""
    def green(c):
        return max(abs(a - b) for a, b in zip(EGA[2], c)) <= 2
    return sum(green(row[x]) for row in term.canvas[8:40] for x in range(8, 140)) >= 30


def help_frame(term):
    """The picture shows the help screen's green left and yellow right borders."""
    def near(c, index):
        return max(abs(a - b) for a, b in zip(EGA[index], c)) <= 2
    rows = term.canvas[100:400]
    return (len(rows) == 300 and all(len(row) > 625 for row in rows)
            and all(near(row[20], 2) and near(row[620], 14) for row in rows))


steps = [
    ("a drive letter", lambda: term.type(b"c"), 2, r" bioskey 0 2E63$"),
    ("a left click", lambda: term.click(300, 300), 3, None),
    ("a click in the scan corner", lambda: term.click(10, 10), 4, r'outtext " SCAN ON "'),
]
if not term.wait(lambda: ready(1), 60):
    fail("keys: no dashboard (%s)" % term.stderr_text()[:300])
else:
    for name, act, screens, pattern in steps:
        act()
        if "corner" in name and not term.wait(lambda: corner_text(term), 2):
            fail("keys: the corner's SCAN ON never reached the terminal")
        if not term.wait(lambda: ready(screens), 30):
            fail("keys: %s opened no new dashboard" % name)
            break
        if pattern and not term.wait(lambda: count(trace, pattern), 10):
            fail("keys: %s: no %r in the trace" % (name, pattern))
    term.type(b"\x1bOP")  # F1 in xterm's form
    # A key typed before the help screen is up is thrown away: type only once it is seen (the
    # trace can show its text before the screen is presented).
    if not term.wait(lambda: count(trace, "Program syntax") and help_frame(term), 30):
        fail("keys: F1 showed no help screen")
    if not count(trace, r" bioskey 0 3B00$"):
        fail("keys: F1 did not arrive as 3B00")
    term.type(b"x")
    status = term.finish(30)
    last = (trace_lines(trace) or [""])[-1]
    if status != 0 or not last.endswith(" exit 0"):
        fail("keys: status %d, trace ends %r" % (status, last))
    screen_left(term, "keys")
term.close()

# --- Replies that do not parse are dropped whole: none of their bytes becomes a key ------------
class GarbledTerminal(FakeTerminal):
    """Answers the text-area query with `reply` instead of its size."""
    reply = b""

    def _answer(self, data):
        FakeTerminal._answer(self, self.reply if data.startswith(b"\x1b[4;") else data)


noise = bytes(b for b in random.Random(34).randbytes(400) if b != 0x1B)[:100]
for name, reply in [("a size answer with letters", b"\x1b[4;abc;deft;"),
                    ("a size answer broken off", b"\x1b[4;768\r;1024t;"),
                    ("100 random bytes", b"\x1b[4;x" + noise)]:
    case = "garbled reply: %s" % name
    trace = os.path.join(work, "garbled.trace")
    GarbledTerminal.reply = reply
    start = time.monotonic()
    term = GarbledTerminal([orb, "--terminal", "--trace", trace, "--quit-after", "3000", "C"],
                           winsize_pixels=False, env=env, paint=False)
    status = term.finish(60)
    last = (trace_lines(trace) or [""])[-1]
    if status != 0 or last != "3000 exit 0":
        fail("%s: status %d, the trace ends %r (%s)" % (case, status, last, term.stderr_text()[:300]))
    if count(trace, r" bioskey 0 "):
        fail("%s: keys were read: %s" % (case, [line for line in trace_lines(trace)
                                                 if " bioskey 0 " in line][:5]))
    if time.monotonic() - start < 2.5:
        fail("%s: a 3-second run ended after %.2f s" % (case, time.monotonic() - start))
    term.close()

# --- A cell of absurd size counts as unknown: a changed band is not a whole frame -------------
# (kind, the text area it answers, the most bytes in 8 s: about what a sane cell costs, 20-30 kB
# with a text area, and a picture of scale 1 sent from its top without one; a cell taken as it
# came cost 150 kB and 1 MB)
for kind, area, most in [("kitty", None, 80000), ("kitty", (0, 0), 400000),
                         ("sixel", None, 60000), ("sixel", (0, 0), 400000)]:
    case = "%s with cells of a million pixels, text area %s" % (kind, area or "answered")
    term = FakeTerminal([orb, "--terminal", "--quit-after", "12000", "C"], kind=kind,
                        winsize_pixels=False, cell_answer=(1000000, 1000000), area_answer=area,
                        env=env, paint=False)
    if not term.wait(lambda: term.images >= 1, 60):
        fail("%s: no picture (%s)" % (case, term.stderr_text()[:300]))
    term.pump(1)  # the first frames are in
    before = term.bytes_out
    term.pump(8)  # the idle dashboard: its time line once a second
    sent = term.bytes_out - before
    status = term.finish(60)
    if status != 0:
        fail("%s: status %d (%s)" % (case, status, term.stderr_text()[:300]))
    print("%s: %d bytes in 8 s of the idle dashboard" % (case, sent))
    if sent > most:
        fail("%s: %d bytes in 8 s of the idle dashboard" % (case, sent))
    term.close()

# --- A hang-up ends the run as SIGHUP does ------------------------------------------------------
trace = os.path.join(work, "hangup.trace")
term = FakeTerminal([orb, "--terminal", "--trace", trace, "--quit-after", "120000", "C"], env=env)
if not term.wait(lambda: term.images >= 1, 60):
    fail("hang-up: no picture (%s)" % term.stderr_text()[:300])
os.close(term.master)
try:
    status = term.process.wait(30)
except subprocess.TimeoutExpired:
    fail("hang-up: still running 30 s after the terminal closed")
    status = None
last = (trace_lines(trace) or [""])[-1]
if status != 129 or not last.endswith(" exit 129"):
    fail("hang-up: status %s, the trace ends %r" % (status, last))
term.close()

# --- A terminal that answers 2 (supported, off) for pixel mouse positions -------------------
# orb switches them on, so a click at pixel (20, 20) is in the scan corner.
corner_trace = os.path.join(work, "corner_trace")
term = FakeTerminal([orb, "--terminal", "--trace", corner_trace, "--quit-after", "120000", "C"],
                    mode_1016=2, pixel_mouse=True, env=env)
if not term.wait(lambda: count(corner_trace, " ReadMouse"), 60):
    fail("1016 answered 2: no dashboard (%s)" % term.stderr_text()[:300])
else:
    term.click(20, 20)
    if not term.wait(lambda: count(corner_trace, r'outtext " SCAN ON "'), 30):
        fail("1016 answered 2: the click at (20, 20) did not start a scan")
term.type(b"\r")  # Enter ends the run
if term.finish(30) != 0:
    fail("1016 answered 2: exit status %s" % term.process.returncode)
term.close()

# --- Signals: the terminal is put back however orb is stopped --------------------------------
# Every signal whose default action ends the process, not only the quit and crash signals.
for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGSEGV, signal.SIGQUIT,
            signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU, signal.SIGSYS,
            signal.SIGTRAP, signal.SIGVTALRM, signal.SIGPROF, signal.SIGRTMIN):
    case = "signal %s" % sig.name
    term = FakeTerminal([orb, "--terminal", "--quit-after", "120000", "C"], env=env)
    if not term.wait(lambda: term.images >= 1, 60):
        fail("%s: no picture (%s)" % (case, term.stderr_text()[:300]))
    term.process.send_signal(sig)
    status = term.finish(30)
    if term.process.poll() is None:
        fail("%s: still running" % case)
    screen_left(term, case)
    term.close()

if failures:
    print("%d check(s) failed" % len(failures), file=sys.stderr)
    sys.exit(1)
print("terminal: all checks passed")
