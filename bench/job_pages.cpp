// Pages per second through the driver's page sequencing on the compiled-in ZPL model at 203 dpi
// (a 4 x 6 inch label): DrvStartPage clears the page bitmap, a few elements are queued as the
// element code queues them, and DrvSendPage runs the page machine (page start, raster bands,
// queued elements by class, page end) and writes the page to the spooler (a file that discards
// it). Arguments: the number of queued elements per page.
#include <iterator>

#include <benchmark/benchmark.h>

#include "bench/bench_printer.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_values.h"
#include "driver/ddi/ddi_hooks.h"
#include "driver/ddi/driver_entry.h"
#include "driver/ddi/page_sequencing.h"
#include "win/gdi_standin.h"

namespace {

using namespace pella;

// Element commands of the kinds a label has, with the classes they are queued under.
struct QueuedElement {
  std::uint32_t flags;
  const char* text;
};
constexpr QueuedElement kElements[] = {
    {driver::kClassText, "^FO{x},{y}^A0N,30,30^FH\\^FDShipping label^FS\n"},
    {driver::kClassBox, "^FO{x},{y}^GB400,200,3^FS\n"},
    {driver::kClassLine, "^FO{x},{y}^GB700,0,4^FS\n"},
    {driver::kClassBarcode, "^FO{x},{y}^BY2^BCN,100,Y,N,N^FD123456789012^FS\n"},
    {driver::kClassInverse, "^FO{x},{y}^GB200,60,60,B^FS\n"},
};

void BM_Pages(benchmark::State& state) {
  bench::BenchDevice enabled(bench::BenchPrinter());
  SURFOBJ* surface = enabled.surface();
  if (!surface) {
    state.SkipWithError("the driver could not be enabled");
    return;
  }
  driver::DeviceState* device = enabled.state();
  char16_t document[] = u"Benchmark";
  driver::DrvStartDoc(surface, document, 1);
  auto elements = static_cast<int>(state.range(0));
  for (auto _ : state) {
    driver::DrvStartPage(surface);
    for (int i = 0; i < elements; ++i) {
      const QueuedElement& element = kElements[i % std::size(kElements)];
      driver::EnsureDocumentStarted(device);
      driver::ResetElementParameters(device);
      driver::SetJobValue(device, kParamx, 20 + 10 * i);
      driver::SetJobValue(device, kParamy, 40 * i);
      driver::QueueCommand(device, kTemplateRect, element.flags, element.text);
    }
    if (!driver::DrvSendPage(surface)) {
      state.SkipWithError("the page could not be sent");
      break;
    }
  }
  driver::DrvEndDoc(surface, 0);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Pages)->Arg(0)->Arg(5)->Arg(20);

}  // namespace

BENCHMARK_MAIN();
