// Helpers of the definition-loading tests: definitions written as INI text from a base and a
// few changes, driver device modes with chosen job settings, and record bytes built by hand.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/definitions/printer_definition.h"
#include "tests/support/test_support.h"
#include "win/standin.h"

namespace pella::test {

// One key of a text definition; a null value removes the key from the base.
struct IniKey {
  const char* section;
  const char* key;
  const char* value;
};

// The smallest definition that loads: one barcode, one font, one template.
inline const std::vector<IniKey>& BaseTextDefinition() {
  static const std::vector<IniKey> base = {
      {"Version", "Version", "8"},
      {"Printer", "Name", "Text Model"},
      {"Resolution0", "Barcodes", "Codes"},
      {"Resolution0", "Font0", "Face,1"},
      {"Codes", "BarcodeNum", "1"},
      {"Codes", "Barcode0", "1,0,EAN13,1,2,3,4,5,6,7,1"},
      {"ConstParams", "NumFonts", "1"},
      {"ConstParams", "NumFontsNoCP", "1"},
      {"Face", "Family", "Plain"},
      {"Face", "Height", "10"},
      {"Face", "Width", "8"},
      {"Face", "YExpansions", "1"},
      {"Escapes", "StartPage", "^XA"},
  };
  return base;
}

// The base with the changes applied (a change replaces a key, adds one, or removes it), as text.
inline std::string TextDefinition(const std::vector<IniKey>& changes) {
  std::vector<IniKey> keys = BaseTextDefinition();
  for (const IniKey& change : changes) {
    bool replaced = false;
    for (IniKey& key : keys) {
      if (std::strcmp(key.section, change.section) == 0 && std::strcmp(key.key, change.key) == 0) {
        key.value = change.value;
        replaced = true;
      }
    }
    if (!replaced) keys.push_back(change);
  }
  std::vector<std::string> sections;
  for (const IniKey& key : keys) {
    bool known = false;
    for (const auto& s : sections) known = known || s == key.section;
    if (!known) sections.push_back(key.section);
  }
  std::string text;
  for (const auto& section : sections) {
    text += "[" + section + "]\n";
    for (const IniKey& key : keys)
      if (section == key.section && key.value)
        text += std::string(key.key) + "=" + key.value + "\n";
  }
  return text;
}

// A definition written as a text file in a temporary folder, loaded from its Windows path.
class TextDefinitionFile {
 public:
  explicit TextDefinitionFile(const std::string& text, const char* name = "model.ini")
      : path_(platform::ToWindowsPath(dir_.Write(name, text))) {}
  // Writes a companion file (a .BAR or .CMF beside the definition) before it is loaded.
  void WriteCompanion(const std::string& name, const std::string& text) const {
    dir_.Write(name, text);
  }
  const char* path() const { return path_.c_str(); }
  PrinterDefinition* Load(DefinitionLoadError* error = nullptr, int full_load = 1,
                          const void* devmode = nullptr) const {
    return LoadPrinterDefinitionFromText(nullptr, path_.c_str(), devmode, full_load, error);
  }

 private:
  TempDir dir_;
  std::string path_;
};

// A driver device mode (1709 bytes) whose job settings are all 0 but the ones given.
inline std::vector<std::uint8_t> DriverDevMode(
    const std::vector<std::pair<int, std::int32_t>>& settings) {
  std::vector<std::uint8_t> devmode(1709, 0);
  auto put16 = [&](int offset, int value) {
    devmode[offset] = static_cast<std::uint8_t>(value);
    devmode[offset + 1] = static_cast<std::uint8_t>(value >> 8);
  };
  put16(64, 0x401);
  put16(66, 0x400);
  put16(68, 220);
  put16(70, 1489);
  std::memcpy(&devmode[220], "PRNP", 4);
  for (auto [id, value] : settings) {
    int offset = 1220 + 4 * (id - 300);
    for (int i = 0; i < 4; ++i)
      devmode[offset + i] = static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
  }
  return devmode;
}

// Record bytes written field by field, for comparing whole records.
class RecordBytes {
 public:
  explicit RecordBytes(std::size_t size) : bytes_(size, 0) {}
  RecordBytes& I16(std::size_t offset, std::int32_t value) {
    for (int i = 0; i < 2; ++i) bytes_[offset + i] = Byte(value, i);
    return *this;
  }
  RecordBytes& I32(std::size_t offset, std::int32_t value) {
    for (int i = 0; i < 4; ++i) bytes_[offset + i] = Byte(value, i);
    return *this;
  }
  RecordBytes& Text(std::size_t offset, const char* text) {
    std::memcpy(&bytes_[offset], text, std::strlen(text));
    return *this;
  }
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  static std::uint8_t Byte(std::int32_t value, int i) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
  }
  std::vector<std::uint8_t> bytes_;
};

// Frees a definition when the test ends.
struct DefinitionDeleter {
  void operator()(PrinterDefinition* definition) const { FreePrinterDefinition(definition); }
};
using Definition = std::unique_ptr<PrinterDefinition, DefinitionDeleter>;

// The fixture model FULLDEF, which fills every section, selected by its data file's base name.
inline Definition LoadFullFixture(const void* devmode = nullptr, int full_load = 1) {
  DefinitionLoadError error{};
  Definition definition(
      LoadPrinterDefinition(nullptr, u"C:\\Printers\\FULLDEF.DAT", devmode, full_load, &error));
  EXPECT_TRUE(definition) << error.reason;
  return definition;
}

}  // namespace pella::test
