#!/usr/bin/env python3
"""Checks of the further outputs of a run, for CTest.

  check_outputs.py schema SCHEMA FILE.json...   validate against the JSON Schema
  check_outputs.py svg FILE.svg...               well-formed XML, an SVG drawing
  check_outputs.py render PROGRAM DATA OUTDIR [CASES]
                                                 run PROGRAM --svg on DATA (with --cases
                                                 CASES when given), render the drawing in
                                                 headless Chromium to a PNG and check the
                                                 picture is not blank
  check_outputs.py render-grid PROGRAM N OUTDIR  the same on a generated grid of N x N
                                                 bays (travexsoil: on soil, no supports)

Exit status 0 when every check holds, 1 otherwise, 77 when what a check
needs is not installed (CTest reports the test as skipped).
"""
import collections
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
import zlib

SKIP = 77
SVG = "{http://www.w3.org/2000/svg}"


def fail(message):
    print(message, file=sys.stderr)
    sys.exit(1)


def check_schema(schema_path, files):
    try:
        import jsonschema
    except ImportError:
        print("python3-jsonschema is not installed", file=sys.stderr)
        sys.exit(SKIP)
    with open(schema_path, encoding="utf-8") as f:
        schema = json.load(f)
    validator_class = jsonschema.validators.validator_for(schema)
    validator_class.check_schema(schema)
    validator = validator_class(schema)
    for path in files:
        with open(path, encoding="utf-8") as f:
            doc = json.load(f)
        errors = sorted(validator.iter_errors(doc), key=lambda e: list(e.path))
        for e in errors[:10]:
            print(f"{path}: {'/'.join(str(p) for p in e.path)}: {e.message[:200]}", file=sys.stderr)
        if errors:
            sys.exit(1)


def check_svg(files):
    for path in files:
        try:
            root = ET.parse(path).getroot()
        except ET.ParseError as e:
            fail(f"{path}: not well-formed XML: {e}")
        if root.tag != SVG + "svg":
            fail(f"{path}: the root element is {root.tag}, not svg")
        for attr in ("width", "height", "viewBox"):
            if attr not in root.attrib:
                fail(f"{path}: the svg element has no {attr}")
        if not root.findall(f".//{SVG}line") or not root.findall(f".//{SVG}text"):
            fail(f"{path}: no lines or no texts drawn")


