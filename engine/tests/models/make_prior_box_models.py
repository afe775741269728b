"""Writes small ONNX stand-ins for a prior-box face network: constant outputs that depend on
the input only through a zero product, so that the loader, the output picking and the
letterbox mapping can be checked without a trained model.

    make_prior_box_models.py <output folder>
"""
import math
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


def prior_count(w, h):
    return sum(2 * (h // s) * (w // s) for s in (8, 16, 32))


def model(path, w, h, outputs):
    """outputs: list of (name, array of shape (1, N, K)). Each output is its constant plus zero
    times as many input values, since OpenCV imports neither broadcasting nor bare constants."""
    nodes = [helper.make_node("Flatten", ["input"], ["flat"], axis=1)]
    inits = [numpy_helper.from_array(np.array([0], np.int64), "start"),
             numpy_helper.from_array(np.array([1], np.int64), "axis")]
    graph_outputs = []
    for name, values in outputs:
        values = values.astype(np.float32)
        inits += [numpy_helper.from_array(np.array([values.size], np.int64), name + "_end"),
                  numpy_helper.from_array(np.array(values.shape, np.int64), name + "_shape"),
                  numpy_helper.from_array(np.zeros(values.shape, np.float32), name + "_zero"),
                  numpy_helper.from_array(values, name + "_values")]
        nodes += [helper.make_node("Slice", ["flat", "start", name + "_end", "axis"], [name + "_slice"]),
                  helper.make_node("Reshape", [name + "_slice", name + "_shape"], [name + "_input"]),
                  helper.make_node("Mul", [name + "_input", name + "_zero"], [name + "_nothing"]),
                  helper.make_node("Add", [name + "_nothing", name + "_values"], [name])]
        graph_outputs.append(helper.make_tensor_value_info(name, TensorProto.FLOAT, list(values.shape)))
    graph = helper.make_graph(nodes, "prior_box_stand_in",
                              [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, h, w])],
                              graph_outputs, inits)
    onnx.save(helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)]), path)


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
