#!/usr/bin/env python3
"""What a numpy or pandas user would write to check that a file of integers rises.

    python_peer.py loadtxt|fromfile|pandas line|blank PATH

Prints Yes or No. The values are read as 64-bit integers, so that the difference of two 32-bit
ones cannot overflow.
"""

import sys

import numpy as np


def load(reader, layout, path):
    if reader == "loadtxt":
        return np.loadtxt(path, dtype=np.int64, ndmin=1)
    if reader == "fromfile":
        # sep=" " matches any run of whitespace, newlines included.
        return np.fromfile(path, dtype=np.int64, sep=" ")
    import pandas as pd

    # The C engine takes one character as the end of a row, which reads the blank layout as a
    # column of one value a row.
    terminator = " " if layout == "blank" else None
    frame = pd.read_csv(path, header=None, names=["v"], dtype=np.int64, engine="c",
                        lineterminator=terminator)
    return frame["v"].to_numpy()


def main():
    reader, layout, path = sys.argv[1:]
    values = load(reader, layout, path)
    print("Yes" if bool(np.all(np.diff(values) > 0)) else "No")


if __name__ == "__main__":
    main()
