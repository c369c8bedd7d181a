#!/usr/bin/env python3
"""Checks that an SVG picture opens where users open it.

    svg_check.py PLOT.svg WIDTH HEIGHT [RRGGBB ...] [--keep SHOT.png]

1. Parses PLOT.svg as XML: the root must be an <svg> element of the SVG
   namespace with the given width, height and a viewBox.  Prints every
   <text> element's content as a line "text: ...".
2. Renders it with headless chromium into a PNG of WIDTH x HEIGHT and checks
   the picture is not blank (at least 1% of the pixels not white, at least
   three colours) and that every colour RRGGBB given occurs in it.

Exit status 0 when every check passes, 2 when an XML check fails, 1 when a
picture check fails (the reason on stderr), 77 when chromium is absent (the
XML checks passed; the reason on stdout).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.dom.minidom
import zlib

SVG_NS = "http://www.w3.org/2000/svg"


def fail(message, status=1):
    print("svg_check: " + message, file=sys.stderr)
    sys.exit(status)


def xml_fail(message):
    fail(message, 2)


def check_xml(path, width, height):
    try:
        doc = xml.dom.minidom.parse(path)
    except Exception as e:  # any parse error is the fault we look for
        xml_fail(f"{path} is not well-formed XML: {e}")
    root = doc.documentElement
    if root.localName != "svg" or root.namespaceURI != SVG_NS:
        xml_fail(f"{path}: the root element is <{root.tagName}>, not an SVG <svg>")
    for name, want in (("width", width), ("height", height)):
        got = root.getAttribute(name)
        try:
            value = float(got)
        except ValueError:
            xml_fail(f"{path}: {name}=\"{got}\" is not a number")
        if value != want:
            xml_fail(f"{path}: {name} is {got}, not {want}")
    if not root.getAttribute("viewBox"):
        xml_fail(f"{path}: no viewBox")
    for t in doc.getElementsByTagNameNS(SVG_NS, "text"):
        print("text: " + "".join(n.data for n in t.childNodes if n.nodeType == n.TEXT_NODE))


def find_chromium():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


def read_png(path):
    """The pixels of an 8-bit, non-interlaced RGB or RGBA PNG as RGB tuples."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path} is not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    w, h, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        fail(f"{path}: unexpected PNG kind (depth {depth}, colour type {colour})")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = w * bpp
    prev = bytearray(stride)
    pixels = []
    for y in range(h):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        pixels.extend(tuple(line[i:i + 3]) for i in range(0, stride, bpp))
        prev = line
    return w, h, pixels


def check_picture(path, width, height, colours, keep):
    chromium = find_chromium()
    if not chromium:
        print("skip: chromium is not installed: the picture is not rendered")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as tmp:
        page = os.path.join(tmp, "picture.svg")
        shutil.copyfile(path, page)
        shot = os.path.join(tmp, "shot.png")
        command = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                   "--disable-background-networking", "--disable-component-update",
                   "--disable-sync", "--user-data-dir=" + os.path.join(tmp, "profile"),
                   "--hide-scrollbars", f"--window-size={width},{height}",
                   "--screenshot=" + shot, "file://" + page]
        if os.geteuid() == 0:
            command.insert(1, "--no-sandbox")
        try:
            subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=120, check=False)
        except subprocess.TimeoutExpired:
            fail("chromium did not finish within 120 s")
        if not os.path.exists(shot):
            fail("chromium wrote no screenshot")
        if keep:
            shutil.copyfile(shot, keep)
        w, h, pixels = read_png(shot)
    if (w, h) != (width, height):
        fail(f"the screenshot is {w}x{h}, not {width}x{height}")
    inked = sum(1 for p in pixels if p != (255, 255, 255))
    if inked < len(pixels) // 100 or len(set(pixels)) < 3:
        fail(f"the picture is blank ({inked} of {len(pixels)} pixels not white)")
    present = set(pixels)
    for c in colours:
        want = tuple(int(c[i:i + 2], 16) for i in (0, 2, 4))
        if not any(all(abs(p[k] - want[k]) <= 8 for k in range(3)) for p in present):
            fail(f"colour #{c} does not occur in the picture")


def main(argv):
    keep = None
    if "--keep" in argv:
        i = argv.index("--keep")
        keep = argv[i + 1]
        del argv[i:i + 2]
    if len(argv) < 4:
        fail("usage: svg_check.py PLOT.svg WIDTH HEIGHT [RRGGBB ...] [--keep SHOT.png]")
    path, width, height, colours = argv[1], int(argv[2]), int(argv[3]), argv[4:]
    check_xml(path, width, height)
    check_picture(path, width, height, colours, keep)


if __name__ == "__main__":
    main(sys.argv)
