// The printer tools for a host without the pages that open them (see printer_tools.h).
#include "config/printer_tools.h"

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "config/tools/card_manager.h"
#include "config/tools/extra_settings_dialog.h"
#include "config/tools/field_codes.h"
#include "config/tools/interface_commands.h"
#include "config/language_resources.h"
#include "config/tools/printer_channel.h"
#include "config/sheets/property_sheets.h"
#include "config/tools/setup_dialog.h"
#include "config/tools/tool_plugins.h"
#include "win/spooler.h"

using namespace pella;
using namespace pella::config;

namespace {
UiData* Ui(void* session) {
  return &static_cast<PropertySheetSession*>(session)->ui;
}

// The procedure of a dialog the tools show by its template: the interface settings, serial
// set-up, RFID and field-code dialogs and the family's extra settings by their own, every other
// template as a printer set-up dialog.
DLGPROC ToolDialogProcedure(const UiData* ui, int template_id) {
  if (template_id == kInterfaceSettingsTemplate) return InterfaceSettingsDialogProc;
  if (template_id == kSerialSetupTemplate) return SerialSetupDialogProc;
  if (template_id == kRfidSetupTemplate) return RfidSetupDialogProc;
  if (template_id == kRfidOptionsTemplate) return RfidOptionsDialogProc;
  if (template_id == kFieldCodeBuilderTemplate) return FieldCodeBuilderDialogProc;
  if (template_id == kToolsPageTemplate) return ToolsPageProc;
  if (template_id == GetPrinterConstant(ui->definition, kParamAdvancedDlg) + kExtraSettingsOffset)
    return ExtraSettingsDialogProc;
  return PrinterSetupDialogProc;
}
}  // namespace

void* PellaOpenToolSession(HANDLE printer) {
  return CreateSession(printer, nullptr, false);
}

void PellaCloseToolSession(void* session) {
  DestroySession(static_cast<PropertySheetSession*>(session), false);
}

int PellaSetupDialogTemplate(void* session) {
  return FindModelSetupDialog(Ui(session)->definition).template_id;
}

INT_PTR PellaShowSetupDialog(void* session, int template_id) {
  UiData* ui = Ui(session);
  if (template_id == 0 || template_id == FindModelSetupDialog(ui->definition).template_id)
    return OpenModelSetupDialog(nullptr, ui);
  if (template_id == kCardManagerTemplate) return ShowCardManager(nullptr, ui);
  return ShowSubDialog(template_id, nullptr, ToolDialogProcedure(ui, template_id), ui);
}

int PellaQueryPrinterStatus(void* session) {
  return QueryPrinterStatus(nullptr, Ui(session));
}

int PellaGetToolSetting(void* session, int id) {
  return GetDevModeSetting(Ui(session)->working_devmode, id);
}

int PellaQueryRegister(void* session, const char* name, char* text, int size) {
  UiData* ui = Ui(session);
  SendMonitorMessage(ui->printer, kOpenDocMessage, kReadBufferSize);
  int valid =
      size > 0 ? QueryStatusRegister(nullptr, ui, name, text, static_cast<std::size_t>(size)) : 0;
  SendMonitorMessage(ui->printer, kCloseDocMessage, kReadBufferSize);
  return valid;
}

int PellaQueryMedia(void* session, int* media, int* flag) {
  MediaStatus status;
  bool read = ReadMediaStatus(Ui(session), &status);
  *media = status.media;
  *flag = status.flag;
  return read ? 1 : 0;
}

int PellaQueryNumber(void* session, const char* command, int* value) {
  std::int32_t number = 0;
  if (!ReadPassThroughNumber(Ui(session), command, &number)) return 0;
  *value = number;
  return 1;
}

BOOL PellaSendRawJob(void* session, const char* name, const void* bytes, DWORD count) {
  UiData* ui = Ui(session);
  if (!StartRawJob(ui, name)) return FALSE;
  BOOL written = WriteRawJob(ui, bytes, count);
  return EndRawJob(ui) && written;
}
