#!/usr/bin/python3
"""Writes a trajectory for benchmarks of sustained deep contact: the demo
trajectory up to its frame with the most points in contact (found in a
recording of it), then that pose pressed a little deeper along the force it
felt, held for the given number of ticks."""

import argparse
import struct
import sys


def read_matrix(path):
    with open(path, "rb") as f:
        data = f.read()
    rows, columns = struct.unpack_from("<ii", data, 0)
    if rows < 1 or columns < 1 or len(data) != 8 + 4 * rows * columns:
        sys.exit(f"{path}: not a float matrix file")
    values = struct.unpack_from(f"<{rows * columns}f", data, 8)
    return rows, [list(values[c * rows:(c + 1) * rows]) for c in range(columns)]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("trajectory", help="the demo trajectory (16 or 30 rows)")
    parser.add_argument("recording", help="hapticsim-replay --out recording of it")
    parser.add_argument("out", help="trajectory to write (16 rows)")
    parser.add_argument("--hold", type=int, default=5000, help="ticks at the deep pose")
    parser.add_argument("--deeper", type=float, default=3.0, help="mm pressed beyond the deepest frame")
    args = parser.parse_args()

    rows, frames = read_matrix(args.trajectory)
    rec_rows, recorded = read_matrix(args.recording)
    if rec_rows != 30:
        sys.exit(f"{args.recording}: a recording has 30 rows")
    deepest = max(range(len(recorded)), key=lambda k: recorded[k][24])
    force = recorded[deepest][16:19]
    norm = sum(f * f for f in force) ** 0.5
    pose = list(frames[min(deepest, len(frames) - 1)][:16])
    if norm > 0:
        for a in range(3):
            pose[12 + a] -= args.deeper * force[a] / norm
    out = [f[:16] for f in frames[:deepest]] + [pose] * args.hold
    with open(args.out, "wb") as f:
        f.write(struct.pack("<ii", 16, len(out)))
        for frame in out:
            f.write(struct.pack("<16f", *frame))
    print(f"deepest frame {deepest} with {int(recorded[deepest][24])} points in contact; {len(out)} frames")


if __name__ == "__main__":
    main()
