// Numbers, files, printer names and data files as several pellahost commands read them.
#include "host/host_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "host/temporary_printer.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::host {

bool IsJobDevMode(const void* bytes, std::size_t size) {
  return size == static_cast<std::size_t>(kDriverDevModeSize) && DevModeFitsBuffer(bytes, size) &&
         IsDriverDevMode(bytes);
}

int ReportUsage(const std::string& problem, const char* usage) {
  if (!problem.empty()) std::fprintf(stderr, "pellahost: %s\n", problem.c_str());
  std::fprintf(stderr, "%s\n", usage);
  return 2;
}

bool CheckModelKnown(const std::string& model) {
  if (model.empty() || DefinitionIndexByName(model.c_str()) != 0) return true;
  std::fprintf(stderr, "pellahost: no model named '%s' (see pellahost models)\n", model.c_str());
  return false;
}

bool CheckReadableFile(const std::string& path, std::string* error) {
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (file) return true;
  *error = "cannot read " + path + ": " + std::strerror(errno ? errno : ENOENT);
  return false;
}

bool CheckPrinterName(const std::string& name, std::string* error) {
  auto fail = [&](const std::string& why) {
    *error = "'" + name + "' is not a valid printer name: " + why;
    return false;
  };
  if (name.empty()) return fail("it is empty");
  for (unsigned char c : name) {
    if (c == '\\' || c == ',') return fail("it may not hold '\\' or ','");
    if (c < 0x20 || c == 0x7F) return fail("it may not hold control characters such as a tab");
  }
  if (name.front() == ' ' || name.back() == ' ') return fail("it may not begin or end in a blank");
  if (IsTemporaryPrinterName(name, nullptr))
    return fail("names of that form are kept for the printers pellahost makes for one command");
  return true;
}

int DataFileModel(const std::string& windows_path, std::string* reason) {
  if (int index = DefinitionIndexFromPath(windows_path.c_str())) return index;
  char base[32] = {};
  int length = GetIniString("FileInfo", "Base", base, sizeof base, windows_path.c_str());
  ReleaseIniCache(true);
  if (length > 0) {
    if (int index = DefinitionIndexByName(base)) return index;
    *reason = "its [FileInfo] Base '" + std::string(base) +
              "' is not a compiled-in model (see pellahost models)";
  } else {
    *reason =
        "its name is no model's and it has no [FileInfo] Base naming one (an INI text in the "
        "system's code page)";
  }
  return 0;
}

std::string ModelName(int index) {
  const CompiledDefinition* const* table = nullptr;
  int count = 0;
  GetDefinitionTable(&table, &count);
  // The last entry is the override entry, which is no model.
  if (index < 1 || index >= count || !table[index - 1] || !table[index - 1]->name) return "";
  return table[index - 1]->name;
}

bool PrinterModel(HANDLE printer, std::string* data_file, std::string* model, std::string* error) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  std::vector<BYTE> buffer(needed);
  if (needed == 0 || !GetPrinterDriverW(printer, nullptr, 2, buffer.data(), needed, &needed)) {
    *error = "the spooler has no driver information for the printer (error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  const auto* info = reinterpret_cast<const DRIVER_INFO_2W*>(buffer.data());
  *data_file = info->pDataFile ? platform::WideToUtf8(info->pDataFile) : "";
  std::string reason;
  *model = ModelName(std::max(1, DataFileModel(*data_file, &reason)));
  return true;
}

bool CheckModelAgrees(const std::string& given, const std::string& printer_name,
                      const std::string& model, std::string* error) {
  if (given.empty() || EqualsNoCase(given.c_str(), model.c_str())) return true;
  *error = "--model " + given + " disagrees with printer '" + printer_name + "', which prints as " +
           model + " (--model may be left out with --printer)";
  return false;
}

std::string PrintRawJobs(HANDLE printer) {
  platform::JobOutputLog log;
  platform::GetJobOutput(printer, &log);
  std::string all_bytes;
  for (const platform::JobRecord& job : log.jobs) {
    if (job.end_byte > log.bytes.size() || job.first_byte > job.end_byte) continue;
    std::string bytes(log.bytes.begin() + static_cast<std::ptrdiff_t>(job.first_byte),
                      log.bytes.begin() + static_cast<std::ptrdiff_t>(job.end_byte));
    std::printf("job %s %s\n", job.document.c_str(), platform::EscapeBytes(bytes).c_str());
    all_bytes += bytes;
  }
  return all_bytes;
}

std::string PrinterOpenFailure(const std::string& name) {
  const DWORD error = GetLastError();
  if (error == ERROR_INVALID_PRINTER_NAME) return "no printer named '" + name + "'";
  std::string cause = platform::StoreErrorMessage();
  if (cause.empty()) {
    switch (error) {
      case ERROR_DISK_FULL:
        cause = "the disk is full";
        break;
      case ERROR_ACCESS_DENIED:
        cause = "access is denied";
        break;
      case ERROR_BUSY:
        cause = "the store is busy";
        break;
      default:
        cause = "error " + std::to_string(error);
    }
  }
  return "cannot open the printer '" + name + "': the printer store: " + cause;
}

}  // namespace pella::host
