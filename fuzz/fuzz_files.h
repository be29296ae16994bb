// Scratch files for the fuzz targets that hand their input to a reader of files. The folder is
// in memory (/dev/shm) where that exists, so writing an input costs no disk time; each process
// makes its own, so targets running side by side never share one.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace pella::fuzz {

// A folder made for the process and removed with everything in it when the process ends.
struct ScratchDirectory {
  std::string path;  // empty when none could be made
  ScratchDirectory() {
    for (const char* parent : {"/dev/shm", "/tmp"}) {
      std::string pattern = std::string(parent) + "/pella-fuzz-XXXXXX";
      if (::mkdtemp(pattern.data()) != nullptr) {
        path = pattern;
        return;
      }
    }
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// The process's scratch folder, made on first use; "/tmp" when none could be made.
inline const std::string& ScratchFolder() {
  static const ScratchDirectory directory;
  static const std::string folder = directory.path.empty() ? "/tmp" : directory.path;
  return folder;
}

// Writes the bytes as the named file of the scratch folder; returns the file's path.
inline std::string WriteScratchFile(const std::string& name, const void* data, std::size_t size) {
  const std::string path = ScratchFolder() + "/" + name;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, file);
    std::fclose(file);
  }
  return path;
}

}  // namespace pella::fuzz
