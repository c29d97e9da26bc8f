#!/usr/bin/env python3
"""Shoots the real strip on the X server named by DISPLAY.

Run by scripts/screenshots.sh, which gives it an Xvfb of its own:

    screenshots.py PROGRAM OUTDIR [SETTINGS_BESIDE]

Starts PROGRAM by its name through PATH, in a home folder of its own, with
fixed settings (in the user's configuration folder, and also at
SETTINGS_BESIDE when given: a program that keeps them beside itself) and the
DejaVu fonts alone, then writes OUTDIR/strip-compact.png and
OUTDIR/strip-expanded.png. Each picture is taken once the window shows what
it must show (the four drop icons with their captions and the arrow; then
the four yellow command buttons) and has stopped changing. The window stays
inactive in both, as it is while the user drags from the browser.
Only the standard library: xdotool, xwininfo and xwd do the X part.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

COMPACT = "strip-compact.png"
EXPANDED = "strip-expanded.png"

# The window's places in pixels (15 twips each); colours as the program sets them.
WIDTH = 175
COMPACT_HEIGHT = 58  # 875 twips
EXPANDED_HEIGHT = 134  # 2020 twips: the buttons, not the log pane
WINDOW_COLOUR = (50, 110, 160)
BAR_COLOUR = (224, 224, 224)
NAMES = ["FileName", "Text", "Image", "Zip"]
ICONS = [(6, 6, 32, 32), (50, 6, 32, 32), (94, 6, 32, 32), (138, 6, 32, 32)]
CAPTIONS = [(3, 39, 43, 13), (45, 39, 34, 13), (93, 39, 34, 13), (138, 39, 34, 13)]
BUTTONS = ["HowTo + About", "Destination path", "Show log", "Exit"]
ARROW = (75, 39, 16, 16)
STRIP_ROWS = 58  # down to the first button, which overlaps the middle bar
BUTTON_TOPS = [58, 77, 96, 115]  # 875, 1160, 1445 and 1730 twips, 285 high

SETTINGS = (
    "[POSITION]\r\nLeft=1500\r\nTop=1500\r\n"
    "[PATHS]\r\nDestination={destination}\r\n"
)

FONTS = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>/usr/share/fonts/truetype/dejavu</dir>
  <cachedir>{cache}</cachedir>
  <alias binding="same">
    <family>monospace</family>
    <prefer><family>DejaVu Sans Mono</family></prefer>
  </alias>
  <match target="pattern">
    <edit name="family" mode="append_last" binding="weak"><string>DejaVu Sans</string></edit>
  </match>
  <match target="font">
    <edit name="antialias" mode="assign"><bool>true</bool></edit>
    <edit name="hinting" mode="assign"><bool>true</bool></edit>
    <edit name="hintstyle" mode="assign"><const>hintslight</const></edit>
    <edit name="autohint" mode="assign"><bool>false</bool></edit>
    <edit name="rgba" mode="assign"><const>none</const></edit>
    <edit name="lcdfilter" mode="assign"><const>lcddefault</const></edit>
    <edit name="embeddedbitmap" mode="assign"><bool>false</bool></edit>
  </match>
</fontconfig>
"""

# How long the program may take to reach each state, however loaded the
# machine; it is polled, not waited for.
PATIENCE = 120.0
POLL = 0.1
STABLE_SHOTS = 3


class Failure(Exception):
    """What went wrong, with the last picture taken, if any."""

    def __init__(self, reason, shot=None):
        super().__init__(reason)
        self.shot = shot


class Picture:
    """An RGB picture: rows of bytes, three per pixel."""

    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self.rows = rows

    def __eq__(self, other):
        return (self.width, self.height, self.rows) == (other.width, other.height, other.rows)

    def pixel(self, x, y):
        row = self.rows[y]
        return tuple(row[3 * x : 3 * x + 3])

    def crop(self, area):
        left, top, width, height = area
        return Picture(width, height,
                       [self.rows[y][3 * left : 3 * (left + width)] for y in range(top, top + height)])

    def blanked(self, area):
        """A copy with the part of area inside it painted black."""
        left, top, width, height = area
        right = min(left + width, self.width)
        rows = [bytearray(row) for row in self.rows]
        for y in range(top, min(top + height, self.height)):
            rows[y][3 * left : 3 * right] = bytes(3 * (right - left))
        return Picture(self.width, self.height, rows)

    def pixels(self, area):
        left, top, width, height = area
        for y in range(top, top + height):
            for x in range(left, left + width):
                yield self.pixel(x, y)

    def share(self, area, test):
        seen = list(self.pixels(area))
        return sum(1 for p in seen if test(p)) / len(seen)

    def count(self, area, test):
        return sum(1 for p in self.pixels(area) if test(p))

    def png(self):
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

        raw = b"".join(b"\x00" + bytes(row) for row in self.rows)
        header = struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)
        return (
            b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b"")
        )