def png_colours(path):
    """Width, height and the count of the pixels of each colour (r, g, b) of
    an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail(f"{path}: not a PNG file")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        fail(f"{path}: PNG of depth {depth}, colour type {colour}, interlace {interlace} not handled")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    counts, prev = collections.Counter(), bytearray(stride)
    for y in range(height):
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        unfilter(raw[y * (stride + 1)], line, prev, bpp)
        counts.update(zip(line[0::bpp], line[1::bpp], line[2::bpp]))
        prev = line
    return width, height, counts


def unfilter(filt, line, prev, bpp):
    """Undo a PNG row filter in place: line holds the filtered bytes of a row,
    prev the bytes of the row above (zeros for the first)."""
    n = len(line)
    if filt == 1:  # Sub
        for i in range(bpp, n):
            line[i] = (line[i] + line[i - bpp]) & 255
    elif filt == 2:  # Up: byte by byte sums, the carries between bytes dropped
        low = int.from_bytes(b"\x7f" * n, "big")
        x = int.from_bytes(line, "big")
        p = int.from_bytes(prev, "big")
        line[:] = (((x & low) + (p & low)) ^ ((x ^ p) & ~low)).to_bytes(n, "big")
    elif filt == 3:  # Average
        for i in range(bpp):
            line[i] = (line[i] + prev[i] // 2) & 255
        for i in range(bpp, n):
            line[i] = (line[i] + (line[i - bpp] + prev[i]) // 2) & 255
    elif filt == 4:  # Paeth: left neighbour a, above b, above left c
        for i in range(bpp):
            line[i] = (line[i] + prev[i]) & 255
        # Where the row above repeats its pixel to the left (b = c) the
        # predictor is a, and where the filtered byte is 0 as well the byte
        # repeats the one a pixel to its left: such runs are copied whole.
        rest = n - bpp
        changes = int.from_bytes(prev[bpp:], "big") ^ int.from_bytes(prev[:rest], "big")
        hard = (changes | int.from_bytes(line[bpp:], "big")).to_bytes(rest, "big")
        done = bpp
        for run in re.finditer(rb"[^\x00]+", hard):
            first, end = run.start() + bpp, run.end() + bpp
            repeat_left(line, done, first, bpp)
            for i in range(first, end):
                a, b, c = line[i - bpp], prev[i], prev[i - bpp]
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
            done = end
        repeat_left(line, done, n, bpp)


def repeat_left(line, first, end, bpp):
    """Bytes first..end-1 of line made each equal to the one bpp to its left."""
    if end > first:
        line[first:end] = (line[first - bpp:first] * ((end - first) // bpp + 1))[:end - first]


def check_render(program, data, outdir, cases=None):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("skipped: neither chromium nor chromium-browser is on the PATH, so the drawing cannot be rendered;"
              " scripts/test installs Chromium (scripts/deps chromium)")
        sys.exit(SKIP)
    os.makedirs(outdir, exist_ok=True)
    name = os.path.splitext(os.path.basename(data))[0]
    shutil.copy(data, os.path.join(outdir, name + ".dat"))
    args = [program, "--svg", name]
    if cases:
        shutil.copy(cases, os.path.join(outdir, os.path.basename(cases)))
        args[1:1] = ["--cases", os.path.basename(cases)]
    run = subprocess.run(args, cwd=outdir, stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    if run.returncode != 0:
        fail(f"{program} ended with status {run.returncode}: {run.stdout.decode(errors='replace')}")
    svg = os.path.join(outdir, name + ".svg")
    check_svg([svg])
    root = ET.parse(svg).getroot()
    width = int(float(root.attrib["width"]) + 0.5)
    height = int(float(root.attrib["height"]) + 0.5)
    png = os.path.join(outdir, name + ".png")
    if os.path.exists(png):
        os.remove(png)
    with tempfile.TemporaryDirectory() as profile:
        args = [chromium, "--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--hide-scrollbars", f"--user-data-dir={profile}",
                f"--window-size={width},{height}", f"--screenshot={png}", "file://" + os.path.abspath(svg)]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    if not os.path.exists(png):
        fail("chromium wrote no screenshot")
    w, h, counts = png_colours(png)
    if (w, h) != (width, height):
        fail(f"screenshot of {w} x {h}, the drawing is {width} x {height}")
    share = (w * h - counts[(255, 255, 255)]) / (w * h)
    print(f"{png}: {w} x {h}, {len(counts)} colours, {100 * share:.1f}% not white")
    if len(counts) < 8 or share < 0.02:
        fail(f"{png}: the picture is blank")


def write_grid(path, n, soil):
    """A grid of n x n bays of 3 x 2.4, girders along x heavier than the cross
    beams along y, a uniform load on the girders and a point load off the
    middle; supported along its two edges x = 0 and x = 3n, or on soil."""
    kf = " 2.0E4" if soil else ""
    lines = ["GRIGLIA", f"Griglia {n} x {n} campate", "NT NN NE", f"2 {(n + 1) ** 2} {2 * n * (n + 1)}", "SEZIONI",
             f"1 0.9 0.35 0.02 1.2 3.4E7 1.45E7{kf}", f"2 0.3 0.02 0.004 1.2 3.4E7 1.45E7{kf}", "NODI"]
    for j in range(n + 1):
        for i in range(n + 1):
            held = 0 if soil or 0 < i < n else 1
            load = -200.0 if (i, j) == (n // 3, n // 2) else 0.0
            lines.append(f"{j * (n + 1) + i + 1} {3.0 * i:g} {2.4 * j:g} {load:g} 0 0 {held} 0 0")
    lines.append("ELEMENTI")
    k = 0
    for j in range(n + 1):
        for i in range(n):
            k += 1
            lines.append(f"{k} {j * (n + 1) + i + 1} {j * (n + 1) + i + 2} 1 -10 0")
    for j in range(n):
        for i in range(n + 1):
            k += 1
            lines.append(f"{k} {j * (n + 1) + i + 1} {(j + 1) * (n + 1) + i + 1} 2 0 0")
    lines.append("FINE")
    with open(path, "w", encoding="ascii") as f:
        f.write("\n".join(lines) + "\n")


def main(argv):
    if len(argv) >= 3 and argv[1] == "schema":
        check_schema(argv[2], argv[3:])
    elif len(argv) >= 3 and argv[1] == "svg":
        check_svg(argv[2:])
    elif len(argv) in (5, 6) and argv[1] == "render":
        check_render(argv[2], argv[3], argv[4], argv[5] if len(argv) == 6 else None)
    elif len(argv) == 5 and argv[1] == "render-grid":
        n = int(argv[3])
        os.makedirs(os.path.join(argv[4], "generated"), exist_ok=True)
        data = os.path.join(argv[4], "generated", f"grid_{n}x{n}.dat")
        write_grid(data, n, os.path.basename(argv[2]).startswith("travexsoil"))
        check_render(argv[2], data, argv[4])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
