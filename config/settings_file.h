// The driver settings file (`DriverSettingsFile`, "*.drs"): every setting of a printer that the
// configuration library manages, written to one INI text file and read back into the same or
// another printer of the same family. It carries the barcode fonts, the command fonts, the user
// stocks, the job settings of the device mode, the driver options kept as printer data, the
// memory-card assignments with the whole contents of their card files, and the eight custom
// commands. A printer whose data file is itself such a file imports it when it is installed.
//
// A settings file comes from outside: reading it never writes to a path it names. A custom
// command's contents go inline into the device mode when they fit, else into a file of the
// printer's own folder under a name made here; a path the file names for the printer to send
// (a file-mode custom command or command-font prefix) is kept only when it lies in the
// printer's folder, and dropped with a note otherwise. Every count the file gives is capped,
// every escape is checked, and a card file is written from empty with whole values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/sheets/ui_data.h"

namespace pella {
struct PrinterDefinition;
}

namespace pella::config {

inline constexpr char kSettingsFileType[] = "Driver Configuration File";
inline constexpr char kSettingsFileExtension[] = ".drs";
// The escaped data of one custom command at most (characters).
constexpr std::size_t kMaxEscapedCommandData = 32000;
// Numbered sections (fonts, stocks, card items) read from one settings or card file at most.
constexpr int kMaxSettingsSections = 1000;

// What a check of a file found.
enum class SettingsFileKind {
  kSettingsFile,   // a driver settings file this printer may import
  kNotSettings,    // no [FileInfo] Type "Driver Configuration File" (or not readable)
  kOtherFamily,    // Printer Type names another family of printers
  kNoPrinterType,  // Printer Type is missing (refused only when installing)
};

// Notes of an import: what it left out or changed so that nothing outside the printer is
// touched. Bits, several may be set.
enum SettingsImportNote : unsigned {
  kNoteForeignPathDropped = 1u << 0,  // a file path outside the printer's folder was dropped
  kNoteBadEscape = 1u << 1,           // a value with a broken escape was left out
  kNoteCountCapped = 1u << 2,         // a count larger than the cap was cut
  kNoteCommandTooLong = 1u << 3,      // a custom command had no room and was left out
  kNoteCardNameRefused = 1u << 4,     // a card name that is not a plain file name was skipped
  kNoteCommandFileMade = 1u << 5,     // a custom command went into a file of the printer's folder
  kNoteWriteFailed = 1u << 6,         // a card or command file could not be written
};

enum class SettingsResult {
  kDone,
  kNoUiData,         // nothing to work on
  kNotSettingsFile,  // not a driver settings file: nothing imported
  kOtherFamily,      // another family's file: nothing imported
  kNoPrinterType,    // installation refuses a file without Printer Type
  kWriteFailed,      // the file could not be written (export)
};

// ---- Escapes ----

// The bytes as a value of the file: every byte below 0x21 or from 0x80, the backslash and the
// double quote as '\' and two upper-case hex digits; every other byte as itself.
std::string EscapeByteText(std::string_view bytes);
// The value's bytes: "\XY" (two hex digits) is one byte, any other character itself. False,
// with nothing decided, for a backslash that is not followed by two hex digits or when the
// result would pass `capacity` bytes.
bool DecodeEscapedText(std::string_view text, std::size_t capacity, std::string* bytes);
// The escaped text of a NUL-terminated string, or with `file` set of the bytes of the file the
// text names (the empty text when it cannot be opened). 1 when the whole escaped text is in
// *output and is at most kMaxEscapedCommandData characters, else 0 (nothing is cut).
int EscapeBytes(std::string* output, const char* text_or_path, int file);

// ---- Files ----

// The kind of the file for the definition's family (its AdvancedDlg).
SettingsFileKind CheckSettingsFile(const char* path, const PrinterDefinition* definition);
// 1 exactly when the file is a driver settings file of this family that names its Printer Type
// (the installation check); 0 otherwise, also for a null path or definition.
int IsSettingsFileForPrinter(const char* path, const PrinterDefinition* definition);

// Writes the printer's settings (its data, the UiData's device mode, its card files) into the
// file, which is written from empty in one step. Nothing of the UiData changes: edits on open
// pages that were not saved are neither lost nor written.
SettingsResult ExportSettingsFile(const UiData* ui, const char* path);
// Reads a settings file into the printer's data, its card files and the UiData's device mode.
// `installing` refuses a file without Printer Type. *notes (when given) gets the notes.
SettingsResult ImportSettingsFile(UiData* ui, const char* path, bool installing, unsigned* notes);

// The entry points by their working names: 0 only without a UiData, else 1.
int ExportSettings(UiData* ui, const char* path);
int ImportSettings(UiData* ui, const char* path);
int ImportInstallSettings(UiData* ui, const char* path);

// Copies one key of a profile file's section into another file's section, when the source
// has it (an empty value is copied too). The value is read whole, up to kMaxProfileValue
// characters; a longer one is not copied rather than cut. 1 when the key was written, else 0.
constexpr std::size_t kMaxProfileValue = 1u << 20;
int CopyProfileKeyIfPresent(const char* source_section, const char* target_section,
                            const char* key, const char* source_file, const char* target_file);

// Where a custom command of slot 0-7 goes when its contents do not fit inline: the printer's
// folder followed by the command's name, a mark of the printer's name and ".cmd". Empty when the
// folder is unknown.
std::string CustomCommandFilePath(const UiData* ui, int slot);

}  // namespace pella::config
