// The block every page and dialog of the configuration library receives (`UiData`) and the
// state of one property sheet (`PropertySheetSession`) that holds it. The pages of the sheets
// add the fields of their own as they land.
#pragma once

#include <cstdint>

#include "common/definitions/device_mode.h"
#include "common/definitions/stock_papers.h"
#include "config/tools/barcode_fonts.h"
#include "win/ui.h"

namespace pella::config {

constexpr std::uint32_t kUiDataMagic = 170;  // every page checks it when it opens

struct PropertySheetSession;

// The printer's command fonts while a page edits them: count 528-byte records and their names
// (at most 39 characters each), both from the C heap; the font being edited and what the editor
// does with it.
constexpr int kCommandFontNameSize = 40;
struct CommandFontList {
  std::int32_t current;   // the selected font, -1 none
  std::int32_t count;     // fonts in the arrays
  std::uint8_t* records;  // count CommandFontRecords
  char (*names)[kCommandFontNameSize];
  std::int32_t editor_command;  // 101 the editor adds a font, 104 it edits the current one
  std::int32_t changed;         // the list differs from the printer's data
  std::int32_t writable;        // the printer's data can be written
};

// Slots of the page windows, in the order the settings-file import walks them.
enum PageWindowSlot : int {
  kOptionsPageWindow,
  kMainPageWindow,
  kStocksPageWindow,
  kCustomCommandsPageWindow,
  kMemoryCardPageWindow,
  kDriverOptionsPageWindow,
  kCodePagesPageWindow,
  kBarcodeFontsPageWindow,
  kCommandFontsPageWindow,
  kDitheringPageWindow,
  kPageWindowCount,
};

struct UiData {
  std::uint32_t magic;                  // kUiDataMagic
  std::int32_t unit;                    // UnitMM: 0 inch, 1 centimetre, 3 millimetre
  std::int32_t page_width;              // PageWidth, 0.1 mm
  std::int32_t page_height;             // PageHeight, 0.1 mm
  std::int32_t gap_length;              // GapLen, 0.1 mm (one family only, else 0)
  std::int32_t orientation;             // Orientation
  std::int32_t x_offset;                // XOffset
  std::int32_t y_offset;                // YOffset
  std::int32_t quantity;                // Quantity
  std::int32_t speed;                   // Speed
  std::int32_t darkness;                // Darkness
  std::int32_t stock_index;             // chosen stock: position in the whole list, 0 user defined
  const PrinterDefinition* definition;  // the printer's definition (not owned)
  std::uint8_t working_devmode[2 * kDriverDevModeSize];  // the device mode the pages edit
  HANDLE printer;                                        // the printer the pages and tools talk to
  std::int32_t cancelled;               // 1 when the sheet ended other than with OK
  PropertySheetSession* session;        // the owning session
  HMODULE stocks_owner;                 // stocks page: the module that opened it
  std::int32_t current_stock;           // stocks page: selected stock (0-based), -1 none
  std::int32_t pending_stock_command;   // stocks page: 101 new, 104 edit, or 0
  std::int32_t page_mode_flag;          // read by two pages; nothing sets it
  HWND page_windows[kPageWindowCount];  // each page's window once it opened
  StockPaperList stocks;                // the printer's stock papers
  PropertySheetSession* page_session;   // set when a page is added; reaches the callback
  std::int32_t stocks_changed;          // the stock list changed and is to be saved
  std::int32_t current_subdialog;       // template of the last modal dialog opened
  // Set-up values the printer set-up dialog sends in its C-commands.
  std::int32_t setup_interface;       // 1 for box 155, + 2 for box 156 of the set-up dialog
  std::int32_t setup_print;           // box 108 of the set-up dialog
  std::int32_t setup_option;          // box 115 of the options page (templates 206 and 223)
  std::int32_t setup_adjustment1;     // scroll bar 113 of that options page
  std::int32_t setup_adjustment2;     // scroll bar 114 of that options page
  HWND options_dialog;                // the options page while it runs as a modal dialog
  std::int16_t custom_command_event;  // custom commands page: the event shown, -1 before the first
  BarcodeFontList barcode_fonts;  // barcode-fonts page: the printer's barcode fonts
  // Command fonts page and editor.
  CommandFontList command_fonts;
  // Memory-card page: the missing-production-slot question was asked since the last change.
  std::int32_t card_production_warned;
};

constexpr int kMostSheetPages = 12;

struct PropertySheetSession {
  HANDLE sheet;                           // hComPropSheet of the INIT call
  PFNCOMPROPSHEET callback;               // pfnComPropSheet of the INIT call
  DriverDevmode devmode;                  // default, merged with the printer's and the caller's
  HANDLE printer;                         // the caller's printer handle (not closed here)
  LONG_PTR about_page;                    // the About page's handle, 0 when none was added
  LONG_PTR start_page;                    // the first page's handle; the result is set on it
  HANDLE heap;                            // the private heap that holds the session
  PrinterDefinition* definition;          // loaded for the printer, freed at destroy
  WCHAR* driver_name;                     // PRINTER_INFO_2 pDriverName, on the heap
  bool resources_loaded;                  // the language libraries hold a reference for it
  PROPSHEETPAGEW pages[kMostSheetPages];  // each added page\'s record
  UiData ui;
};

}  // namespace pella::config
