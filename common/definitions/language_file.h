// The language file ZKLANG.DAT beside the printer's data file: the configuration library writes
// the user's choice of language there, and loading a printer's definition reads it back to pick
// the language resources (their string offset, resource_string_offset.h). The file holds two
// little-endian 16-bit words: 1, then the language number (0 or less: none chosen).
#pragma once

#include <cstdint>

namespace pella {

inline constexpr char kLanguageFileName[] = "ZKLANG.DAT";
constexpr int kLanguagePathMinimum = 100;  // a shorter buffer is refused

// The data file's folder followed by ZKLANG.DAT; its length, 0 when the buffer is shorter than
// 100 bytes or the path does not fit.
int GetLanguageFilePath(const char* data_file, char* buffer, int length);
// The language number (1-18, the row of the language-id table) matching the user's default
// language: the same language id, or a row of the same primary language whose sublanguage is 1;
// 0 when none matches.
int LanguageIndexFromUserLangId();
// The language index of the printer whose data file is given: the file's language, else the
// user's, else 1; an index above 1 is raised by one. Sets the process-wide string offset to
// (index - 1) x 1000 and returns the index, so language 1 gives offset 0 and language n above 1
// gives n x 1000.
int LoadLanguageIndex(const char* data_file);

}  // namespace pella
