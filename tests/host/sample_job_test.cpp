// The bundled sample job, as a newcomer meets it: it prints on every compiled-in model, so its
// settings and size must be ones every printer family shares.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/support/test_support.h"

namespace pella {
namespace {

using test::ReadFileBytes;
using test::RunCommand;
using test::TempDir;

const std::string kSampleJob = std::string(PELLA_SOURCE_DIR) + "/data/jobs/sample.json";

TEST(SampleJob, PrintsOnEveryModel) {
  std::string models;
  ASSERT_EQ(RunCommand(std::string(PELLA_HOST_PATH) + " models", &models), 0) << models;
  std::istringstream lines(models);
  std::string model;
  int printed = 0;
  TempDir dir;
  while (std::getline(lines, model)) {
    if (model.empty()) continue;
    SCOPED_TRACE(model);
    std::string out = dir.path() + "/" + model + ".prn";
    std::string output;
    EXPECT_EQ(RunCommand(std::string(PELLA_HOST_PATH) + " --root " + dir.path() + "/root print " +
                             kSampleJob + " --model " + model + " --out " + out + " 2>&1",
                         &output),
              0)
        << output;
    EXPECT_FALSE(ReadFileBytes(out).empty());
    ++printed;
  }
  EXPECT_GT(printed, 0) << "pellahost models listed none";
}

}  // namespace
}  // namespace pella
