#include "tests/support/fixture_build_defines.h"

#include <map>
#include <string>
#include <vector>

#include "common/definitions/definition_lookup.h"

namespace {

// The graphics driver's build values, in its row order.
std::vector<std::pair<std::uint32_t, std::string>>& Values() {
  static std::vector<std::pair<std::uint32_t, std::string>> values = {
      {100, "BRALIMOX"}, {101, "-1"}, {102, "1"},   {103, ""},        {104, ""},
      {109, ""},         {107, "340"}, {108, "QUINTARRO"}, {110, "vok"}, {111, "0"},
      {112, ""},         {113, "1"},   {114, ""},    {115, "2280"}};
  return values;
}

std::vector<pella::BuildDefine>& Rows() {
  static std::vector<pella::BuildDefine> rows;
  return rows;
}

void Rebuild() {
  Rows().clear();
  for (const auto& [id, text] : Values()) Rows().push_back({id, text.c_str()});
  Rows().push_back({0, nullptr});
}

}  // namespace

namespace pella {

const BuildDefine* LocalBuildDefines() {
  if (Rows().empty()) Rebuild();
  return Rows().data();
}

}  // namespace pella

namespace pella::test {

ScopedBuildDefine::ScopedBuildDefine(std::uint32_t id, const char* text) : id_(id), existed_(false) {
  for (auto& [row_id, value] : Values()) {
    if (row_id == id) {
      previous_ = value;
      existed_ = true;
      value = text;
    }
  }
  if (!existed_) Values().push_back({id, text});
  Rebuild();
}

ScopedBuildDefine::~ScopedBuildDefine() {
  auto& values = Values();
  for (auto it = values.begin(); it != values.end(); ++it) {
    if (it->first != id_) continue;
    if (existed_) it->second = previous_;
    else values.erase(it);
    break;
  }
  Rebuild();
}

}  // namespace pella::test
