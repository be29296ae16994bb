// Whole runs of `pellahost print` as a user starts them: a process that opens the spooler store,
// makes the job's printer, loads the driver, draws the first page of the bundled sample job (text
// in an engine font, lines, boxes, an ellipse) and writes the ZPL file, once with that page alone
// and once with it eleven times, so that (time of 11 pages - time of 1 page) / 10 is what each
// further page costs and the rest is start-up. Real (wall) time per run; the model is the first
// ZPL model. $PELLA_BENCH_BASELINE_HOST adds the same runs of another pellahost (a build of an
// earlier version) beside this build's, named "baseline"; with
// --benchmark_enable_random_interleaving=true their repetitions alternate, so that both see the
// same load.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "bench/bench_host.h"

namespace {

using pella::bench::RunHost;
using pella::bench::WorkFolder;

// The sample job with its first page `pages` times; returns the job file's path.
std::string WriteJob(const std::string& folder, int pages) {
  std::ifstream sample(PELLA_SAMPLE_JOB);
  nlohmann::json job = nlohmann::json::parse(sample);
  nlohmann::json page = job["pages"][0];
  job["pages"] = nlohmann::json::array();
  for (int i = 0; i < pages; ++i) job["pages"].push_back(page);
  job["settings"]["Quantity"] = 1;
  std::string path = folder + "/job-" + std::to_string(pages) + ".json";
  std::ofstream(path) << job.dump();
  return path;
}

// Prints the job of `pages` pages with `host` once per iteration.
void HostPrint(benchmark::State& state, const std::string& host, int pages) {
  WorkFolder work;
  const std::vector<std::string> command = {
      host,     "--root", work.path + "/root",   "print", WriteJob(work.path, pages), "--model",
      "PLZ203", "--out",  work.path + "/out.prn"};
  // The store exists from the first run on, as on a machine that has printed before.
  if (!RunHost(command)) {
    state.SkipWithError("pellahost print failed");
    return;
  }
  for (auto _ : state) {
    std::filesystem::remove(work.path + "/out.prn");
    if (!RunHost(command)) {
      state.SkipWithError("pellahost print failed");
      return;
    }
  }
  state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(work.path + "/out.prn"));
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::pair<std::string, std::string>> hosts = {{"this_build", PELLA_HOST_PATH}};
  if (const char* baseline = std::getenv("PELLA_BENCH_BASELINE_HOST"); baseline && *baseline)
    hosts.push_back({"baseline", baseline});
  for (const auto& [name, host] : hosts)
    for (int pages : {1, 11})
      benchmark::RegisterBenchmark(
          ("BM_HostPrint/" + name + "/pages:" + std::to_string(pages)).c_str(),
          [host = host, pages](benchmark::State& state) { HostPrint(state, host, pages); })
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
