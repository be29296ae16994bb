// The driver's device mode (`DriverDevmode`): the public DEVMODEW of 220 bytes followed by the
// driver's private part (`PrivateDevMode`) of 1489 bytes, 1709 bytes in all. It is the contract
// between the graphics driver, the configuration library, the spooler and applications, which
// store it and hand it back, so every field is read and written at the explicit little-endian
// offsets below and the layout never changes.
//
// Public part (offsets from the start):
//   0 dmDeviceName (32 UTF-16 units)   64 dmSpecVersion 0x401   66 dmDriverVersion 0x400
//   68 dmSize 220   70 dmDriverExtra 1489   72 dmFields   76 dmOrientation   78 dmPaperSize
//   80 dmPaperLength   82 dmPaperWidth   86 dmCopies   88 dmDefaultSource   90 dmPrintQuality
//   92 dmColor   94 dmDuplex   96 dmYResolution   98 dmTTOption   102 dmFormName (32 units)
//   168 dmBitsPerPel
//
// Private part (offsets from the start of the whole device mode):
//    220  4      tag "PRNP"
//    224  6      zero
//    230  i16    rotation flag: 1 when the orientation setting is 2 or 3 (turned by 180 degrees)
//    232  i16    4
//    234  i16    language number; -1 none
//    236  656    custom-command block of the configuration library; zero by default
//    892  i16    printer family (printer constant AdvancedDlg)
//    894  i16    bidirectional mode (printer constant BiDir; 12 is kept as 2 while Switch1 is set)
//    896  i16    forced-settings mark: 0 from the driver, 1 from the configuration library
//    898  u16    CRC-16 of the private part (see StampDevModeChecksum)
//    900  4 x 80 memory-card content file names of slots 0-3
//   1220  107 x i32  job settings 300-406 in id order
//   1648  the trailer, through which other versions of this layout are recognised:
//         1648 i16 settings count 107   1650 i16 slot-name count 4   1652 i16 slot-name length 80
//         1654 i16 length of block A 670 (block A is bytes 230-899)
//         1656 32  model name, NUL-terminated   1688 i16 marker 1   1690 4 tag "TPMR"
//         1694 i16 mode   1696 i16 version 509   1698 i16 model class (100 or 410)
//         1700 9   the label application's signature
//
// A device mode of another version has other counts and lengths; its trailer is found from the
// end of its private part (dmSize + dmDriverExtra) and the settings, slot names and block A lie
// before the trailer in that order, backwards: settings end at end - 61.
//
// The label application's marks, shared with that application:
//   - signatures (the last 9 bytes of the private part): the first form "TAVOLAB1" and a NUL,
//     written by this driver and by the application's current build; the second form
//     "TAVOLAB2" and a NUL, written by the application's other build. Both are accepted.
//   - trailer modes: 0 is a device mode of the driver or of the configuration library. The
//     application marks a device mode of its own jobs with either the fixed mode 0x4C41
//     (the bytes 'A' 'L') or with 0x4000 + the trailer's version (0x41FD for version 509).
//
// Sizes: a device mode is trusted to hold dmSize + dmDriverExtra bytes, the spooler's contract;
// code that takes device-mode bytes from outside checks that first with DevModeFitsBuffer. Every
// function below then touches only fields inside that size: one whose private part is too short
// for what it reads or writes refuses (or reads the field as missing) and writes nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/base.h"

