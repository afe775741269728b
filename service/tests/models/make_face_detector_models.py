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
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

SIDE = 1920


def prior_count(w, h):
    return sum(2 * (h // s) * (w // s) for s in (8, 16, 32))


def model(path, outputs):
    """outputs: list of (name, values, weights), arrays of shape (1, N, K). Each output is
    values + weights x the first N x K input values, since OpenCV imports neither
    broadcasting nor bare constants."""
    nodes = [helper.make_node("Flatten", ["input0"], ["flat"], axis=1)]
    inits = [numpy_helper.from_array(np.array([0], np.int64), "start"),
             numpy_helper.from_array(np.array([1], np.int64), "axis")]
    graph_outputs = []
    for name, values, weights in outputs:
        values = values.astype(np.float32)
        inits += [numpy_helper.from_array(np.array([values.size], np.int64), name + "_end"),
                  numpy_helper.from_array(np.array(values.shape, np.int64), name + "_shape"),
                  numpy_helper.from_array(weights.astype(np.float32), name + "_weights"),
                  numpy_helper.from_array(values, name + "_values")]
        nodes += [helper.make_node("Slice", ["flat", "start", name + "_end", "axis"], [name + "_slice"]),
                  helper.make_node("Reshape", [name + "_slice", name + "_shape"], [name + "_input"]),
                  helper.make_node("Mul", [name + "_input", name + "_weights"], [name + "_weighted"]),
                  helper.make_node("Add", [name + "_weighted", name + "_values"], [name])]
        graph_outputs.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, list(values.shape)))
    graph = helper.make_graph(nodes, "face_detector_stand_in",
                              [helper.make_tensor_value_info("input0", TensorProto.FLOAT, [1, 3, SIDE, SIDE])],
                              graph_outputs, inits)
    onnx.save(helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)]), path)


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
