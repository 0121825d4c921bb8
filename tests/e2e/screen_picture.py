#!/usr/bin/env python3
"""Finds ORB's picture in a screenshot of a whole X screen and checks it.

  screen_picture.py locate SHOT.png          prints "X Y" of the 640 x 480 picture (whole
                                             pixels, scale 1), found as the 480 rows whose 640
                                             pixels from one column are all of the 16 colours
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


def rows_of_colours(w, h, px):
    """For each row, the set of columns where a run of 640 pixels of the 16 colours begins."""
    starts = []
    for y in range(h):
        run, found = 0, set()
        for x in range(w):
            i = 3 * (y * w + x)
            if (px[i], px[i + 1], px[i + 2]) in EGA:
                run += 1
                if run >= 640:
                    found.add(x - 639)
            else:
                run = 0
        starts.append(found)
    return starts


def locate(shot):
    w, h, px = read(shot)
    starts = rows_of_colours(w, h, px)
    for y0 in range(h - 479):
        for x0 in starts[y0]:
            if all(x0 in starts[y] for y in range(y0, y0 + 480)) and \
                    (y0 == 0 or x0 not in starts[y0 - 1]):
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
        sys.exit(locate(sys.argv[2]))
    sys.exit(compare(sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])))
