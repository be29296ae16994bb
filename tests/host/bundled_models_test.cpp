// Every printer definition the driver is built with must load: a broken bundled model would only
// show when someone prints to it.
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

TEST(BundledModels, EveryCompiledInModelLoads) {
  std::string models;
  ASSERT_EQ(pella::test::RunCommand(std::string(PELLA_HOST_PATH) + " models", &models), 0);
  std::istringstream lines(models);
  std::string model;
  int seen = 0;
  while (std::getline(lines, model)) {
    if (model.empty()) continue;
    ++seen;
    SCOPED_TRACE(model);
    std::string output;
    EXPECT_EQ(
        pella::test::RunCommand(std::string(PELLA_HOST_PATH) + " definition " + model, &output), 0)
        << output.substr(0, 400);
  }
  EXPECT_GT(seen, 0) << "no compiled-in models";
}

}  // namespace
