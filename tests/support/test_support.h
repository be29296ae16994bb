// Helpers shared by the tests: temporary folders, files, and a guard that checks nothing was
// left allocated on the stand-in's heaps and global memory.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace pella::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // Writes a file below the folder (creating subfolders) and returns its path.
  std::string Write(const std::string& relative, const std::string& bytes) const;

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);

// Runs a command through the shell and returns its exit status; output goes to *output.
int RunCommand(const std::string& command, std::string* output);

// Records the live heap and global-block counts when made, and fails the test when they differ
// at Check().
class LeakGuard {
 public:
  LeakGuard();
  void Check() const;

 private:
  long heaps_;
  long globals_;
};

}  // namespace pella::test
