// Whole runs of `pellahost settings import` as a user starts them, on driver settings files of
// 100 and 1,000 stock sections (1,000 is the most a file may carry) with as many barcode fonts as
// a tenth of them: the file is read once and the printer's data written in one transaction, so
// the time grows with the file's length and no faster. A run of the 1,000-section file that takes
// longer than the bound (a time the file's length cannot explain: reading each key anew made it
// minutes) is reported as an error. Real (wall) time per run.
#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_host.h"

namespace {

using pella::bench::RunHost;
using pella::bench::WorkFolder;

// The longest a 1,000-section import may take, start-up included.
constexpr double kBoundSeconds = 10.0;

// A settings file of `stocks` stock sections and stocks / 10 barcode fonts; returns its path.
std::string WriteSettings(const std::string& folder, int stocks) {
  std::string text = "[FileInfo]\r\nType=Driver Configuration File\r\n";
  const int fonts = stocks / 10;
  text += "[Barcodes]\r\nBarcodeNum=" + std::to_string(fonts) + "\r\n";
  for (int n = 0; n < fonts; ++n)
    text += "[BARFONT" + std::to_string(n) + "]\r\nName=Bars " + std::to_string(n) +
            "\r\nUseHeight=1\r\nJoinMode=0\r\nStripTrailingSpaces=0\r\nKind=0\r\nID=" +
            std::to_string(n % 20) + "\r\n";
  text += "[Stocks]\r\nStockNum=" + std::to_string(stocks) + "\r\n";
  for (int n = 0; n < stocks; ++n) {
    text += "[PAPER" + std::to_string(n) + "]\r\nName=Stock " + std::to_string(n) + "\r\n";
    for (const char* key : {"ID", "Kind", "Darkness", "Speed", "Sensor", "Unit", "Gap", "Mark",
                            "MarginLeft", "MarginTop", "MarginRight", "MarginBottom", "PrintWidth",
                            "PrintHeight", "Flags", "PaperType", "GapOffset", "RegOffset", "Size"})
      text += std::string(key) + "=0\r\n";
    text += "Width=" + std::to_string(200 + n % 500) + "\r\nHeight=" + std::to_string(300 + n % 700) +
            "\r\n";
  }
  text += "[Parameters]\r\nDarkness=10\r\n";
  const std::string path = folder + "/stocks-" + std::to_string(stocks) + ".drs";
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

void SettingsImport(benchmark::State& state, int stocks) {
  WorkFolder work;
  const std::string host = PELLA_HOST_PATH;
  const std::string root = work.path + "/root";
  if (!RunHost({host, "--root", root, "printer", "add", "Bench", "--model", "PLZ203"})) {
    state.SkipWithError("pellahost printer add failed");
    return;
  }
  const std::vector<std::string> command = {host,       "--root", root, "settings", "import",
                                            "--printer", "Bench", WriteSettings(work.path, stocks)};
  double slowest = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!RunHost(command)) {
      state.SkipWithError("pellahost settings import failed");
      return;
    }
    slowest = std::max(
        slowest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  state.counters["sections"] = stocks;
  if (stocks >= 1000 && slowest > kBoundSeconds)
    state.SkipWithError("a 1,000-section import took longer than the bound");
}

}  // namespace

int main(int argc, char** argv) {
  for (int stocks : {100, 1000})
    benchmark::RegisterBenchmark(("BM_SettingsImport/stocks:" + std::to_string(stocks)).c_str(),
                                 [stocks](benchmark::State& state) { SettingsImport(state, stocks); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
