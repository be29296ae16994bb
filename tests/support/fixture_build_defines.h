// The build values the tests run with: the graphics driver's table, which a test may change for
// its own duration with ScopedBuildDefine.
#pragma once

#include <cstdint>
#include <string>

namespace pella::test {

class ScopedBuildDefine {
 public:
  ScopedBuildDefine(std::uint32_t id, const char* text);
  ~ScopedBuildDefine();
  ScopedBuildDefine(const ScopedBuildDefine&) = delete;
  ScopedBuildDefine& operator=(const ScopedBuildDefine&) = delete;

 private:
  std::uint32_t id_;
  std::string previous_;
  bool existed_;
};

}  // namespace pella::test
