#!/usr/bin/env python3
"""Finds ORB's picture in a screenshot of a whole X screen and checks it.

  screen_picture.py locate SHOT.png          prints "X Y" of the 640 x 480 picture (whole
                                             pixels, scale 1), found as the 480 rows whose 640
                                             pixels from one column are all of the 16 colours
  screen_picture.py locate SHOT.png 2        the same for the picture doubled (1280 x 960), which
                                             must be made of whole 2 x 2 blocks of one colour
  screen_picture.py compare SHOT.png SNAP.png X Y
                                             prints the share of the picture's pixels that differ
                                             from ORB's own snapshot, the time field (x 10-199,
                                             y 419-449) aside, and the count of pixels not of the
                                             16 colours; status 1 when there are any
"""
import subprocess
import sys

EGA = {(0, 0, 0), (0, 0, 170), (0, 170, 0), (0, 170, 170), (170, 0, 0), (170, 0, 170),
       (170, 85, 0), (170, 170, 170), (85, 85, 85), (85, 85, 255), (85, 255, 85),
       (85, 255, 255), (255, 85, 85), (255, 85, 255), (255, 255, 85), (255, 255, 255)}


def read(path):
    data = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          check=True).stdout
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                          check=True, text=True).stdout.split()
    return int(size[0]), int(size[1]), data


def rows_of_colours(w, h, px, width):
    """For each row, the set of columns where a run of `width` pixels of the 16 colours
    begins."""
    starts = []
    for y in range(h):
        run, found = 0, set()
        for x in range(w):
            i = 3 * (y * w + x)
            if (px[i], px[i + 1], px[i + 2]) in EGA:
                run += 1
                if run >= width:
                    found.add(x - width + 1)
            else:
                run = 0
        starts.append(found)
    return starts


def whole_blocks(w, px, x0, y0, scale):
    """True when the picture at (x0, y0) is made of whole blocks of scale x scale pixels."""
    row = 3 * w
    for y in range(y0, y0 + 480 * scale, scale):
        for x in range(x0, x0 + 640 * scale, scale):
            i = 3 * (y * w + x)
            first = px[i:i + 3]
            for dy in range(scale):
                j = i + dy * row
                if px[j:j + 3 * scale] != first * scale:
                    return False
    return True


def locate(shot, scale=1):
    w, h, px = read(shot)
    starts = rows_of_colours(w, h, px, 640 * scale)
    for y0 in range(h - 480 * scale + 1):
        for x0 in starts[y0]:
            if all(x0 in starts[y] for y in range(y0, y0 + 480 * scale)) and \
                    (y0 == 0 or x0 not in starts[y0 - 1]) and whole_blocks(w, px, x0, y0, scale):
                print(x0, y0)
                return 0
    print("none")
    return 1


def compare(shot, snap, x0, y0):
    w, h, px = read(shot)
    sw, sh, spx = read(snap)
    differ, strange = 0, 0
    for y in range(min(sh, 480)):
        for x in range(min(sw, 640)):
            i = 3 * ((y0 + y) * w + x0 + x)
            j = 3 * (y * sw + x)
            shown = (px[i], px[i + 1], px[i + 2])
            strange += shown not in EGA
            if not (10 <= x <= 199 and 419 <= y <= 449):
                differ += shown != (spx[j], spx[j + 1], spx[j + 2])
    print("%.4f" % (differ / (640 * 480)), strange)
    return 1 if strange else 0


if __name__ == "__main__":
    if sys.argv[1] == "locate":
        sys.exit(locate(sys.argv[2], int(sys.argv[3]) if len(sys.argv) > 3 else 1))
    sys.exit(compare(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])))
