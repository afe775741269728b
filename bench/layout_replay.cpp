// Replays a recording of layout_record into a fresh layout engine on a manual clock and writes
// every answer and every published list, field by field; two runs of one recording compare with
// cmp. Icons recorded below the service's resource folder are read from --resources (default:
// the icons of this build).
//   layout_replay RECORDING OUTPUT [--resources DIR]
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "LayoutReplay/LayoutReplay.h"

int main(int argc, char** argv) {
  std::string resources = CORVALLE_SERVICE_ICON_DIR;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--resources" && i + 1 < argc) resources = argv[++i];
    else files.push_back(arg);
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "usage: layout_replay RECORDING OUTPUT [--resources DIR]\n");
    return 2;
  }
  std::ifstream in(files[0]);
  if (!in) {
    std::fprintf(stderr, "layout_replay: cannot read %s\n", files[0].c_str());
    return 1;
  }
  std::vector<LayoutCall> calls;
  std::string error;
  if (!ReadLayoutCalls(in, calls, error)) {
    std::fprintf(stderr, "layout_replay: %s: %s\n", files[0].c_str(), error.c_str());
    return 1;
  }
  std::ofstream out(files[1]);
  if (!out) {
    std::fprintf(stderr, "layout_replay: cannot write %s\n", files[1].c_str());
    return 1;
  }
  const LayoutReplay replay(resources);
  if (!replay.Run(calls, out, error)) {
    std::fprintf(stderr, "layout_replay: %s: %s\n", files[0].c_str(), error.c_str());
    return 1;
  }
  out.flush();
  std::printf("layout_replay: %d calls, %d frames -> %s\n", replay.totals().calls, replay.totals().frames,
              files[1].c_str());
  return out ? 0 : 1;
}
