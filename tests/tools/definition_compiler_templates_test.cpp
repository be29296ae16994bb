// The definition compiler refuses models whose command templates do not fit the driver's
// template pool (16-bit offsets) or are longer than the driver reads.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tools/defcompile/definition_compiler.h"

namespace pella::defcompile {
namespace {

using test::TempDir;

// "[Escapes]" with templates of the given lengths, named T0, T1 ...
std::string Escapes(const std::vector<std::size_t>& lengths) {
  std::string text = "[Escapes]\n";
  for (std::size_t i = 0; i < lengths.size(); ++i)
    text += "T" + std::to_string(i) + "=" + std::string(lengths[i], 'x') + "\n";
  return text;
}

// Reads a folder of these files as the compiler does; the error, or "" when it compiles.
std::string FolderError(const std::vector<std::pair<std::string, std::string>>& files) {
  TempDir dir;
  for (const auto& [name, text] : files) dir.Write(name, text);
  std::vector<Model> models;
  Model override_entry;
  bool has_override = false;
  std::string error;
  if (ReadModelFolder(dir.path(), &models, &override_entry, &has_override, &error)) return "";
  return error.empty() ? "(no reason)" : error;
}

struct Case {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // name, text
  const char* error_part;                                  // empty: compiles
};

TEST(CheckTemplatePools, Cases) {
  // 1 + 6 * 5400 + 366 = 32767 bytes fit; one character more reaches 32768.
  const std::vector<std::size_t> fits = {5399, 5399, 5399, 5399, 5399, 5399, 365};
  const std::vector<std::size_t> too_big = {5399, 5399, 5399, 5399, 5399, 5399, 366};
  const Case kCases[] = {
      {"a pool of 32767 bytes", {{"A.ini", Escapes(fits)}}, ""},
      {"a pool of 32768 bytes",
       {{"A.ini", "; model\n" + Escapes(too_big)}},
       "A.ini:2: the templates of model 'A' take 32768 bytes"},
      {"empty templates take no room", {{"A.ini", Escapes(fits) + "E1=\nE2=\n"}}, ""},
      {"a template longer than the driver reads",
       {{"A.ini", Escapes({5400})}},
       "A.ini:2: template 'T0' has 5400 characters"},
      // Templates that come through a '#' include count for the including model.
      {"templates through an include",
       {{"A.ini", Escapes({5399, 5399, 5399, 5399, 5399, 5399})},
        {"B.ini", "[Escapes]\n#Base=A\nOwn=" + std::string(366, 'y') + "\n"}},
       "the templates of model 'B' take 32768 bytes"},
      // Counted twice, T6 would make B's pool 32769 bytes.
      {"an own template replaces the included one",
       {{"A.ini", Escapes(fits)}, {"B.ini", "[Escapes]\n#Base=A\nT6=s\n"}},
       ""},
      {"the override entry counts for every model",
       {{"A.ini", Escapes({5399, 5399, 5399, 5399, 5399, 5399})},
        {"x.override", "[Escapes]\nExtra=" + std::string(366, 'z') + "\n"}},
       "model 'A' take 32768"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string error = FolderError(c.files);
    if (*c.error_part == '\0')
      EXPECT_EQ(error, "");
    else
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

TEST(CheckTemplatePools, TheCompilerExitsWithTheReason) {
  TempDir dir;
  dir.Write("BIG.ini", Escapes({5399, 5399, 5399, 5399, 5399, 5399, 366}));
  std::string output;
  int status = test::RunCommand(
      std::string(PELLA_DEFCOMPILE_PATH) + " --out " + dir.path() + "/table.cpp " + dir.path(),
      &output);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("BIG.ini:1: the templates of model 'BIG' take 32768 bytes"),
            std::string::npos)
      << output;
}

}  // namespace
}  // namespace pella::defcompile