def from_xwd(data):
    """The picture in an xwd dump of a true-colour window of 32 bits a pixel."""
    fields = struct.unpack(">25I", data[:100])
    (header_size, version, pixmap_format, _depth, width, height, _xoffset, byte_order,
     _unit, _bit_order, _pad, bits_per_pixel, bytes_per_line, visual_class,
     red_mask, green_mask, blue_mask, _bits_per_rgb, _entries, ncolors) = fields[:20]
    if version != 7 or pixmap_format != 2 or bits_per_pixel != 32 or visual_class not in (4, 5):
        raise Failure("xwd gave a picture of another kind than 32-bit true colour")
    start = header_size + 12 * ncolors
    order = "little" if byte_order == 0 else "big"

    def shift(mask):
        return (mask & -mask).bit_length() - 1

    shifts = [(mask, shift(mask)) for mask in (red_mask, green_mask, blue_mask)]
    rows = []
    for y in range(height):
        line = data[start + y * bytes_per_line : start + y * bytes_per_line + 4 * width]
        row = bytearray()
        for x in range(width):
            value = int.from_bytes(line[4 * x : 4 * x + 4], order)
            row.extend((value & mask) >> s for mask, s in shifts)
        rows.append(row)
    return Picture(width, height, rows)


def tool(*args):
    """A tool's standard output, run to its end; None when it failed."""
    done = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    return done.stdout if done.returncode == 0 else None


def shoot(window):
    dump = tool("xwd", "-silent", "-id", window)
    return from_xwd(dump) if dump else None


def is_window_colour(p):
    return p == WINDOW_COLOUR


def is_red(p):
    return p[0] >= 150 and p[1] <= 90 and p[2] <= 90


def is_light(p):
    return min(p) >= 200


def is_caption_ink(p):
    # The buttons' captions are dark green on the yellow face.
    return p[1] >= p[0] + 30


def is_yellow(p):
    r, g, b = p
    return r >= 140 and g >= 140 and abs(r - g) <= 30 and b <= r - 60


def compact_shown(shot):
    """What the compact strip still lacks; "" when it shows all of it."""
    if (shot.width, shot.height) != (WIDTH, COMPACT_HEIGHT):
        return "the window is %d x %d pixels" % (shot.width, shot.height)
    if shot.pixel(44, 20) != WINDOW_COLOUR:
        return "no window colour between the icons"
    if shot.pixel(44, 2) != BAR_COLOUR or shot.pixel(44, 56) != BAR_COLOUR:
        return "no separator bars"
    for name, icon, caption in zip(NAMES, ICONS, CAPTIONS):
        if shot.share(icon, lambda p: not is_window_colour(p)) < 0.3:
            return "the %s icon is not drawn" % name
        if shot.count(caption, is_light) < 5:
            return "the caption %s is not drawn" % name
    if shot.count(ARROW, is_red) < 20:
        return "the arrow is not drawn"
    return ""


def expanded_shown(shot, compact):
    """What the expanded strip still lacks, beside the compact one."""
    if (shot.width, shot.height) != (WIDTH, EXPANDED_HEIGHT):
        return "the window is %d x %d pixels" % (shot.width, shot.height)
    if shot.crop(ARROW) == compact.crop(ARROW):
        return "the arrow does not point up"
    # Nothing else of the drop strip changes; in particular no icon shows the
    # focus, which it does while the window is active.
    strip = (0, 0, WIDTH, STRIP_ROWS)
    if shot.crop(strip).blanked(ARROW) != compact.crop(strip).blanked(ARROW):
        return "the drop strip looks other than in the compact window"
    for name, button_top in zip(BUTTONS, BUTTON_TOPS):
        face = (2, button_top + 3, WIDTH - 4, 13)
        if shot.share(face, is_yellow) < 0.5:
            return "the button %s is not yellow" % name
        if shot.count(face, is_caption_ink) < 5:
            return "the button %s has no caption" % name
    return ""


def settle(window, lacks, what, program):
    """The first picture that lacks nothing and then stays the same."""
    deadline = time.monotonic() + PATIENCE
    reason = "no picture"
    shot = None
    same = []
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise Failure("the program ended (status %d) before it showed %s" %
                          (program.returncode, what))
        shot = shoot(window)
        reason = lacks(shot) if shot else "xwd failed"
        if reason:
            same = []
        elif same and shot != same[-1]:
            same = [shot]
        else:
            same.append(shot)
            if len(same) >= STABLE_SHOTS:
                return shot
        time.sleep(POLL)
    raise Failure("%s did not appear within %d s: %s" % (what, PATIENCE, reason), shot)


