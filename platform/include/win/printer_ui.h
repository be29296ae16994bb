// The printer-interface protocol between the spooler and a printer driver's configuration
// library: the argument blocks of its exports and the numbers of the device-mode conversions
// and capability queries. Declared here from what the configuration library uses; the numbers
// are those the spooler and applications pass.
#pragma once

#include "win/base.h"
#include "win/spooler.h"

extern "C" {

// DevQueryPrintEx's block: may the job with this device mode print on the printer?
struct DEVQUERYPRINT_INFO {
  WORD cbSize;
  WORD Level;
  HANDLE hPrinter;
  const DEVMODEW* pDevMode;  // the job's device mode, or null
  LPWSTR pszErrorStr;        // receives the reason when the answer is no
  DWORD cchErrorStr;         // characters pszErrorStr holds
  DWORD cchNeeded;           // characters the whole reason needs, with its NUL
};

// DrvConvertDevMode's modes.
enum : DWORD {
  CDM_CONVERT = 0x01,
  CDM_CONVERT351 = 0x02,
  CDM_DRIVER_DEFAULT = 0x04,
};

// DrvDeviceCapabilities' indexes.
enum : WORD {
  DC_FIELDS = 1,
  DC_PAPERS = 2,
  DC_PAPERSIZE = 3,
  DC_MINEXTENT = 4,
  DC_MAXEXTENT = 5,
  DC_BINS = 6,
  DC_DUPLEX = 7,
  DC_SIZE = 8,
  DC_EXTRA = 9,
  DC_VERSION = 10,
  DC_DRIVER = 11,
  DC_BINNAMES = 12,
  DC_ENUMRESOLUTIONS = 13,
  DC_FILEDEPENDENCIES = 14,
  DC_TRUETYPE = 15,
  DC_PAPERNAMES = 16,
  DC_ORIENTATION = 17,
  DC_COPIES = 18,
  DC_BINADJUST = 19,
  DC_EMF_COMPLIANT = 20,
  DC_MEDIAREADY = 29,
};
constexpr DWORD GDI_ERROR = 0xFFFFFFFF;
constexpr WORD DMBIN_MANUAL = 4;
constexpr int kBinNameChars = 24;    // DC_BINNAMES field
constexpr int kPaperNameChars = 64;  // DC_PAPERNAMES field

// The document sheet's block (DocumentProperties).
struct DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  const DEVMODEW* pdmIn;  // the caller's device mode, or null
  DEVMODEW* pdmOut;       // where the result goes, or null
  DWORD cbOut;            // bytes pdmOut holds; set to the size the driver needs
  DWORD fMode;            // DM_* below
};
enum : DWORD { DM_UPDATE = 1, DM_COPY = 2, DM_PROMPT = 4, DM_MODIFY = 8 };

// The device sheet's block (printer properties).
struct DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
};

}  // extern "C"
