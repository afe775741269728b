"""ONNX stand-ins for a prior-box face network: outputs of known values, so that loading,
output picking, decoding and the letterbox can be checked without a trained model."""
import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper


def prior_count(w, h):
    """Two priors per cell of the steps 8, 16 and 32."""
    return sum(2 * (h // s) * (w // s) for s in (8, 16, 32))


def write_model(path, graph_name, input_name, w, h, outputs):
    """outputs: list of (name, values, weights), arrays of shape (1, N, K). Each output is
    values + weights x the first N x K input values, since OpenCV imports neither
    broadcasting nor bare constants; zero weights make a constant output."""
    nodes = [helper.make_node("Flatten", [input_name], ["flat"], axis=1)]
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
    graph = helper.make_graph(nodes, graph_name,
                              [helper.make_tensor_value_info(input_name, TensorProto.FLOAT, [1, 3, h, w])],
                              graph_outputs, inits)
    onnx.save(helper.make_model(graph, opset_imports=[helper.make_opsetid("", 11)]), path)
