// A printer for the fuzz targets that read a printer's data: installed once per process in a
// spooler kept in the scratch folder, with the compiled-in model PLZ203 as its driver, and the
// printer data an input describes written to it for the time the input is read.
//
// Printer data input: records of a 4-byte header and their bytes, until the input ends or
// kPrinterDataRecords were written (each write is several statements of the store: few keep a
// target fast).
//   0  the value (index into kPrinterDataValues; the quotient picks the entry n 0-1 of a list)
//   1  the type (REG_DWORD, REG_BINARY, REG_SZ, or the byte itself)
//   2-3 the size, little-endian, up to 1023 (bytes missing at the end are left out)
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "fuzz/fuzz_files.h"
#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"

namespace pella::fuzz {

// A value the readers look for: `key` null is the driver-data root; a key ending in '\' is a
// list whose entry number follows.
struct PrinterDataValue {
  const char* key;
  const char* name;
};

inline constexpr PrinterDataValue kPrinterDataValues[] = {
    {nullptr, "UseVectorFonts"},
    {nullptr, "SubstituteLines"},
    {nullptr, "NumZeros"},
    {nullptr, "SpoolMode"},
    {nullptr, "OptimizeTextOutput"},
    {"PrinterDriverData\\Papers\\", "StockNum"},
    {"PrinterDriverData\\Papers\\", "Data"},
    {"PrinterDriverData\\Papers\\", "Name"},
    {"PrinterDriverData\\BarcodeFonts\\", "BarcodeFontNum"},
    {"PrinterDriverData\\BarcodeFonts\\", "Name"},
    {"PrinterDriverData\\BarcodeFonts\\", "Data"},
    {"PrinterDriverData\\CommandFonts\\", "CommandFontNum"},
    {"PrinterDriverData\\CommandFonts\\", "Name"},
    {"PrinterDriverData\\CommandFonts\\", "Data"},
};
inline constexpr int kPrinterDataValueCount =
    static_cast<int>(sizeof kPrinterDataValues / sizeof kPrinterDataValues[0]);
inline constexpr int kPrinterDataEntries = 2;  // entries 0-1 of each list
inline constexpr int kPrinterDataRecords = 8;
inline constexpr std::size_t kPrinterDataHeader = 4;

// The process's printer "fuzz"; null when it cannot be installed or opened.
inline HANDLE FuzzPrinter() {
  static HANDLE printer = [] {
    PlatformSetRoot(ScratchFolder().c_str());
    platform::PrinterSetup setup;
    setup.name = "fuzz";
    setup.port = "USB001";
    setup.driver_name = "PLZ203";
    setup.driver_path = "C:\\Drivers\\libPellarin.so";
    setup.data_file = "C:\\Drivers\\PLZ203.DAT";
    HANDLE handle = nullptr;
    if (platform::InstallPrinter(setup) != ERROR_SUCCESS ||
        !OpenPrinterW(u"fuzz", &handle, nullptr))
      return static_cast<HANDLE>(nullptr);
    return handle;
  }();
  return printer;
}

// Writes the records of the input as the printer's data; returns the bytes the records used.
inline std::size_t WritePrinterData(HANDLE printer, const std::uint8_t* data, std::size_t size) {
  std::size_t at = 0;
  for (int records = 0; records < kPrinterDataRecords && at + kPrinterDataHeader <= size;
       ++records) {
    const std::uint8_t* header = data + at;
    at += kPrinterDataHeader;
    const PrinterDataValue& value = kPrinterDataValues[header[0] % kPrinterDataValueCount];
    const int entry = header[0] / kPrinterDataValueCount % kPrinterDataEntries;
    const DWORD types[] = {REG_DWORD, REG_BINARY, REG_SZ, header[1]};
    const DWORD type = types[header[1] % 4];
    std::size_t length = (header[2] | header[3] << 8) % 1024;
    if (length > size - at) length = size - at;
    const auto* bytes = reinterpret_cast<const BYTE*>(data + at);
    at += length;
    // A list's count is its first byte as a signed number cut to -7..7: the readers ask for
    // every entry the count names, and a count in the hundreds would make an input cost that
    // many transactions without reaching anything new.
    BYTE count[4] = {};
    const bool counted = std::string(value.name).ends_with("Num");
    if (counted && type == REG_DWORD && length == sizeof count) {
      const std::int32_t cut = static_cast<std::int8_t>(bytes[0]) % 8;
      for (int i = 0; i < 4; ++i)
        count[i] = static_cast<BYTE>(static_cast<std::uint32_t>(cut) >> (8 * i));
      bytes = count;
    }
    if (!value.key) {
      SetPrinterDataA(printer, value.name, type, bytes, static_cast<DWORD>(length));
      continue;
    }
    std::string key = value.key;
    // The list's own count lives in the list key; its entries in numbered keys below it.
    if (!counted) key += std::to_string(entry);
    SetPrinterDataExA(printer, key.c_str(), value.name, type, bytes, static_cast<DWORD>(length));
  }
  return at;
}

// Runs `use` on the printer with the input's records written as its data, all in one
// transaction of the store that is then rolled back, so that every input finds the printer as it
// was installed. One transaction for the input's writes and the readers' calls, in place of one
// each, keeps the store's commits and file locks out of the cost of an input.
inline void WithPrinterData(HANDLE printer, const std::uint8_t* data, std::size_t size,
                            const std::function<void()>& use) {
  const DWORD status = platform::RunInOneStoreTransaction(
      [&] {
        WritePrinterData(printer, data, size);
        use();
      },
      false);
  if (status != ERROR_SUCCESS) __builtin_trap();  // the process's own store must not fail
}

}  // namespace pella::fuzz
