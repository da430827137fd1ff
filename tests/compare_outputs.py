#!/usr/bin/env python3
"""Runs two builds of tarnwick and tarnwick-preview on the same generated cases (every depth and
header form, every option, alignments, /M, /F, damaged bitmaps, logos and dumps) and reports every
case whose standard output, standard error, exit status or output files differ.

    compare_outputs.py OLD_DIR NEW_DIR     (each holding tarnwick and tarnwick-preview)"""

import hashlib
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile


def bitmap(width, height, bits, header_size=40, seed=0, compression=0, planes=1):
    rng = random.Random(seed)
    if header_size == 12:
        info = struct.pack("<IHHHH", 12, width, height, planes, bits)
        entry = 3
    else:
        info = struct.pack("<IIIHHIIIIII", header_size, width, height, planes, bits, compression,
                           0, 2835, 2835, 0, 0)
        info = (info + bytes(64))[:header_size]
        entry = 4
    palette = b"".join(bytes((rng.randrange(256), rng.randrange(256), rng.randrange(256)))
                       + bytes(entry - 3) for _ in range(1 << bits)) if bits <= 8 else b""
    stride = (width * bits + 31) // 32 * 4
    rows = bytes(rng.choice((0, 0, 0x11, 0xff, rng.randrange(256))) for _ in range(stride * height))
    offset = 14 + len(info) + len(palette)
    head = struct.pack("<2sIhhI", b"BM", offset + len(rows), 0, 0, offset)
    return head + info + palette + rows


OPTIONS = [[], ["/B15"], ["/B9"], ["/M"], ["/F"], ["/HL", "/VT"], ["/HR", "/VB", "/F"],
           ["-b3", "-hc", "-vc"], ["/M", "/F"], ["/B16"], ["/HL", "/M", "/B7"], ["/VB"], ["/X"]]


def cases():
    out = []
    k = 0
    for bits in (1, 4, 8):
        for header in (12, 40, 64):
            for width, height in ((1, 1), (5, 3), (17, 2), (100, 100), (101, 101), (640, 400),
                                  (640, 480), (33, 450)):
                data = bitmap(width, height, bits, header, seed=k)
                out.append((f"b{bits}_h{header}_{width}x{height}", data, OPTIONS[k % len(OPTIONS)]))
                k += 1
    base = bitmap(37, 21, 4, 40, seed=99)
    for n, opts in enumerate(OPTIONS):
        out.append((f"opts{n}", base, opts))
    damaged = {
        "not_bm": b"XY" + base[2:],
        "compressed": bitmap(8, 8, 8, 40, compression=1),
        "planes2": bitmap(8, 8, 8, 40, planes=2),
        "bits24": bitmap(8, 8, 24, 40),
        "too_wide": bitmap(641, 2, 1, 40),
        "too_tall": bitmap(2, 481, 1, 40),
        "zero_width": bitmap(0, 5, 4, 40),
        "empty": b"",
        "header_only": base[:14],
    }
    for cut in (1, 13, 20, 40, 60, 100, len(base) - 1):
        damaged[f"cut{cut}"] = base[:cut]
    rng = random.Random(7)
    for n in range(40):
        b = bytearray(base)
        for _ in range(1 + n % 4):
            b[rng.randrange(len(b))] = rng.randrange(256)
        damaged[f"flip{n}"] = bytes(b)
    for name, data in damaged.items():
        out.append((name, data, []))
        out.append((name + "_m", data, ["/M"]))
    return out


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()[:16]


def run(program, args, cwd):
    p = subprocess.run([program] + args, cwd=cwd, capture_output=True)
    files = {n: digest(os.path.join(cwd, n)) for n in sorted(os.listdir(cwd))}
    return (p.returncode, hashlib.sha256(p.stdout).hexdigest()[:16],
            hashlib.sha256(p.stderr).hexdigest()[:16], files)


def preview_inputs(work):
    """Logos and dumps made by the converter, intact and damaged."""
    made = {}
    for name in sorted(os.listdir(work)):
        if name.endswith((".lgo", ".vr0", ".vr1", ".vr2", ".vr3")):
            with open(os.path.join(work, name), "rb") as f:
                made[name] = f.read()
    return made


def outcome(build, name, data, opts):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "in.bmp"), "wb") as f:
            f.write(data)
        results = [("tarnwick", run(os.path.join(build, "tarnwick"), ["in"] + opts, work))]
        made = preview_inputs(work)
        preview = os.path.join(build, "tarnwick-preview")
        for produced in sorted(made):
            if produced.endswith((".vr1", ".vr2", ".vr3")):
                continue
            results.append((produced, run(preview, [produced, "p.bmp"], work)))
            if os.path.exists(os.path.join(work, "p.bmp")):
                os.remove(os.path.join(work, "p.bmp"))
            rng = random.Random(name)
            raw = made[produced]
            for n in range(3):
                b = bytearray(raw[: max(1, len(raw) - rng.randrange(4))])
                b[rng.randrange(len(b))] ^= 1 << rng.randrange(8)
                damagedName = "bad" + produced[2:]
                with open(os.path.join(work, damagedName), "wb") as f:
                    f.write(bytes(b))
                if produced.endswith(".vr0"):
                    for m in "123":
                        with open(os.path.join(work, "bad.vr" + m), "wb") as f:
                            f.write(made["in.vr" + m])
                results.append((f"{damagedName}#{n}", run(preview, [damagedName, "q.bmp"], work)))
                for extra in ["q.bmp", damagedName] + [f"bad.vr{m}" for m in "123"]:
                    if os.path.exists(os.path.join(work, extra)):
                        os.remove(os.path.join(work, extra))
        return results


def main():
    old, new = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    total = differ = 0
    for name, data, opts in cases():
        a = outcome(old, name, data, opts)
        b = outcome(new, name, data, opts)
        total += max(len(a), len(b))
        if a != b:
            differ += 1
            print("DIFFERS:", name, opts)
            for x, y in zip(a, b):
                if x != y:
                    print("  old", x)
                    print("  new", y)
    print(f"{total} runs compared, {differ} cases differ")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
