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
// The model set-up dialog's template (AdvancedDlg + 50 for most families).
PELLA_CONFIG_EXPORT int PellaSetupDialogTemplate(void* session);
// Shows a set-up dialog modally: 0 or the model set-up dialog's template opens the model's own
// set-up dialog (OpenModelSetupDialog), 255 the interface settings, 277 the serial set-up, 250
// the RFID set-up, 370 the RFID options, 294 the field codes, AdvancedDlg + 100 the family's
// extra settings, 111 the memory-card manager, 117 the tool plug-ins page, any other template
// the printer set-up dialog. The dialog's result, -1 when the template does not exist.
PELLA_CONFIG_EXPORT INT_PTR PellaShowSetupDialog(void* session, int template_id);
// The status query into the session's settings; the number of settings stored.
PELLA_CONFIG_EXPORT int PellaQueryPrinterStatus(void* session);
// A job setting of the session's device mode.
PELLA_CONFIG_EXPORT int PellaGetToolSetting(void* session, int id);
// One status register inside an exchange of its own: 1 with its text, else 0.
PELLA_CONFIG_EXPORT int PellaQueryRegister(void* session, const char* name, char* text, int size);
// The media status: 1 with the media choice and flag, else 0.
PELLA_CONFIG_EXPORT int PellaQueryMedia(void* session, int* media, int* flag);
// The number the printer answers to the command: 1 with *value when the reply is a whole
// number, else 0.
PELLA_CONFIG_EXPORT int PellaQueryNumber(void* session, const char* command, int* value);
// One raw job of those bytes.
PELLA_CONFIG_EXPORT BOOL PellaSendRawJob(void* session, const char* name, const void* bytes,
                                         DWORD count);
