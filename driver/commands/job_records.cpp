// Commands that keep, change or answer the label application's records of the job. Every
// payload offset below counts from the start of the payload (its length word); every read and
// write stays inside the payload's capacity, and a block that lies behind the payload in the
// record (RFID data, the EPC field table) is read only as far as the record holds it.
#include "driver/commands/job_records.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

#include "common/definitions/definition_fonts.h"
#include "common/definitions/definition_lookup.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "driver/core/job_values.h"
#include "driver/ddi/page_sequencing.h"
#include "win/base.h"
#include "win/spooler.h"

namespace pella::driver {
namespace {

// ---- Cut and batch ----

// Option ids of the cut-and-batch command besides the parameter ids it names.
constexpr std::int32_t kOptionNone = 0;
constexpr std::int32_t kOptionCutter = 1;       // the cutter, as on printers without a cutter list
constexpr std::int32_t kMemoryResetReason = 3;  // printer memory cleared on the application's word

bool IsCutterOption(std::int32_t option) {
  return option == kParamCutter || option == kOptionCutter;
}

// Step 1: whether the chosen option uses the cutter on this printer family.
bool UsesCutter(std::int32_t option, std::int32_t printer_type, std::int32_t dialog) {
  if (IsCutterOption(option)) return true;
  if (printer_type == 490 && (option == kParamSwitch8 || option == kParamSwitch5)) return true;
  return dialog == 205 && (option == 311 || option == kParamSensorType);
}

// Steps 2 and 3: the families whose switches stand for the options clear them all, then set
// the one chosen.
void ResetFamilySwitches(DeviceState* state, std::int32_t option, std::int32_t value,
                         std::int32_t printer_type, std::int32_t dialog) {
  if (printer_type == 1100) {
    SetJobValue(state, kParamSwitch4, 0);
    SetJobValue(state, kParamSwitch5, 0);
  } else if (printer_type == 955) {
    SetJobValue(state, kParamSwitch6, 0);
  }
  auto reset_and_choose = [&](std::initializer_list<int> switches) {
    for (int id : switches) SetJobValue(state, id, 0);
    if (value != 0 && std::find(switches.begin(), switches.end(), option) != switches.end())
      SetJobValue(state, option, 1);
  };
  if (dialog == 209) reset_and_choose({kParamSlashedZero, kParamSwitch6, kParamSwitch7});
  if (dialog == 241) reset_and_choose({kParamSwitch1, kParamSwitch2});
}

// Step 5: the cut interval of the option, setting the parameters that go with it.
std::int32_t CutInterval(DeviceState* state, std::int32_t quantity, std::int32_t option,
                         std::int32_t value, std::int32_t dialog) {
  if (GetJobValue(state, kParamBatchCut) != 0 && option == kOptionNone) return quantity;
  const bool whole_batch = value == quantity;
  switch (option) {
    case kParamCutter:
    case kOptionCutter:
      if (dialog == 209) SetJobValue(state, kParamRibbonSaver, 2);
      if (dialog == 218) SetJobValue(state, kParamPrintMode, 2);
      if (dialog == 237) SetJobValue(state, kParamSwitch8, 0);
      if (dialog == 241) SetJobValue(state, kParamSwitch5, 0);
      return value;
    case kParamSensorType:  // batch marker
      SetJobValue(state, kParamSensorType, whole_batch ? 5 : 0);
      return 0;
    case 311:  // batch separator
      SetJobValue(state, kParamSensorType, whole_batch ? 6 : 0);
      return 0;
    case kParamSwitch5:
      SetJobValue(state, kParamSwitch5, 1);
      SetJobValue(state, kParamSwitch8, 0);
      return 1;
    case kParamSwitch8:
      SetJobValue(state, kParamSwitch8, whole_batch ? 1 : 0);
      return 1;
    case kParamSwitch4:
      SetJobValue(state, kParamSwitch4, 1);
      return 0;
    case kParamSwitch6:
      SetJobValue(state, kParamSwitch6, 1);
      return 1;
    default:
      return 0;
  }
}

// ---- Export job ----

// The export job record as the application sends it and the DeviceState keeps it.
constexpr int kExportRecordBytes = 170;
constexpr int kExportSecondForm = 122;  // 90..121 first form, 122..169 second form
constexpr int kExportKind = 2;
constexpr int kExportNames1To5 = 4;     // five names of 16 bytes
constexpr int kExportVariants = 84;     // variant fields a, b, c (i16 each)
constexpr int kExportNames6And7 = 90;   // Data prefix and suffix
constexpr int kExportNames8To10 = 122;  // copy-count tag, cutter tag, form name
constexpr int kExportNameBytes = 16;

void LoadExportRecord(const DeviceState* state, unsigned char* record) {
  std::memcpy(record, state->export_job, sizeof state->export_job);
  StoreU16(record + sizeof state->export_job, static_cast<std::uint16_t>(state->export_job_extra));
}
void SaveExportRecord(DeviceState* state, const unsigned char* record) {
  std::memcpy(state->export_job, record, sizeof state->export_job);
  state->export_job_extra = LoadI16(record + sizeof state->export_job);
}

// ---- RFID data blocks ----

constexpr int kRfidHeaderBytes = 153;    // current form: header size, data at 152
constexpr int kRfidOldHeaderBytes = 21;  // old form: header size, data at 20
constexpr int kRfidDataOffset = 152;
constexpr int kRfidOldDataOffset = 20;
constexpr int kRfidDataLength = 8;  // i16 n
constexpr int kRfidSlotIndex = 6;   // i16, the block offset
constexpr int kRfidKindBit = 20;    // u32, current form only

// The single slot of a kind bit 1, 2, 4 ... 128, or null for any other kind.
RfidDataSlot* SingleSlotOfKind(PrinterDefinition* definition, std::uint32_t kind) {
  for (int i = 0; i < kRfidSingleSlots; ++i)
    if (kind == (1u << i)) return &definition->rfid_single[i];
  return nullptr;
}

// Replaces a slot's block by a zeroed block of `size` bytes; null (the slot empty) when it
// cannot be allocated.
std::uint8_t* ReplaceSlotBlock(RfidDataSlot* slot, std::uint32_t size) {
  FreeRfidDataSlot(slot);
  auto* block = static_cast<std::uint8_t*>(GlobalAlloc(GPTR, size));
  if (!block) return nullptr;
  *slot = {block, block, size};
  return block;
}

// ---- Label-application block ----

// The definition's export description as the application reads it: capability flags, name
// count, the names and their flags, then room the application keeps for itself.
constexpr int kInfoBlockBytes = 644;
constexpr int kInfoCapabilities = 2;
constexpr int kInfoNameCount = 66;
constexpr int kInfoNames = 68;
constexpr int kInfoNameFlags = 580;
constexpr int kInfoNameLength = 580;  // ExportNameLenght, written over the first flags

// ---- Web page ----

constexpr int kWebReplyBytes = 517;
constexpr int kWebBrowserFlag = 4;
constexpr int kWebAddress = 6;
constexpr int kWebAddressBytes = 255;
constexpr int kWebReserved = 261;
constexpr int kWebReservedBytes = 256;
constexpr char kWebScheme[] = "http://";

constexpr char16_t kMonitorsKey[] = u"SYSTEM\\CurrentControlSet\\Control\\Print\\Monitors\\";
constexpr char16_t kIpAddressValue[] = u"IPAddress";
constexpr DWORD kIpAddressBytes = 512;

bool SameName(const WCHAR* a, const WCHAR* b) {
  auto lower = [](WCHAR c) { return c >= u'A' && c <= u'Z' ? static_cast<WCHAR>(c + 32) : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}

// The description of the port named `port`: the name of the monitor that serves it.
std::u16string PortMonitorName(const WCHAR* port) {
  DWORD count = 0;
  BYTE* list = ReadPortList(&count);
  std::u16string monitor;
  if (!list) return monitor;
  const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(list);
  for (DWORD i = 0; i < count; ++i) {
    if (ports[i].pPortName && SameName(ports[i].pPortName, port) && ports[i].pDescription) {
      monitor = ports[i].pDescription;
      break;
    }
  }
  GlobalFree(list);
  return monitor;
}

// The `IPAddress` text of the port under its monitor's key; empty when missing or not a text.
std::u16string ReadIpAddressValue(const std::u16string& monitor, const WCHAR* port) {
  std::u16string path = kMonitorsKey + monitor + u"\\Ports\\" + port;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
    return {};
  WCHAR value[kIpAddressBytes / 2 + 1] = {};
  DWORD type = REG_NONE;
  DWORD size = kIpAddressBytes;
  const LONG status =
      RegQueryValueExW(key, kIpAddressValue, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || type != REG_SZ) return {};
  value[std::min<DWORD>(size, kIpAddressBytes) / 2] = 0;
  return value;
}

// Appends `part` to `text`, cut so that the text stays within `room` characters.
void AppendCut(std::string& text, const char* part, std::size_t room) {
  if (text.size() < room) text.append(part, std::min(std::strlen(part), room - text.size()));
}

}  // namespace

// ---- Overlay switches ----

std::int32_t OverlayStartSwitch(const DeviceState* state) {
  const PrinterDefinition* d = state ? state->definition : nullptr;
  if (!d || !d->overlay_switches_kept) return 1;
  // Payload offset 2: the high half of the first word.
  return static_cast<std::int16_t>(static_cast<std::uint32_t>(d->overlay_switches[0]) >> 16);
}

std::int32_t OverlayEndSwitch(const DeviceState* state) {
  const PrinterDefinition* d = state ? state->definition : nullptr;
  if (!d || !d->overlay_switches_kept) return 1;
  // Payload offset 4: the low half of the second word.
  return static_cast<std::int16_t>(d->overlay_switches[1] & 0xFFFF);
}

std::int32_t StoreOverlaySwitches(DeviceState* state, CommandPayload& payload) {
  PrinterDefinition* d = state->definition;
  if (!d) return 0;
  // The first two words are kept; the last two are cleared in the kept copy.
  d->overlay_switches[0] = payload.I32(0);
  d->overlay_switches[1] = payload.I32(4);
  d->overlay_switches[2] = 0;
  d->overlay_switches[3] = 0;
  d->overlay_switches_kept = 1;
  return 1;
}

// ---- Commands ----

std::int32_t SetCutAndBatch(DeviceState* state, CommandPayload& payload) {
  std::int32_t quantity = payload.I32(2);
  const std::int32_t option = payload.I16(6);
  const std::int32_t value = payload.I16(8);
  // The reset flag is there only when the payload is long enough to hold it.
  const std::int32_t reset = payload.I16(10);
  const std::int32_t printer_type = GetJobValue(state, kParamPrinterType);
  const std::int32_t dialog = GetJobValue(state, kParamAdvancedDlg);

  SetJobValue(state, kParamCutterUsed, UsesCutter(option, printer_type, dialog) ? 1 : 0);
  ResetFamilySwitches(state, option, value, printer_type, dialog);
  if (option == kParamSensorType && GetJobValue(state, kParamSensorType) > 4)
    SetJobValue(state, kParamSensorType, 0);
  const std::int32_t interval = CutInterval(state, quantity, option, value, dialog);
  // A printer that counts cuts, not labels, gets the number of cuts (computed wide, so that
  // no quantity overflows the division).
  if (GetJobValue(state, kParamCutMultiply) != 0 && interval != 0)
    quantity = static_cast<std::int32_t>(static_cast<std::int64_t>(quantity) / interval);
  if (dialog == 203 || dialog == 235) SetJobValue(state, kParamPrintMode, interval);
  SetJobValue(state, kParamCutter, interval);
  SetJobValue(state, kParamQuantity, quantity);

  if (reset != 0 && GetJobValue(state, kParamPageNum) != 0) {
    ClearPrinterMemory(state, kMemoryResetReason);
    state->page_state = 1;
  }
  return 1;
}

std::int32_t StoreExportJob(DeviceState* state, CommandPayload& payload) {
  const std::uint8_t* in = payload.bytes;
  const std::int32_t length = payload.capacity;
  unsigned char record[kExportRecordBytes];
  LoadExportRecord(state, record);
  if (length >= kExportRecordBytes) {
    std::memcpy(record, in, kExportRecordBytes);
  } else {
    // The shorter forms fill the kept record; its length word stays the one kept before.
    std::memcpy(record + kExportKind, in + kExportKind, 2);
    std::memcpy(record + kExportNames1To5, in + kExportNames1To5, 5 * kExportNameBytes);
    if (length >= kExportSecondForm) {
      std::memcpy(record + kExportVariants, in + kExportVariants, 6);
      std::memcpy(record + kExportNames6And7, in + kExportNames6And7, 2 * kExportNameBytes);
    } else {
      // The first form carries only variant fields b and c.
      std::memcpy(record + kExportVariants + 2, in + kExportVariants, 4);
    }
    std::memset(record + kExportNames8To10, 0, 3 * kExportNameBytes);
  }
  SaveExportRecord(state, record);
  state->export_mode = 1;
  return 1;
}

std::int32_t QueryIdentification(DeviceState* state, CommandPayload& payload) {
  char name[kModelNameSize] = {};
  if (state->definition)
    std::memcpy(name, state->definition->model_name,
                strnlen(state->definition->model_name, kModelNameSize - 1));
  payload.PutText(2, name, kModelNameSize);
  payload.PutI16(66, GetJobValue(state, kParamAdvancedDlg));
  payload.PutI16(68, ParseDecimal(GetInstallDefine(107)));
  payload.PutI16(70, GetJobValue(state, kParamVersion));
  payload.PutI16(72, 0);
  payload.PutI16(74, 0);
  return 1;
}

std::int32_t QueryRfidTagType(DeviceState* state, CommandPayload& payload) {
  constexpr int kShortRow = 58;  // 56 bytes and the i16 at 56
  constexpr int kBlockFlags = kRfidTagBlockFlags;
  const std::int32_t length = payload.I16(0);
  const std::int32_t index = payload.I16(2);
  payload.PutI16(4, 0);
  const PrinterDefinition* d = state->definition;
  if (index < 0 || index >= kRfidTagTypeSlots || !d || !d->rfid_tag_types) return 1;
  const std::uint8_t* row = d->rfid_tag_types[index].bytes;
  if (payload.capacity < kRfidTagTypeSize) {
    payload.PutBytes(0, row, kShortRow);
    // Old readers take block flags without any of the six low bits as 8-byte blocks.
    if ((payload.I16(kBlockFlags) & 0x3F) == 0) payload.PutI16(kBlockFlags, 8);
  } else {
    payload.PutBytes(0, row, kRfidTagTypeSize);
  }
  payload.PutI16(0, length);
  payload.PutI16(2, index);
  return 1;
}

std::int32_t StoreRfidDataBlock(DeviceState* state, CommandPayload& payload) {
  PrinterDefinition* d = state->definition;
  if (!d) return 0;
  const bool old_form = payload.capacity < kRfidHeaderBytes;
  const std::int32_t header = old_form ? kRfidOldHeaderBytes : kRfidHeaderBytes;
  const std::int32_t data_at = old_form ? kRfidOldDataOffset : kRfidDataOffset;
  const std::int32_t n = payload.I16(kRfidDataLength);
  // The header and its n data bytes must lie inside the record.
  if (n < 0 || n > payload.record_bytes - header) return 0;

  const auto kind = static_cast<std::uint32_t>(payload.I32(kRfidKindBit));
  RfidDataSlot* slot = old_form ? nullptr : SingleSlotOfKind(d, kind);
  if (!slot) {
    const std::int32_t index = payload.I16(kRfidSlotIndex);
    if (index < 0 || index >= kRfidIndexedSlots) return 1;  // no such slot: nothing kept
    slot = &d->rfid_data[index];
  }
  // Kept in the current form: the header widened to 153 bytes, the data at 152.
  const auto size = static_cast<std::uint32_t>(kRfidHeaderBytes + n);
  std::uint8_t* block = ReplaceSlotBlock(slot, size);
  if (!block) return 0;
  if (old_form) {
    std::memcpy(block, payload.bytes, kRfidOldDataOffset);
    StoreU16(block, kRfidHeaderBytes);
    std::memcpy(block + kRfidDataOffset, payload.bytes + data_at, static_cast<std::size_t>(n) + 1);
  } else {
    std::memcpy(block, payload.bytes, size);
  }
  return 1;
}

std::int32_t GetLabelAppInfoBlock(DeviceState* state, CommandPayload& payload) {
  const std::int32_t length = payload.I16(0);
  unsigned char block[kInfoBlockBytes] = {};
  if (const PrinterDefinition* d = state->definition) {
    const ExportDescription& e = d->export_description;
    for (int i = 0; i < kExportFlagCount; ++i)
      StoreU16(block + kInfoCapabilities + 2 * i, static_cast<std::uint16_t>(e.capabilities[i]));
    StoreU16(block + kInfoNameCount, static_cast<std::uint16_t>(e.name_count));
    std::memcpy(block + kInfoNames, e.names, sizeof e.names);
    std::memcpy(block + kInfoNameFlags, e.flags, sizeof e.flags);
  }
  payload.PutBytes(0, block, kInfoBlockBytes);
  payload.PutI16(kInfoNameLength, GetJobValue(state, kParamExportNameLenght));
  payload.PutI16(0, length);
  return 1;
}

std::int32_t ReplaceDefinitionBlob(DeviceState* state, CommandPayload& payload) {
  PrinterDefinition* d = state->definition;
  if (!d) return 0;
  // The table runs from the payload's start over the payload length and the i16 at 64 more
  // bytes, which the record must hold.
  const std::int32_t extra = payload.I16(64);
  if (extra < 0 || extra > payload.record_bytes - payload.capacity) return 0;
  const auto bytes = static_cast<std::uint32_t>(payload.capacity + extra);
  std::uint8_t* block = ReplaceSlotBlock(&d->epc_field_table, bytes + 10);
  if (!block) return 0;
  std::memcpy(block, payload.bytes, bytes);
  d->epc_field_table.size = bytes;
  return 1;
}

std::int32_t FindRfidFieldType(DeviceState* state, CommandPayload& payload) {
  constexpr int kMaxFieldTypes = 10;
  const std::int32_t code = payload.I16(4);
  std::memset(payload.bytes, 0, kRfidFieldTypeSize);
  const PrinterDefinition* d = state->definition;
  const int count =
      d && d->rfid_field_types ? std::min(d->rfid_field_type_count, kMaxFieldTypes) : 0;
  bool found = false;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* type = d->rfid_field_types[i].bytes;
    if (LoadI16(type + kRfidFieldRunningNumber) != code) continue;
    payload.PutBytes(0, type, kRfidFieldTypeSize);  // the last match wins
    found = true;
  }
  // The answer always carries its size, found or not.
  payload.PutI16(0, kRfidFieldTypeSize);
  payload.PutI16(2, 1);
  return found ? 1 : 0;
}

std::int32_t GetWebPageUrl(DeviceState* state, CommandPayload& payload) {
  const std::int32_t browser = GetJobValue(state, kParamWebBrowser);
  payload.PutI16(0, kWebReplyBytes);
  payload.PutI16(2, 1);
  payload.PutI16(kWebBrowserFlag, browser);
  payload.PutText(kWebAddress, "", kWebAddressBytes);
  payload.PutText(kWebReserved, "", kWebReservedBytes);
  if (browser == 0) return 1;
  char ip[kIpAddressBytes + 1] = {};
  std::uint32_t ip_length = sizeof ip;
  if (!GetPortIpAddress(state, ip, &ip_length)) {
    payload.PutI16(kWebBrowserFlag, 0);
    return 1;
  }
  // "http://" prefix address suffix, each part cut so that the whole keeps its terminator.
  constexpr std::size_t kRoom = kWebAddressBytes - 1;
  char prefix[kStringConstantSize] = {};
  char suffix[kStringConstantSize] = {};
  GetJobStringConstant(state, prefix, sizeof prefix, kParamWebBrowserPreffix);
  GetJobStringConstant(state, suffix, sizeof suffix, kParamWebBrowserSuffix);
  std::string address;
  for (const char* part : {kWebScheme, static_cast<const char*>(prefix),
                           static_cast<const char*>(ip), static_cast<const char*>(suffix)})
    AppendCut(address, part, kRoom);
  payload.PutText(kWebAddress, address.c_str(), kWebAddressBytes);
  return 1;
}

bool GetPortIpAddress(DeviceState* state, char* buffer, std::uint32_t* length) {
  if (!IsValidDeviceState(state) || !buffer || !length || *length == 0 || !state->printer)
    return false;
  BYTE* info = ReadPrinterInfo(state->printer);
  if (!info) return false;
  const WCHAR* port_name = reinterpret_cast<const PRINTER_INFO_2W*>(info)->pPortName;
  std::u16string port = port_name ? port_name : u"";
  GlobalFree(info);
  if (port.empty()) return false;
  const std::u16string monitor = PortMonitorName(port.c_str());
  if (monitor.empty()) return false;
  const std::u16string address = ReadIpAddressValue(monitor, port.c_str());
  if (address.empty()) return false;
  char ansi[kIpAddressBytes + 1] = {};
  UnicodeToAnsi(ansi, address.c_str(), static_cast<int>(sizeof ansi));
  const auto written =
      std::min<std::uint32_t>(*length, static_cast<std::uint32_t>(std::strlen(ansi) + 1));
  std::memcpy(buffer, ansi, written - 1);
  buffer[written - 1] = '\0';
  *length = written;
  return true;
}

}  // namespace pella::driver
