"""A terminal for tests: runs a program in a pseudo-terminal, answers its queries as a sixel or a
kitty terminal would (or as one without graphics), and paints the sixel and kitty images it writes
onto a canvas of the terminal's pixels, so a test can compare what a person would see."""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import tempfile
import termios
import time
import zlib

EGA = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
       (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
       (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
       (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]
UNPAINTED = (1, 2, 3)  # a colour no image of ours has


def read_png(path):
    """The pixels of an 8-bit palette, RGB or RGBA PNG as rows of (r, g, b) or (r, g, b, a)."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            assert depth == 8 and colour in (2, 3, 6), "unsupported PNG"
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"IDAT":
            idat += body
    raw = zlib.decompress(idat)
    bpp = {2: 3, 3: 1, 6: 4}[colour]
    stride = width * bpp
    rows, previous = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = previous[i]
            c = previous[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        previous = line
        if colour == 3:
            rows.append([palette[v] for v in line])
        else:
            rows.append([tuple(line[i:i + bpp]) for i in range(0, stride, bpp)])
    return rows


def read_ppm(path):
    """A binary PPM (as ImageMagick's import writes it): width, height and the RGB bytes."""
    data = open(path, "rb").read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    w, h = int(fields[1]), int(fields[2])
    assert fields[3] == b"255", "not an 8-bit picture"
    return w, h, data[pos:pos + w * h * 3]


class FakeTerminal:
    def __init__(self, argv, kind="sixel", columns=100, rows=40, width=1000, height=800,
                 pixel_mouse=True, env=None, cwd=None, paint=True, winsize_pixels=True,
                 area_answer=None, cell_answer=None, mode_1016=None, largest_sixel=None,
                 tells_largest=True):
        """`winsize_pixels` False: the kernel's window size carries no pixel size; `area_answer`
        and `cell_answer` (width, height): what the terminal answers to the size queries instead
        of its own size (a terminal may claim anything). `mode_1016`: the state it reports for
        pixel mouse positions (default 1 with `pixel_mouse`, else 0). `largest_sixel` (width,
        height): a sixel image larger than this is not shown (as xterm's maxGraphicSize), and
        told on asking when `tells_largest`."""
        self.kind = kind
        self.paint = paint  # False: count the images, decode none (for the benchmark)
        self.columns, self.rows, self.width, self.height = columns, rows, width, height
        self.cell_w, self.cell_h = width // columns, height // rows
        self.pixel_mouse = pixel_mouse
        self.mode_1016 = mode_1016 if mode_1016 is not None else (1 if pixel_mouse else 0)
        self.largest_sixel, self.tells_largest = largest_sixel, tells_largest
        self.refused = 0  # sixel images over the largest size, not shown
        self.largest_image = (0, 0)  # the largest sixel image's size as its header says
        self.area_answer = area_answer or (width, height)
        self.cell_answer = cell_answer or (self.cell_w, self.cell_h)
        self.canvas = self._blank()
        self.painted = False
        self.last_shown = self.canvas  # the canvas before the last clearing that wiped a picture
        self.cursor = (0, 0)  # row, column, from 0
        self.pending = b""
        self.kitty_chunks = None
        self.bytes_out = 0
        self.text = b""  # bytes outside any sequence (messages)
        self.modes = {}
        self.images = 0
        self.clears = 0
        master, slave = os.openpty()
        pixels = (width, height) if winsize_pixels else (0, 0)
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, *pixels))
        self.master, self.slave = master, slave
        self.modes_before = termios.tcgetattr(slave)

        def controlling():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        # One file each: a run may hold several terminals at once.
        fd, self.stderr_path = tempfile.mkstemp(prefix="fake_terminal_", suffix=".err")
        self.stderr = os.fdopen(fd, "w+b")
        self.process = subprocess.Popen(argv, stdin=slave, stdout=slave, stderr=self.stderr,
                                        preexec_fn=controlling, env=env, cwd=cwd)

    def resize(self, columns, rows, width, height):
        """The window made another size: a blank canvas of the new size, the kernel's size set
        (which sends SIGWINCH to the program)."""
        self.columns, self.rows, self.width, self.height = columns, rows, width, height
        self.cell_w, self.cell_h = width // columns, height // rows
        self._clear()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, width, height))

    # --- input to the program -------------------------------------------------------------
    def type(self, data):
        os.write(self.master, data)

    def click(self, x, y, button=0):
        """A press and release at picture pixel (x, y) (cell coordinates without pixel mouse)."""
        if self.pixel_mouse:
            px, py = x + 1, y + 1
        else:
            px, py = x // self.cell_w + 1, y // self.cell_h + 1
        self.type(b"\x1b[<%d;%d;%dM" % (button, px, py))
        self.type(b"\x1b[<%d;%d;%dm" % (button, px, py))

    # --- output of the program ------------------------------------------------------------
    def pump(self, seconds=0.05):
        """Reads and takes in what the program wrote for up to `seconds`."""
        end = time.monotonic() + seconds
        while True:
            left = max(0.0, end - time.monotonic())
            ready, _, _ = select.select([self.master], [], [], left)
            if not ready:
                return
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            self.bytes_out += len(data)
            self.pending += data
            self._take()

    def wait(self, condition, seconds):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if condition():
                return True
            self.pump(0.05)
        return condition()

    def finish(self, seconds=30):
        """Waits for the program to end, reading all it writes; its exit status."""
        end = time.monotonic() + seconds
        while self.process.poll() is None and time.monotonic() < end:
            self.pump(0.05)
        if self.process.poll() is None:
            self.process.kill()
        self.pump(0.2)
        return self.process.wait()

    def stderr_text(self):
        self.stderr.flush()
        return open(self.stderr_path, "rb").read().decode(errors="replace")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass
        self.stderr.close()
        os.unlink(self.stderr_path)

    def picture(self, width, height):
        """What the screen showed last: the canvas, or the picture a clearing wiped at the end."""
        canvas = self.canvas if self.painted else self.last_shown
        return [row[:width] for row in canvas[:height]]

    def _blank(self):
        """A canvas of unpainted pixels (none when nothing is painted)."""
        return [[UNPAINTED] * self.width for _ in range(self.height)] if self.paint else []

    def _clear(self):
        self.clears += 1
        if self.painted:
            self.last_shown = self.canvas
        self.canvas = self._blank()
        self.painted = False

    # --- the terminal ---------------------------------------------------------------------
    def _answer(self, data):
        os.write(self.master, data)

    def _take(self):
        data = self.pending
        i = 0
        while i < len(data):
            if data[i] != 0x1B:
                j = data.find(b"\x1b", i)
                j = len(data) if j < 0 else j
                self.text += data[i:j]
                i = j
                continue
            if i + 1 >= len(data):
                break
            kind = data[i + 1]
            if kind == ord("["):
                j = i + 2
                while j < len(data) and not (0x40 <= data[j] <= 0x7E):
                    j += 1
                if j >= len(data):
                    break
                self._csi(data[i + 2:j], chr(data[j]))
                i = j + 1
            elif kind in (ord("P"), ord("_"), ord("]")):
                j = data.find(b"\x1b\\", i + 2)
                if j < 0:
                    break
                body = data[i + 2:j]
                if kind == ord("P"):
                    self._dcs(body)
                elif kind == ord("_"):
                    self._apc(body)
                i = j + 2
            else:
                i += 2
        self.pending = data[i:]

    def _csi(self, params, final):
        text = params.decode("latin-1")
        if final == "c" and text in ("", "0"):
            attributes = "62;4;22" if self.kind == "sixel" else "62;22"
            if self.kind != "silent":
                self._answer(("\x1b[?%sc" % attributes).encode())
        elif final == "t" and text == "14" and self.kind != "silent":
            self._answer(b"\x1b[4;%d;%dt" % (self.area_answer[1], self.area_answer[0]))
        elif final == "t" and text == "16" and self.kind != "silent":
            self._answer(b"\x1b[6;%d;%dt" % (self.cell_answer[1], self.cell_answer[0]))
        elif final == "p" and text == "?1016$":
            if self.kind != "silent":
                self._answer(b"\x1b[?1016;%d$y" % self.mode_1016)
        elif final == "S" and text == "?2;1":
            if self.largest_sixel and self.tells_largest:
                self._answer(b"\x1b[?2;0;%d;%dS" % self.largest_sixel)
        elif final == "H":
            parts = [int(p) if p else 1 for p in text.split(";")] if text else [1, 1]
            parts += [1] * (2 - len(parts))
            self.cursor = (parts[0] - 1, parts[1] - 1)
        elif final == "J" and text == "2":
            self._clear()
        elif final in "hl" and text.startswith("?"):
            for mode in text[1:].split(";"):
                self.modes[int(mode)] = final == "h"
                if mode == "1049":
                    self._clear()  # the other screen

    def _origin(self):
        return self.cursor[0] * self.cell_h, self.cursor[1] * self.cell_w

    def _dcs(self, body):
        q = body.find(b"q")
        if q < 0 or self.kind != "sixel":
            return
        self.images += 1
        size = re.match(rb'"1;1;(\d+);(\d+)', body[q + 1:])
        if size:
            w, h = int(size.group(1)), int(size.group(2))
            self.largest_image = max(self.largest_image, (w, h))
            if self.largest_sixel and (w > self.largest_sixel[0] or h > self.largest_sixel[1]):
                self.refused += 1
                return
        if not self.paint:
            return
        self.painted = True
        top, left = self._origin()
        registers = {}
        colour = (0, 0, 0)
        x = y = 0
        data = body[q + 1:]
        i = 0

        def number(at):
            j = at
            while j < len(data) and 48 <= data[j] <= 57:
                j += 1
            return (int(data[at:j]) if j > at else 0), j

        while i < len(data):
            ch = data[i]
            if ch == ord('"'):
                i += 1
                while i < len(data) and (48 <= data[i] <= 57 or data[i] == ord(";")):
                    i += 1
            elif ch == ord("#"):
                values = []
                i += 1
                while True:
                    v, i = number(i)
                    values.append(v)
                    if i < len(data) and data[i] == ord(";"):
                        i += 1
                        continue
                    break
                if len(values) >= 5 and values[1] == 2:
                    registers[values[0]] = tuple((v * 255 + 50) // 100 for v in values[2:5])
                colour = registers.get(values[0], (0, 0, 0))
            elif ch == ord("!"):
                count, i = number(i + 1)
                self._sixel(top, left, x, y, data[i], colour, count)
                x += count
                i += 1
            elif ch == ord("$"):
                x = 0
                i += 1
            elif ch == ord("-"):
                x = 0
                y += 6
                i += 1
            elif 63 <= ch <= 126:
                self._sixel(top, left, x, y, ch, colour, 1)
                x += 1
                i += 1
            else:
                i += 1

    def _sixel(self, top, left, x, y, ch, colour, count):
        bits = ch - 63
        for b in range(6):
            if bits & (1 << b):
                row = top + y + b
                if 0 <= row < self.height:
                    line = self.canvas[row]
                    for k in range(count):
                        if 0 <= left + x + k < self.width:
                            line[left + x + k] = colour

    def _apc(self, body):
        if not body.startswith(b"G"):
            return
        head, _, payload = body[1:].partition(b";")
        keys = dict(kv.split(b"=", 1) for kv in head.split(b",") if b"=" in kv)
        if keys.get(b"a") == b"q":
            if self.kind == "kitty":
                self._answer(b"\x1b_Gi=%s;OK\x1b\\" % keys.get(b"i", b"0"))
            return
        if self.kind != "kitty":
            return
        if keys.get(b"a") == b"d":
            self._clear()
            return
        if self.kitty_chunks is None:
            self.kitty_chunks = (keys, [])
        self.kitty_chunks[1].append(payload)
        if keys.get(b"m", b"0") == b"1":
            return
        first, parts = self.kitty_chunks
        self.kitty_chunks = None
        if not self.paint:
            self.images += 1
            return
        import base64
        raw = base64.b64decode(b"".join(parts))
        if first.get(b"o") == b"z":
            raw = zlib.decompress(raw)
        assert first.get(b"f") == b"24", "not RGB"
        w, h = int(first[b"s"]), int(first[b"v"])
        assert len(raw) == w * h * 3, "image size"
        self.images += 1
        self.painted = True
        top, left = self._origin()
        for y in range(h):
            if 0 <= top + y < self.height:
                row = self.canvas[top + y]
                for x in range(w):
                    if 0 <= left + x < self.width:
                        k = (y * w + x) * 3
                        row[left + x] = (raw[k], raw[k + 1], raw[k + 2])


def nearest_ega(colour):
    return min(range(16), key=lambda i: sum((a - b) ** 2 for a, b in zip(EGA[i], colour)))
