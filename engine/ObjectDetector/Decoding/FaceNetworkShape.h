#pragma once

// What a face network's file is: the engine's and the service's detectors read both kinds.
enum class FaceNetworkLayout { kBlazeFace, kPriorBox };
enum class TensorOrder { kNCHW, kNHWC };
