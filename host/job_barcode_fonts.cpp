// Barcode fonts of a job file written into the printer's data.
#include "host/job_barcode_fonts.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/definitions/companion_files.h"
#include "common/definitions/record_fields.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::host {
namespace {

constexpr char kBarcodeFontsKey[] = "PrinterDriverData\\BarcodeFonts";

// A value fits a field of two bytes as a signed or an unsigned 16-bit number, of four as a
// signed or an unsigned 32-bit number.
bool Fits(std::int64_t value, int bytes) {
  return bytes == 2 ? value >= -32768 && value <= 65535
                    : value >= INT32_MIN && value <= static_cast<std::int64_t>(UINT32_MAX);
}

}  // namespace

bool BuildStoredBarcodeFont(const JobBarcodeFont& font, std::vector<std::uint8_t>* record,
                            std::string* error) {
  record->assign(kBarcodeFontStoredSize, 0);
  std::int64_t kind = -1;
  for (const auto& [key, value] : font.fields)
    if (key == "Kind") kind = value;
  if (kind < 0 || kind >= kBarcodeFontKinds) {
    *error = font.where + ".Kind: must lie between 0 and " + std::to_string(kBarcodeFontKinds - 1);
    return false;
  }
  // The header's fields: offset and width.
  struct HeaderField {
    const char* key;
    int offset;
    int bytes;
  };
  static const HeaderField kHeader[] = {
      {"Kind", kBarcodeFontKind, 4},
      {"ID", kBarcodeFontId, 2},
      {"UseHeight", kBarcodeFontUseHeight, 2},
      {"JoinMode", kBarcodeFontJoinMode, 4},
      {"StripTrailingSpaces", kBarcodeFontStripTrailingSpaces, 2},
  };
  for (const auto& [key, value] : font.fields) {
    int offset = -1, bytes = 0;
    for (const HeaderField& field : kHeader)
      if (key == field.key) offset = field.offset, bytes = field.bytes;
    for (const BarcodeKindField& field : kBarcodeKindFields)
      if (offset < 0 && field.kind == kind && key == field.key)
        offset = kBarcodeKindBlockOffset[kind] + field.offset, bytes = field.bytes;
    if (offset < 0) {
      *error = font.where + "." + key + ": is not a field of a kind-" + std::to_string(kind) +
               " barcode font";
      return false;
    }
    if (!Fits(value, bytes)) {
      *error =
          font.where + "." + key + ": does not fit its " + std::to_string(bytes * 8) + "-bit field";
      return false;
    }
    std::uint8_t* at = record->data() + offset;
    if (bytes == 2)
      StoreU16(at, static_cast<std::uint32_t>(value));
    else
      StoreU32(at, static_cast<std::uint32_t>(value));
  }
  return true;
}

JobFontsLock::~JobFontsLock() {
  if (fd_ >= 0) ::close(fd_);  // closing gives the lock back
}

bool JobFontsLock::Take(const std::string& printer_name, bool alone, int seconds,
                        std::string* error) {
  std::uint32_t mark = 2166136261u;  // FNV-1a of the name, case aside
  for (char c : printer_name) {
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    mark = (mark ^ static_cast<std::uint8_t>(lower)) * 16777619u;
  }
  char name[32];
  std::snprintf(name, sizeof name, "fonts-%08x.lock", static_cast<unsigned>(mark));
  const std::filesystem::path folder = std::filesystem::path(PlatformRoot()) / "locks";
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  fd_ = ::open((folder / name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    *error = "cannot open the lock of the printer's barcode fonts in " + folder.string();
    return false;
  }
  const int operation = (alone ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (int waited = 0; ::flock(fd_, operation) != 0; waited += 10) {
    if (errno != EWOULDBLOCK && errno != EINTR) {
      *error = "cannot take the lock of the printer's barcode fonts in " + folder.string();
      return false;
    }
    if (waited >= seconds * 1000) {
      *error = "printer '" + printer_name + "' is busy with another job's barcode fonts";
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool StoreJobBarcodeFonts(HANDLE printer, const std::vector<JobBarcodeFont>& fonts,
                          std::string* error) {
  if (fonts.empty()) return true;
  std::vector<std::vector<std::uint8_t>> records(fonts.size());
  for (std::size_t n = 0; n < fonts.size(); ++n)
    if (!BuildStoredBarcodeFont(fonts[n], &records[n], error)) return false;
  // The list is rewritten whole, in one transaction of the store: the old key goes with its
  // subkeys, the count comes last, and a failure or a crash anywhere leaves the old list.
  struct Failed {
    DWORD status;
    const char* what;
  };
  auto writes = [&] {
    DWORD status = DeletePrinterKeyA(printer, kBarcodeFontsKey);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) throw Failed{status, "replaced"};
    for (std::size_t n = 0; n < fonts.size(); ++n) {
      const std::string key = std::string(kBarcodeFontsKey) + "\\" + std::to_string(n);
      const std::u16string wide_key = platform::Utf8ToWide(key);
      const std::u16string name = platform::Utf8ToWide(fonts[n].name);
      status = SetPrinterDataExW(printer, wide_key.c_str(), u"Name", REG_SZ,
                                 reinterpret_cast<const BYTE*>(name.c_str()),
                                 static_cast<DWORD>((name.size() + 1) * sizeof(char16_t)));
      if (status == ERROR_SUCCESS)
        status = SetPrinterDataExA(printer, key.c_str(), "Data", REG_BINARY, records[n].data(),
                                   static_cast<DWORD>(records[n].size()));
      if (status != ERROR_SUCCESS) throw Failed{status, "written"};
    }
    const DWORD count = static_cast<DWORD>(fonts.size());
    status = SetPrinterDataExA(printer, kBarcodeFontsKey, "BarcodeFontNum", REG_DWORD,
                               reinterpret_cast<const BYTE*>(&count), sizeof count);
    if (status != ERROR_SUCCESS) throw Failed{status, "written"};
  };
  try {
    const DWORD status = platform::RunInOneStoreTransaction(writes, true);
    if (status == ERROR_SUCCESS) return true;
    *error = "the printer's barcode fonts cannot be written (error " + std::to_string(status) + ")";
  } catch (const Failed& failed) {
    *error = std::string("the printer's barcode fonts cannot be ") + failed.what + " (error " +
             std::to_string(failed.status) + ")";
  }
  return false;
}

}  // namespace pella::host
