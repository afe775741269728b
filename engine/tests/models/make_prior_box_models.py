"""Writes small ONNX stand-ins for a prior-box face network: constant outputs that depend on
the input only through a zero product, so that the loader, the output picking and the
letterbox mapping can be checked without a trained model.

    make_prior_box_models.py <output folder>
"""
import math
import os
import sys

import numpy as np

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support"))
from onnx_stand_in import prior_count, write_model  # noqa: E402


def model(path, w, h, outputs):
    """outputs: list of (name, array of shape (1, N, K)): constant outputs."""
    write_model(path, "prior_box_stand_in", "input", w, h,
                [(name, values, np.zeros(values.shape)) for name, values in outputs])


def main():
    out = sys.argv[1]
    w = h = 640
    n = prior_count(w, h)
    scores = np.zeros((1, n, 2)); scores[0, :, 0] = 1.0
    deltas = np.zeros((1, n, 4))
    # The size-32 prior of row 12, column 18 on the first level (centre 148, 100) becomes the
    # box (100, 50)-(200, 150) of the input.
    face = (12 * 80 + 18) * 2 + 1
    scores[0, face] = (0.1, 0.9)
    deltas[0, face] = (0.625, 0.0, math.log(3.125) / 0.2, math.log(3.125) / 0.2)
    landmarks = np.full((1, n, 10), 0.95)
    # Names that sort as boxes, landmarks, scores: a pick by name order would read landmarks.
    model(f"{out}/prior_box_640.onnx", w, h,
          [("boxes", deltas), ("landmarks", landmarks), ("scores", scores)])
    model(f"{out}/prior_box_wrong_count.onnx", w, h,
          [("boxes", deltas[:, :100]), ("scores", scores[:, :100])])


if __name__ == "__main__":
    main()
