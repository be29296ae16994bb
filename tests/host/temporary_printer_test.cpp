// The printer pellahost makes for one command: a command killed midway leaves it in the store,
// and the next command removes it, while the printer of a command still running stays.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace {

using pella::test::RunCommand;
using pella::test::TempDir;

// Starts pellahost with the arguments; its output is dropped. The child's id, or -1.
pid_t Start(const std::vector<std::string>& args) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, 1);
  ::dup2(null, 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(PELLA_HOST_PATH));
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(PELLA_HOST_PATH, argv.data());
  ::_exit(127);
}

TEST(TemporaryPrinter, KilledPrintsPrintersAreGoneAfterTheNextStart) {
  TempDir dir;
  std::string root = dir.path() + "/root";
  std::string job = dir.Write("job.json", R"({"pages": [{"draw": [{"rect": [1, 1, 5, 5]}]}]})");
  // Each output is a pipe nobody reads: the print waits in opening it, its printer installed.
  std::vector<pid_t> pids;
  std::vector<std::string> names;
  for (int i = 0; i < 2; ++i) {
    std::string out = dir.path() + "/out" + std::to_string(i) + ".fifo";
    ASSERT_EQ(::mkfifo(out.c_str(), 0600), 0);
    pid_t pid = Start({"--root", root, "print", job, "--model", "PLZ203", "--out", out});
    ASSERT_GT(pid, 0);
    pids.push_back(pid);
    names.push_back("pellahost " + std::to_string(pid) + " PLZ203");
  }
  std::string list = std::string(PELLA_HOST_PATH) + " --root " + root + " printer list";
  std::string output;
  bool installed = false;
  for (int i = 0; i < 600 && !installed; ++i) {
    RunCommand(list, &output);
    installed =
        output.find(names[0]) != std::string::npos && output.find(names[1]) != std::string::npos;
    if (!installed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The printers of prints still running are kept by the commands that run meanwhile.
  EXPECT_TRUE(installed) << output;
  for (pid_t pid : pids) {
    ::kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
  }

  ASSERT_EQ(RunCommand(list, &output), 0) << output;
  for (const std::string& name : names) EXPECT_EQ(output.find(name), std::string::npos) << output;
}

}  // namespace
