#include "config/store_writes.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

#include "tests/config/config_fixture.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"

namespace pella::config {
namespace {

class StoreWrites : public test::ConfigTest {};

bool HasValue(HANDLE printer, const char* name) {
  std::uint8_t data[4];
  DWORD type = 0, needed = 0;
  return GetPrinterDataExA(printer, "PrinterDriverData", name, &type, data, sizeof data,
                           &needed) == ERROR_SUCCESS;
}

DWORD SetValue(HANDLE printer, const char* name) {
  std::uint8_t data[4] = {1, 0, 0, 0};
  return SetPrinterDataExA(printer, "PrinterDriverData", name, REG_DWORD, data, sizeof data);
}

// Another process keeps the store's writer past the wait of a transaction (ten seconds) and a
// little longer: the writes fail whole. They never run one by one as if the caller had begun a
// transaction of its own, which would keep the first of them once the store is free.
TEST_F(StoreWrites, AStoreKeptBusyPastTheWaitFailsTheWritesWhole) {
  test::ConfigPrinter printer("PLZ203.DAT");
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  platform::CloseStore();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::RunInOneStoreTransaction(
        [&] {
          SetValue(printer.handle(), "Child");
          const char byte = 1;
          (void)!write(ready[1], &byte, 1);
          sleep(12);
        },
        true);
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  const bool kept = WriteAllOrNothing([&] {
    MustSucceed(SetValue(printer.handle(), "First"));
    MustSucceed(SetValue(printer.handle(), "Second"));
  });
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(ready[0]);
  close(ready[1]);
  EXPECT_FALSE(kept);
  EXPECT_TRUE(HasValue(printer.handle(), "Child"));
  EXPECT_FALSE(HasValue(printer.handle(), "First"));
  EXPECT_FALSE(HasValue(printer.handle(), "Second"));
}

}  // namespace
}  // namespace pella::config
