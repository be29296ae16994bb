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
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// The notes that say something of the file was left out (a partial import).
inline constexpr unsigned kNotesLeftOut = kNoteForeignPathDropped | kNoteBadEscape |
                                          kNoteCountCapped | kNoteCommandTooLong |
                                          kNoteCardNameRefused;

enum class SettingsResult {
  kDone,
  kNoUiData,         // nothing to work on
  kNotSettingsFile,  // not a driver settings file: nothing imported
  kOtherFamily,      // another family's file: nothing imported
  kNoPrinterType,    // installation refuses a file without Printer Type
  kWriteFailed,      // the file could not be written (export), or a card or command file
                     // of the import: nothing of the printer's data changed
  kIncomplete,       // counts that disagree with the sections, or a file cut short: nothing
                     // imported
  kStoreFailed,      // the printer's data could not be stored: it is as it was
};

// What an import did besides its notes: the values it refused (each "key=value (what the
// printer takes)"), the card files it kept because they exist with other contents, and why a
// file was refused.
struct SettingsImportReport {
  unsigned notes = 0;
  std::vector<std::string> refused;
  std::vector<std::string> kept_cards;
  std::string problem;
};

struct SettingsImportOptions {
  // Asked for each memory-card file of the printer's folder that exists with other contents
  // (other printers may use it), with the card file's name: true replaces it. Without it the
  // file is kept.
  std::function<bool(const char* card_file)> replace_card;
  // Run inside the store's transaction that changes the printer's data, after those writes:
  // false undoes them all. The caller's own store of the imported device mode.
  std::function<bool()> store_device_mode;
  // Asked before each step of writing a card or command file (tests: a full disk or a process
  // that dies there); false fails that write.
  std::function<bool()> file_step;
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

// One font of a list kept in the printer's data: its name and its stored record.
struct StoredFont {
  std::string name;
  std::vector<std::uint8_t> record;
};
// The [COMMAND_FONT<n>] sections an export writes for command fonts (528-byte records): a
// prefix or suffix of type 1 as it is, of another type escaped; none of type 0.
std::string CommandFontSectionsText(const std::vector<StoredFont>& fonts);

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
// `installing` refuses a file without Printer Type. The file is read whole and checked first:
// job settings and stock sizes the printer does not take are refused and listed, and a file
// whose counts disagree with its sections is refused whole. Then the card and command files
// are written (each whole), and the printer's data in one transaction of the store, so that
// the printer keeps its old data whole when anything fails or the process dies. A list the
// file does not carry (barcode fonts, command fonts, stocks) stays as the printer has it.
SettingsResult ImportSettingsFile(UiData* ui, const char* path, bool installing,
                                  SettingsImportReport* report,
                                  const SettingsImportOptions& options = {});
// Whether a done import left out anything the file carries: a value refused or a note of
// kNotesLeftOut. Card files kept at the user's word do not count.
inline bool ImportLeftOut(const SettingsImportReport& report) {
  return !report.refused.empty() || (report.notes & kNotesLeftOut) != 0;
}
// The refused values and the kept card files in words, one per line; empty when none.
std::string DescribeImport(const SettingsImportReport& report);

// Where a custom command of slot 0-7 goes when its contents do not fit inline: the printer's
// folder followed by the command's name, a mark of the printer's name (and of the contents, when
// given) and ".cmd". Empty when the folder is unknown.
std::string CustomCommandFilePath(const UiData* ui, int slot, std::string_view contents = {});

// Moves the card files a kept import left beside their places into them (an import that ends
// after its transaction and before the moves leaves them there); called by every import and
// export before it reads the printer's cards.
void FinishImportedFiles(HANDLE printer);

}  // namespace pella::config
