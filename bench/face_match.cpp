// Matching one 128-value feature vector against the stored faces (goal: under 1 ms for 1,000).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <random>

#include "FaceRecognizer/FaceRecognitionDatabase.h"

namespace {

// Dividing by the root of the sum of squares gives the vector length one, as (3, 4) would become
// (0.6, 0.8). The sum is a double to keep rounding small.
std::vector<float> RandomUnit(std::mt19937& rng) {
  std::normal_distribution<float> normal;
  std::vector<float> v(kFaceFeatureCount);
  double sum = 0;
  for (float& x : v) {
    x = normal(rng);
    sum += static_cast<double>(x) * x;
  }
  for (float& x : v) x = static_cast<float>(x / std::sqrt(sum));
  return v;
}

void BM_SimilarFaceList(benchmark::State& state) {
  std::string folder = (std::filesystem::temp_directory_path() / "corvalle-face-bench-XXXXXX").string();
  // mkdtemp overwrites the X placeholders in the string itself, so folder names the created
  // directory from here on.
  if (!mkdtemp(folder.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  {
    // The inner block ends before remove_all, so the store is destroyed while its folder still
    // exists.
    FaceRecognitionDatabase store(folder + "/");
    std::mt19937 rng(7);
    const int faces = static_cast<int>(state.range(0));
    const cv::Mat crop(8, 8, CV_8UC3, cv::Scalar::all(80));
    store._execute("PRAGMA synchronous = OFF");  // set-up speed only
    // Ten faces go to each person, so 1000 faces make 100 persons. An argument that is not a
    // multiple of ten, such as 1005, would store only 1000 and stop at the count check.
    for (int p = 0; p < faces / 10; ++p) {
      const int person = store.insert_person("P" + std::to_string(p), "", "").id;
      for (int f = 0; f < 10; ++f) {
        FaceRecognitionDatabase::SimilarFaces none;
        store.insert_face(crop, RandomUnit(rng), none, person, f == 0);
      }
    }
    std::vector<FaceRecord> stored;
    store.query_all_face(stored);
    if (static_cast<int>(stored.size()) != faces) {
      state.SkipWithError("faces were not stored");
      return;
    }
    const std::vector<float> query = RandomUnit(rng);
    for (auto _ : state) benchmark::DoNotOptimize(store.get_similar_face_list(query));
    state.counters["faces"] = faces;
  }
  std::filesystem::remove_all(folder);
}

BENCHMARK(BM_SimilarFaceList)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
