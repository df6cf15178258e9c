#!/usr/bin/python3
"""Plots a recording of 30-float frames (a float matrix file: int32 rows,
int32 columns, then the floats column after column) into a PNG: device
force and torque, points in contact, BD-Tree nodes evaluated and the
rendered level, against time. Given the reduced coordinates of the same run
(hapticsim-replay --q-out) and the deformable mesh's modes (the scene's
deformable.U), also the largest displacement of the mesh at every tick."""

import argparse
import os
import re
import struct
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

# The frame's fields, as the servo writes them: parsed from their one
# definition, X(name, first float, count, "unit") per line.
FRAME_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "servo", "recordingFrame.h")


def read_fields(path=FRAME_HEADER):
    with open(path, encoding="utf-8") as f:
        found = re.findall(r'X\((\w+), (\d+), (\d+), "([^"]*)"\)', f.read())
    if not found:
        sys.exit(f"{path}: no recording frame fields found")
    return {name: (int(first), int(count), unit) for name, first, count, unit in found}


FIELDS = read_fields()
FRAME_FLOATS = max(first + count for first, count, _ in FIELDS.values())


def read_matrix(path):
    """Rows, columns and the values column after column."""
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 8:
        sys.exit(f"{path}: too short for a matrix file")
    rows, columns = struct.unpack_from("<ii", data, 0)
    if rows < 0 or columns < 1 or len(data) != 8 + 4 * rows * columns:
        sys.exit(f"{path}: the file size does not match its {rows} x {columns} header")
    return rows, columns, struct.unpack_from(f"<{rows * columns}f", data, 8)


def read_frames(path):
    rows, columns, values = read_matrix(path)
    if rows != FRAME_FLOATS:
        sys.exit(f"{path}: {rows} rows and {columns} columns; a recording has {FRAME_FLOATS} rows")
    return [values[c * rows:(c + 1) * rows] for c in range(columns)]


def surface_displacement_mm(q_path, modes_path):
    """The largest |U q| over the mesh's vertices at every tick, in mm
    (prepared scenes are in metres)."""
    import numpy as np

    r, ticks, q = read_matrix(q_path)
    rows, r_modes, u = read_matrix(modes_path)
    if r_modes != r or rows % 3 != 0:
        sys.exit(f"{modes_path}: {rows} x {r_modes}; the coordinates have {r} modes")
    U = np.array(u, dtype=np.float64).reshape(r, rows).T
    Q = np.array(q, dtype=np.float64).reshape(ticks, r).T
    displacement = (U @ Q).reshape(rows // 3, 3, ticks)
    return 1e3 * np.sqrt((displacement ** 2).sum(axis=1)).max(axis=0)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("recording", help="matrix file of 30-float frames (hapticsim-replay --out)")
    parser.add_argument("png", help="picture to write")
    parser.add_argument("--rate", type=float, default=1000.0, help="servo rate of the recording in Hz")
    parser.add_argument("--q", help="reduced coordinates of the run (hapticsim-replay --q-out)")
    parser.add_argument("--modes", help="the deformable mesh's modes (the scene's deformable.U), with --q")
    args = parser.parse_args()
    if not args.rate > 0:
        sys.exit("the rate must be positive")
    if (args.q is None) != (args.modes is None):
        sys.exit("--q and --modes go together")

    frames = read_frames(args.recording)
    t = [i / args.rate for i in range(len(frames))]

    def column(field, component=0):
        return [f[FIELDS[field][0] + component] for f in frames]

    def unit(field):
        return FIELDS[field][2]

    panels = 5 if args.q is None else 6
    fig, axes = plt.subplots(panels, 1, figsize=(9, 2.2 * panels), sharex=True)
    for k, name in enumerate("xyz"):
        axes[0].plot(t, column("force", k), label=f"F{name}")
    axes[0].set_ylabel(f"force [{unit('force')}]")
    for k, name in enumerate("xyz"):
        axes[1].plot(t, column("torque", k), label=f"T{name}")
    axes[1].set_ylabel(f"torque [{unit('torque')}]")
    axes[2].plot(t, column("pointsInContact"), color="tab:red")
    axes[2].set_ylabel("points in contact")
    axes[3].plot(t, column("childNodesEvaluated"), label="child nodes evaluated")
    axes[3].plot(t, column("nodesExpanded"), label="nodes expanded")
    axes[3].set_ylabel("BD-Tree nodes")
    axes[4].plot(t, column("renderedLevel"), color="tab:green")
    axes[4].set_ylabel("rendered level + 1")
    if args.q is not None:
        displacement = surface_displacement_mm(args.q, args.modes)
        axes[5].plot([i / args.rate for i in range(len(displacement))], displacement, color="tab:purple")
        axes[5].set_ylabel("largest surface\ndisplacement [mm]")
    axes[-1].set_xlabel("time [s]")
    for ax in axes[:2]:
        ax.legend(loc="upper right", fontsize="small")
    axes[3].legend(loc="upper right", fontsize="small")
    for ax in axes:
        ax.grid(True, alpha=0.3)
    fig.suptitle(os.path.basename(args.recording))
    fig.tight_layout()
    fig.savefig(args.png, dpi=60)


if __name__ == "__main__":
    main()