namespace pella {

struct PrinterDefinition;

constexpr int kPublicDevModeSize = 220;
constexpr int kPrivateDevModeSize = 1489;
constexpr int kDriverDevModeSize = kPublicDevModeSize + kPrivateDevModeSize;

constexpr std::uint16_t kDevModeSpecVersion = 0x401;
constexpr std::uint16_t kDevModeDriverVersion = 0x400;

// The whole device mode as bytes; fields only through the offsets.
struct DriverDevmode {
  std::uint8_t bytes[kDriverDevModeSize];
};

// Offsets of the public fields.
enum PublicDevModeOffset : int {
  kDmDeviceName = 0,
  kDmSpecVersion = 64,
  kDmDriverVersion = 66,
  kDmSize = 68,
  kDmDriverExtra = 70,
  kDmFields = 72,
  kDmOrientation = 76,
  kDmPaperSize = 78,
  kDmPaperLength = 80,
  kDmPaperWidth = 82,
  kDmCopies = 86,
  kDmDefaultSource = 88,
  kDmPrintQuality = 90,
  kDmColor = 92,
  kDmDuplex = 94,
  kDmYResolution = 96,
  kDmTTOption = 98,
  kDmFormName = 102,
  kDmBitsPerPel = 168,
};
constexpr int kDmNameChars = 32;  // UTF-16 units of dmDeviceName and dmFormName

// Offsets of the private part in this driver's layout (from the start of the device mode).
enum PrivateDevModeOffset : int {
  kPdmTag = 220,
  kPdmRotationFlag = 230,
  kPdmAlwaysFour = 232,
  kPdmLanguage = 234,
  kPdmCustomCommands = 236,
  kPdmFamily = 892,
  kPdmBidirectional = 894,
  kPdmForcedMark = 896,
  kPdmChecksum = 898,
  kPdmCardNames = 900,
  kPdmSettings = 1220,
  kPdmTrailer = 1648,
  kPdmTrailerMode = 1694,
  kPdmSignature = 1700,
};
constexpr int kPdmCustomCommandsSize = 656;
constexpr int kPdmBlockAStart = 230;  // block A: rotation flag to checksum
constexpr int kPdmBlockALength = 670;

// The trailer, read backwards from the end of the private part.
enum TrailerOffsetFromEnd : int {
  kTrailerSignature = 9,
  kTrailerModelClass = 11,
  kTrailerVersion = 13,
  kTrailerMode = 15,
  kTrailerTag = 19,
  kTrailerMarker = 21,
  kTrailerModelName = 53,
  kTrailerBlockALength = 55,
  kTrailerNameLength = 57,
  kTrailerNameCount = 59,
  kTrailerSettingsCount = 61,  // also where the settings array ends
};
constexpr int kTrailerSize = 61;
constexpr int kTrailerModelNameSize = 32;

constexpr int kDevModeSettingCount = 107;
constexpr int kDevModeCardSlots = 4;
constexpr int kDevModeCardNameSize = 80;
constexpr std::int16_t kTrailerMarkerValue = 1;
constexpr std::int16_t kTrailerVersionValue = 509;
constexpr std::int16_t kModelClassDefault = 100;
constexpr std::int16_t kModelClassWide = 410;

constexpr int kSignatureSize = 9;
inline constexpr char kLabelAppSignature1[kSignatureSize + 1] = "TAVOLAB1";
inline constexpr char kLabelAppSignature2[kSignatureSize + 1] = "TAVOLAB2";
constexpr std::int16_t kDriverMode = 0;
constexpr std::int16_t kLabelAppModeFixed = 0x4C41;
constexpr std::int16_t kLabelAppModeVersionBase = 0x4000;

// dmFields bits.
enum : std::uint32_t {
  DM_ORIENTATION = 0x00000001,
  DM_PAPERSIZE = 0x00000002,
  DM_PAPERLENGTH = 0x00000004,
  DM_PAPERWIDTH = 0x00000008,
  DM_COPIES = 0x00000100,
  DM_DEFAULTSOURCE = 0x00000200,
  DM_PRINTQUALITY = 0x00000400,
  DM_COLOR = 0x00000800,
  DM_DUPLEX = 0x00001000,
  DM_YRESOLUTION = 0x00002000,
  DM_TTOPTION = 0x00004000,
  DM_FORMNAME = 0x00010000,
  DM_BITSPERPEL = 0x00040000,
};
// What the default device mode fills in.
constexpr std::uint32_t kDefaultDevModeFields = 0x56F0F;
// What a paper selection writes.
constexpr std::uint32_t kPaperFields = DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME;

constexpr std::int16_t kUserDefinedPaperCode = 256;

// ---- Size and kind ----

// True when `size` bytes hold the header (dmSize and dmDriverExtra) and the dmSize +
// dmDriverExtra bytes it declares. Callers check device modes from outside with it first.
bool DevModeFitsBuffer(const void* devmode, std::size_t size);
// dmSize + dmDriverExtra.
std::size_t DevModeTotalSize(const void* devmode);
// A public field of `size` bytes at `offset` lies inside dmSize (older, shorter DEVMODEs lack
// the last fields).
bool DevModePublicFieldFits(const void* devmode, int offset, int size);
// dmSize 220, dmDriverExtra > 3 and the tag PRNP.
int HasPrivateDevMode(const void* devmode);
// dmSpecVersion 0x401, dmDriverVersion 0x400, dmSize 220 and HasPrivateDevMode.
int IsDriverDevModeVersion(const void* devmode);
// IsDriverDevModeVersion with dmDriverExtra exactly 1489: the full layout above.
int IsDriverDevMode(const void* devmode);
// HasPrivateDevMode, dmDriverExtra >= 29 and either accepted signature at the end.
int HasLabelAppSignature(const void* devmode);
// The first signature form and a trailer mode that marks the label application's own job.
int IsLabelAppDevMode(const void* devmode);
// 0 for null; by dmSize: 188 gives 0x320, 212 gives 0x400, 220 gives 0x401, other sizes their
// dmSpecVersion.
int DevModeVersionFromSize(const void* devmode);
// True when the private part reaches past the job-settings array (job settings can be read).
bool DevModeHasSettings(const void* devmode);

// ---- Checksum ----

// The CRC-16 (initial value 0) over the private part. Stores the new form (rotation flag,
// language, trailer mode and checksum field taken as 0) and returns 1 when the value found there
// matched the new form or the old one (only the checksum field taken as 0). 0, with nothing
// written, unless IsDriverDevModeVersion and the private part reaches the trailer mode (1694).
int StampDevModeChecksum(void* devmode);
// The same test without writing anything.
int CheckDevModeChecksum(const void* devmode);
// 0 for null; 1 for a trailer mode that marks the label application's job; otherwise
// CheckDevModeChecksum. Never changes the device mode.
int IsPrivateDevModeValid(const void* devmode);

// ---- Trailer ----

// Writes 4 at 232, -1 at 234 and the trailer: counts 107, 4, 80, 670, marker 1, tag TPMR, mode
// 0, version 509, the model class from the model name already stored at 1656, the first
// signature. 0 (nothing written) unless the device mode has the full driver layout.
int InitPrivateDevModeTrailer(void* devmode);

// ---- Job settings ----

// 300-303 the public fields; 304 from dmOrientation and the rotation flag; 305 the private value
// from 32769 up, else dmCopies; 306-406 the private values; 452 DefaultModule, 453 MemorySize and
// 455 Overlay derived from the card slots. 0x7FFF for other ids and for a field the device mode
// does not hold.
std::int32_t GetDevModeSetting(const void* devmode, int id);
// Writes 300-406 into the private array, and 300-305 also into their public fields (304: odd
// values landscape, values above 1 set the rotation flag). Other ids, and fields the device mode
// does not hold, are left alone.
void SetDevModeSetting(void* devmode, int id, std::int32_t value);
void CopyDevModeSetting(void* target, const void* source, int id);
// 4 when DefaultProduction (380) is set and the mask has bit 8; else the first slot 0-3 whose
// MCSlotType shares a bit with the mask; -1 when none.
int FindDevModeSlotByType(const void* devmode, std::int32_t mask);

// ---- Memory-card file names ----

// Copies the content-file name of slot 0-3 into the buffer and returns its length. A name that
// does not end within its 80 bytes or is not a plain file name (holds '\', '/', ':' or "..")
// counts as no card: 0 with an empty buffer, as for an empty name or a device mode without the
// full layout.
int GetDevModeCardName(const void* devmode, int slot, char* buffer, std::size_t capacity);
// Stores a name (at most 79 characters, NUL-padded); 0 when the name is not plain, too long,
// or the device mode lacks the full layout.
int SetDevModeCardName(void* devmode, int slot, const char* name);

// ---- Building, merging, copying ----

// The default device mode of a definition into a buffer of kDriverDevModeSize bytes. The device
// name (UTF-16, may be null) is kept to 31 units and a NUL. 0 for a null buffer, else 1.
int BuildDefaultDevMode(void* buffer, const WCHAR* device_name,
                        const PrinterDefinition* definition);
// Merges an application's device mode into the default device mode `target`: its paper (with
// the paper selection and clamping), orientation and copies, and with the label application's
// signature its private settings. Nothing changes unless the source is a 220-byte DEVMODEW of
// versions 0x401/0x400, the definition is given and the target is a full driver device mode.
// The printer handle (may be null) lists the spooler's forms. Always 1.
int MergeDevMode(void* target, const void* source, HANDLE printer,
                 const PrinterDefinition* definition);
// Copies the public part (the smaller dmSize), keeps the target's own versions and sizes, and
// converts the private settings of a signed source (or, failing that and with raw_copy, copies
// the private bytes as they are). The target is stamped only when it has the full layout. The number of public bytes copied, -1 when either version
// is 0 or either public part is too short to hold its own sizes (72 bytes).
int CopyDevMode(const void* source, void* target, int raw_copy);
// Converts the source's private settings into the target through both trailers (see the
// layout): 1 when converted, 0 at the first check that fails. Every count and length taken
// from a trailer is checked against that device mode's size first.
int ConvertPrivateDevMode(const void* source, void* target);
// The forced-settings mark (896); 0 unless the private part exists and reaches it.
std::int16_t GetDevModeForcedMark(const void* devmode);
// With a trailer version whose last two decimal digits exceed 6 and a language above 0, sets
// the string offset of the language resources (0 for language 1, language x 1000 above).
void ApplyDevModeLanguage(const void* devmode);

}  // namespace pella