def program_environment(home, program):
    """Nothing of the user's: a home, fonts and no session bus of its own."""
    config = os.path.join(home, ".config")
    runtime = os.path.join(home, ".runtime")
    os.makedirs(runtime, mode=0o700)
    fonts = os.path.join(home, "fonts.conf")
    with open(fonts, "w", encoding="utf-8") as out:
        out.write(FONTS.format(cache=os.path.join(home, ".cache", "fontconfig")))
    return {
        "PATH": os.pathsep.join([os.path.dirname(program), "/usr/local/bin", "/usr/bin", "/bin"]),
        "HOME": home,
        "XDG_CONFIG_HOME": config,
        "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
        "XDG_CACHE_HOME": os.path.join(home, ".cache"),
        "XDG_RUNTIME_DIR": runtime,
        "DISPLAY": os.environ["DISPLAY"],
        "LANG": "C.UTF-8",
        "FONTCONFIG_FILE": fonts,
        "QT_QPA_PLATFORM": "xcb",
        # No bus: neither the user's nor one that libdbus would start.
        "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(runtime, "no-bus"),
    }


def write_settings(path, destination):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8", newline="") as out:
        out.write(SETTINGS.format(destination=destination))


def find_window(program):
    pid = str(program.pid)
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        if program.poll() is not None:
            raise Failure("the program ended (status %d) before its window appeared" %
                          program.returncode)
        found = tool("xdotool", "search", "--all", "--onlyvisible", "--pid", pid,
                     "--name", "^Vorla-Downloader")
        if found:
            return found.decode().split()[0]
        time.sleep(POLL)
    raise Failure("no window within %d s" % PATIENCE)


def run(program_path, out_dir, beside):
    work = tempfile.mkdtemp(prefix="vantrel-screenshots.")
    program = None
    log = None
    try:
        home = os.path.join(work, "home")
        destination = os.path.join(home, "Submissions")
        os.makedirs(destination)
        env = program_environment(home, program_path)
        write_settings(os.path.join(env["XDG_CONFIG_HOME"], "Vantrel", "Vantrel.ini"), destination)
        if beside:
            write_settings(beside, destination)
        rest_pointer()
        log = open(os.path.join(work, "program.log"), "wb")
        program = subprocess.Popen([os.path.basename(program_path)], cwd=home, env=env,
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        window = find_window(program)
        compact = settle(window, compact_shown, "the compact strip", program)

        # The arrow's centre; a click there expands the strip. The click
        # makes the window active; the focus then goes back to the root
        # window, as when the user turns to the browser.
        if tool("xdotool", "mousemove", "--window", window, str(ARROW[0] + 8),
                str(ARROW[1] + 8), "click", "1") is None:
            raise Failure("xdotool could not click the arrow")
        rest_pointer()
        if tool("xdotool", "windowfocus", root_window()) is None:
            raise Failure("xdotool could not give the focus to the root window")
        expanded = settle(window, lambda shot: expanded_shown(shot, compact),
                          "the expanded strip", program)

        os.makedirs(out_dir, exist_ok=True)
        for name, shot in ((COMPACT, compact), (EXPANDED, expanded)):
            with open(os.path.join(out_dir, name), "wb") as out:
                out.write(shot.png())
    except Failure as failure:
        if failure.shot:
            os.makedirs(out_dir, exist_ok=True)
            with open(os.path.join(out_dir, "last-shot.png"), "wb") as out:
                out.write(failure.shot.png())
            failure.args = (failure.args[0] + "; the last picture taken is " +
                            os.path.join(out_dir, "last-shot.png"),)
        if log:
            log.flush()
            with open(log.name, "rb") as said:
                sys.stderr.buffer.write(said.read())
        raise
    finally:
        if program and program.poll() is None:
            # Killed: it writes no settings, beside itself or elsewhere.
            program.kill()
            program.wait()
        if log:
            log.close()
        shutil.rmtree(work, ignore_errors=True)


def rest_pointer():
    """Puts the pointer in the screen's far corner, outside the window."""
    if tool("xdotool", "mousemove", "1279", "1023") is None:
        raise Failure("xdotool could not move the pointer on display %s" % os.environ["DISPLAY"])


def root_window():
    info = tool("xwininfo", "-root")
    if info is None:
        raise Failure("xwininfo cannot read the root window")
    for line in info.decode().splitlines():
        if "Window id:" in line:
            return line.split("Window id:")[1].split()[0]
    raise Failure("xwininfo named no root window")


def main(argv):
    if len(argv) not in (3, 4):
        sys.stderr.write(__doc__)
        return 2
    try:
        run(os.path.abspath(argv[1]), argv[2], argv[3] if len(argv) == 4 else None)
    except Failure as failure:
        sys.stderr.write("screenshots: %s\n" % failure)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
