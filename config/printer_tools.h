// Entry points for a host that runs the printer tools without the pages that open them: a tool
// session for a printer (the property sheet's session, holding its UiData), the printer set-up
// dialog, the printer queries and a raw job. Plain C, found by name as the spooler's entry
// points are.
#pragma once

#include "config/config_library.h"
#include "win/base.h"
#include "win/ui.h"

// A session for the printer, or null when its definition or information cannot be had.
PELLA_CONFIG_EXPORT void* PellaOpenToolSession(HANDLE printer);
PELLA_CONFIG_EXPORT void PellaCloseToolSession(void* session);
// The model set-up dialog's template: AdvancedDlg + 50.
PELLA_CONFIG_EXPORT int PellaSetupDialogTemplate(void* session);
// Shows the printer set-up dialog modally as that template (0: the model set-up dialog,
// AdvancedDlg + 50), or the RFID set-up (250), RFID options (370), field-code (294) or the
// family's extra-settings dialog (AdvancedDlg + 100); the dialog's result, -1 when the template
// does not exist.
PELLA_CONFIG_EXPORT INT_PTR PellaShowSetupDialog(void* session, int template_id);
// The status query into the session's settings; the number of settings stored.
PELLA_CONFIG_EXPORT int PellaQueryPrinterStatus(void* session);
// A job setting of the session's device mode.
PELLA_CONFIG_EXPORT int PellaGetToolSetting(void* session, int id);
// One status register inside an exchange of its own: 1 with its text, else 0.
PELLA_CONFIG_EXPORT int PellaQueryRegister(void* session, const char* name, char* text, int size);
// The media status: 1 with the media choice and flag, else 0.
PELLA_CONFIG_EXPORT int PellaQueryMedia(void* session, int* media, int* flag);
// The number the printer answers to the command.
PELLA_CONFIG_EXPORT int PellaQueryNumber(void* session, const char* command);
// One raw job of those bytes.
PELLA_CONFIG_EXPORT BOOL PellaSendRawJob(void* session, const char* name, const void* bytes,
                                         DWORD count);
