// Compiled definition lookups over a full-size definition (41 sections, about 1,100 keys), the
// way loading a printer definition reads them. The "allocations" counter must stay 0.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "common/definitions/definition_lookup.h"
#include "tools/defcompile/definition_compiler.h"

namespace {

std::atomic<long> g_allocations{0};

constexpr int kSections = 41;
constexpr int kKeysPerSection = 27;

// A definition of the real size, laid out by the definition compiler.
struct FullDefinition {
  pella::defcompile::Layout layout;
  std::vector<pella::SectionIndex> sections;
  pella::CompiledDefinition entry{};
  pella::CompiledDefinition override_entry{};
  const pella::CompiledDefinition* table[2] = {};
  std::vector<std::pair<std::string, std::string>> probes;  // section, key

  FullDefinition() {
    pella::defcompile::Model model;
    model.name = "FULL";
    for (int s = 0; s < kSections; ++s) {
      pella::defcompile::Section section;
      section.name = "Section" + std::to_string(s * 7919 % 1000);
      for (int k = 0; k < kKeysPerSection; ++k) {
        std::string key = "Key" + std::to_string(k * 104729 % 10007);
        section.keys.push_back({key, "value of " + key + " in " + section.name, {}});
        if (k % 5 == 0) probes.emplace_back(section.name, key);
      }
      model.sections.push_back(section);
    }
    layout = pella::defcompile::LayOut(model);
    for (std::size_t i = 0; i < layout.section_records.size(); i += 3)
      sections.push_back({layout.section_records[i], layout.section_records[i + 1],
                          layout.section_records[i + 2]});
    entry = {"FULL", reinterpret_cast<const unsigned char*>(layout.pool.data()), sections.data(),
             static_cast<std::int32_t>(sections.size()), layout.key_offsets.data()};
    table[0] = &entry;
    table[1] = &override_entry;
  }
};

FullDefinition& Full() {
  static FullDefinition full;
  return full;
}

void CompiledLookups(benchmark::State& state) {
  auto& full = Full();
  char buffer[256];
  std::size_t i = 0;
  long before = g_allocations.load();
  for (auto _ : state) {
    const auto& probe = full.probes[i++ % full.probes.size()];
    benchmark::DoNotOptimize(pella::GetDefinitionString(probe.first.c_str(), probe.second.c_str(),
                                                        buffer, sizeof buffer, 1));
  }
  state.counters["allocations"] = static_cast<double>(g_allocations.load() - before);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(CompiledLookups);

void CompiledMisses(benchmark::State& state) {
  auto& full = Full();
  char buffer[64];
  for (auto _ : state)
    benchmark::DoNotOptimize(pella::GetDefinitionString(full.probes[0].first.c_str(), "NoSuchKey",
                                                        buffer, sizeof buffer, 1));
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(CompiledMisses);

}  // namespace

namespace pella {
void LocalDefinitionTable(const CompiledDefinition* const** table, int* count) {
  *table = Full().table;
  *count = 2;
}
const BuildDefine* LocalBuildDefines() {
  static const BuildDefine rows[] = {{0, nullptr}};
  return rows;
}
}  // namespace pella

// The replacement operators pair malloc with free; GCC cannot see that new and delete here are
// the same pair and warns of a mismatch when it inlines them.
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

BENCHMARK_MAIN();
