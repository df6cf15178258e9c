#!/usr/bin/env python3
"""Writes a closed, outward-facing OBJ sphere of about TRIANGLES triangles:
a latitude-longitude grid with a pole vertex at each end, gentle bulges and
a fixed-seed radial noise, a large input for hapticsim-prep's OBJ path.

Usage: noisy-sphere.py TRIANGLES OUT.obj [RADIUS]   (radius in metres, 0.08)
"""
import math
import os
import random
import sys


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    triangles = int(sys.argv[1])
    out = sys.argv[2]
    radius = float(sys.argv[3]) if len(sys.argv) == 4 else 0.08
    if triangles < 8 or not radius > 0:
        sys.exit("Error: TRIANGLES must be at least 8 and RADIUS positive.")
    if os.path.exists(out):
        sys.exit("Error: %s exists; choose a new file." % out)
    # 2 * around * (rings - 1) triangles with rings = around / 2.
    around = max(4, int(round(math.sqrt(triangles))))
    rings = max(2, around // 2)
    rng = random.Random(12345)
    lines = []
    for ring in range(1, rings):
        theta = math.pi * ring / rings
        for i in range(around):
            phi = 2 * math.pi * i / around
            r = radius * (1 + 0.05 * math.sin(4 * theta) * math.cos(3 * phi) + 0.002 * rng.uniform(-1, 1))
            lines.append("v %.9g %.9g %.9g\n" % (r * math.sin(theta) * math.cos(phi), r * math.cos(theta),
                                                  -r * math.sin(theta) * math.sin(phi)))
    top = (rings - 1) * around + 1
    lines.append("v 0 %.9g 0\nv 0 %.9g 0\n" % (radius, -radius))
    bottom = top + 1

    def vertex(ring, i):  # 1-based OBJ index of grid vertex (ring 1 .. rings-1)
        return (ring - 1) * around + i % around + 1

    for i in range(around):
        lines.append("f %d %d %d\n" % (top, vertex(1, i), vertex(1, i + 1)))
        lines.append("f %d %d %d\n" % (bottom, vertex(rings - 1, i + 1), vertex(rings - 1, i)))
        for ring in range(1, rings - 1):
            a, b = vertex(ring, i), vertex(ring, i + 1)
            c, d = vertex(ring + 1, i), vertex(ring + 1, i + 1)
            lines.append("f %d %d %d\nf %d %d %d\n" % (a, c, d, a, d, b))
    with open(out, "w") as f:
        f.writelines(lines)
    print("%s: %d vertices, %d triangles" % (out, top + 1, 2 * around * (rings - 1)))


if __name__ == "__main__":
    main()
