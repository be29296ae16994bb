// Expansions per second of a typical text-element template: position, rotation, size, a
// conditional and the element data, as the driver expands it once for every text element of
// a label. One expansion should take a few microseconds. The template fixture model is read
// from its INI text.
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/job_values.h"
#include "driver/templates/template_interpreter.h"
#include "tests/driver/support/device_state_fixture.h"
#include "win/standin.h"

namespace {

using pella::driver::DeviceState;

DeviceState* FixtureState() {
  std::string path = pella::platform::ToWindowsPath(PELLA_TEMPLATE_FIXTURE);
  return pella::test::MakeTestDeviceState(
      pella::LoadPrinterDefinitionFromText(nullptr, path.c_str(), nullptr, 1));
}

// The element parameters of one text element.
void SetTextElement(DeviceState* state, const std::string& data) {
  pella::driver::ResetElementParameters(state);
  pella::driver::SetJobValue(state, pella::kParamx, 120);
  pella::driver::SetJobValue(state, pella::kParamy, 340);
  pella::driver::SetJobValue(state, pella::kParamRot, 1);
  pella::driver::SetJobValue(state, pella::kParamheight, 30);
  pella::driver::SetJobValue(state, pella::kParamwidth, 20);
  pella::driver::SetJobValue(state, pella::kParamFlag, 0);
  state->element_data = data.data();
  state->element_data_length = static_cast<std::int32_t>(data.size());
}

void ExpandTemplate(benchmark::State& bench, int command) {
  pella::test::TestDeviceState state(FixtureState());
  if (!state) {
    bench.SkipWithError("the template fixture model did not load");
    return;
  }
  const std::string data = "Shipping label 0001234567";
  SetTextElement(state.get(), data);
  const char* text = pella::GetTemplateText(state->definition, command);
  std::vector<unsigned char> output(8096);
  for (auto _ : bench) {
    std::int32_t error = 0;
    std::int32_t length =
        pella::tmpl::ExpandCommandTemplate(state.get(), command, text, output.data(),
                                           static_cast<std::int32_t>(output.size()), &error);
    benchmark::DoNotOptimize(length);
    if (error != 0) {
      bench.SkipWithError("the template did not expand");
      break;
    }
  }
  bench.SetItemsProcessed(bench.iterations());
}

void BM_TextElement(benchmark::State& bench) {
  ExpandTemplate(bench, pella::kTemplateText);
}
void BM_PageStart(benchmark::State& bench) {
  ExpandTemplate(bench, pella::kTemplateStartPage);
}
void BM_PageEndWithCut(benchmark::State& bench) {
  ExpandTemplate(bench, pella::kTemplateEndPage);
}

BENCHMARK(BM_TextElement);
BENCHMARK(BM_PageStart);
BENCHMARK(BM_PageEndWithCut);

}  // namespace

BENCHMARK_MAIN();
