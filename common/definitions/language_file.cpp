// The language file and the language index derived from it.
#include "common/definitions/language_file.h"

#include <cstring>

#include "common/definitions/memory_cards.h"
#include "common/definitions/resource_string_offset.h"
#include "common/definitions/vocabulary.h"
#include "win/base.h"
#include "win/language.h"

namespace pella {

namespace {

constexpr int kLanguageFileBytes = 4;      // two 16-bit words
constexpr int kLanguageOffsetStep = 1000;  // string ids of one language

// The language number kept in the file, 0 when the file is missing or shorter than two words.
int ReadLanguageFile(const char* path) {
  HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  BYTE words[kLanguageFileBytes] = {};
  DWORD read = 0;
  BOOL ok = ReadFile(file, words, sizeof words, &read, nullptr);
  CloseHandle(file);
  if (!ok || read < sizeof words) return 0;
  return static_cast<std::int16_t>(words[2] | (words[3] << 8));
}

}  // namespace

int GetLanguageFilePath(const char* data_file, char* buffer, int length) {
  if (!buffer || length < kLanguagePathMinimum) return 0;
  int folder = GetDirectoryOfPath(data_file, buffer, length);
  auto name = static_cast<int>(std::strlen(kLanguageFileName));
  if (folder + name >= length) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer + folder, kLanguageFileName, static_cast<std::size_t>(name) + 1);
  return folder + name;
}

int LanguageIndexFromUserLangId() {
  LANGID user = GetUserDefaultLangID();
  for (std::size_t row = 0; row < kLanguageCount; ++row) {
    LANGID id = LanguageIdTable[row].language_id;
    if (id == user || (PrimaryLangId(id) == PrimaryLangId(user) && SubLangId(id) == 1))
      return static_cast<int>(row) + 1;
  }
  return 0;
}

int LoadLanguageIndex(const char* data_file) {
  SetResourceStringOffset(0);
  char path[kCardPathSize];
  int index = GetLanguageFilePath(data_file, path, sizeof path) ? ReadLanguageFile(path) : 0;
  if (index <= 0) index = LanguageIndexFromUserLangId();
  if (index <= 0) index = 1;
  if (index > 1) ++index;
  SetResourceStringOffset((index - 1) * kLanguageOffsetStep);
  return index;
}

}  // namespace pella
