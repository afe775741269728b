"""Writes small ONNX stand-ins for the service's prior-box face model (1920 x 1920 input, one
entry per prior of the steps 8, 16, 32): outputs with known values, so that the model request,
the output picking, the softmax and the letterbox can be checked without a trained model.

    make_face_detector_models.py <output folder>

face_detector_1920.onnx
    "1598" offsets (1, N, 4), "1799" raw scores (1, N, 2), "1796" landmarks (1, N, 10).
    Every prior scores (0, -10). One prior (level 1, row 59, column 59, size 128) decodes to the
    input box (860, 860)-(1060, 1060); its face score is -10 + 0.1 x the first input value at
    flat index 2 x prior + 1 (channel 0, row 134, column 1679), so a bright frame shows a face
    there and a dark one none.
face_detector_wrong_count.onnx
    the same kind of outputs for 100 priors only.
"""
import math
import os
import sys

import numpy as np

sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "tests", "support"))
from onnx_stand_in import prior_count, write_model  # noqa: E402

SIDE = 1920


def model(path, outputs):
    """outputs: list of (name, values, weights), arrays of shape (1, N, K)."""
    write_model(path, "face_detector_stand_in", "input0", SIDE, SIDE, outputs)


def main():
    out = sys.argv[1]
    n = prior_count(SIDE, SIDE)
    scores = np.zeros((1, n, 2))
    scores[0, :, 1] = -10.0
    score_weights = np.zeros((1, n, 2))
    offsets = np.zeros((1, n, 4))
    # Level 1 (step 16) starts after the 2 x 240 x 240 priors of level 0.
    face = 2 * 240 * 240 + (59 * 120 + 59) * 2 + 1
    # Prior centre 952, size 128: a centre offset of 8 px and a width of 200 px.
    offsets[0, face] = (0.625, 0.625, math.log(200 / 128) / 0.2, math.log(200 / 128) / 0.2)
    score_weights[0, face, 1] = 0.1
    landmarks = np.full((1, n, 10), 0.5)
    model(f"{out}/face_detector_1920.onnx",
          [("1598", offsets, np.zeros_like(offsets)), ("1796", landmarks, np.zeros_like(landmarks)),
           ("1799", scores, score_weights)])
    model(f"{out}/face_detector_wrong_count.onnx",
          [("1598", offsets[:, :100], np.zeros((1, 100, 4))), ("1799", scores[:, :100], np.zeros((1, 100, 2)))])


if __name__ == "__main__":
    main()
