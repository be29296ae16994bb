// Option lists String1..String20 read from a definition's template pool.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "common/definitions/printer_definition.h"
#include "common/util/text.h"

namespace pella {
namespace {

// A definition whose template pool holds String1 and String20 only.
struct ListDefinition {
  ListDefinition() : definition(std::make_unique<PrinterDefinition>()) {
    static const char kPool[] = "\0slow|normal|fast\0a||c";
    ResolutionRecord& r = definition->resolution;
    r.template_pool = const_cast<char*>(kPool);
    r.template_pool_size = sizeof kPool;
    r.template_offsets[kTemplateString1] = 1;
    r.template_offsets[kTemplateString20] = 18;
  }
  std::unique_ptr<PrinterDefinition> definition;
};

TEST(StringListFieldTest, PicksTheFieldOfTheNumberedList) {
  ListDefinition lists;
  struct Case {
    int list;
    int field;
    const char* expected;
  };
  const Case kCases[] = {
      {1, 1, "slow"},  //
      {1, 3, "fast"},  //
      {1, 4, ""},      // no such field
      {20, 3, "c"},    // the last list
      {20, 2, ""},     // an empty field
      {2, 1, ""},      // a list the definition lacks
      {0, 1, ""},      // list numbers run 1-20
      {21, 1, ""},     // String21 would be the Variable template
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "list " << c.list << " field " << c.field);
    char buffer[16];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(GetStringListField(lists.definition.get(), c.list, c.field, buffer, sizeof buffer),
              buffer);
    EXPECT_STREQ(buffer, c.expected);
  }
}

TEST(StringListFieldTest, CutsToTheBuffer) {
  ListDefinition lists;
  char buffer[4];
  EXPECT_STREQ(GetStringListField(lists.definition.get(), 1, 2, buffer, sizeof buffer), "nor");
  EXPECT_STREQ(GetStringListField(nullptr, 1, 1, buffer, sizeof buffer), "");
}

}  // namespace
}  // namespace pella
