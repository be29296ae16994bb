// The stand-in of the common property-sheet library: a sheet function adds its pages through
// the callback, pages are made when first shown, and page switches, OK and Cancel send the
// notifications in the order the library sends them (win/ui_standin.h), with the sheet
// function hearing the result through SET_RESULT.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui_internal.h"
#include "win/standin.h"

namespace pella::platform {

struct PropertySheetHost {
  struct Page {
    PROPSHEETPAGEW description{};  // the page as added; its address reaches WM_INITDIALOG
    HWND window = nullptr;         // made when first shown
  };
  PFNPROPSHEETUI function = nullptr;
  PROPSHEETUI_INFO info{};
  std::vector<std::unique_ptr<Page>> pages;
  int start = 0;
  int current = -1;
  HWND frame = nullptr;
  bool changed = false;
  std::vector<LRESULT> results;
  std::u16string title;
};

namespace {

std::set<PropertySheetHost*>& OpenSheets() {
  static std::set<PropertySheetHost*> sheets;
  return sheets;
}

PropertySheetHost* FromHandle(HANDLE handle) {
  auto* sheet = static_cast<PropertySheetHost*>(handle);
  return OpenSheets().count(sheet) ? sheet : nullptr;
}

// Page handles are the page's position + 1.
int PageIndex(const PropertySheetHost* sheet, LPARAM handle) {
  if (handle < 1 || static_cast<std::size_t>(handle) > sheet->pages.size()) return -1;
  return static_cast<int>(handle - 1);
}

LRESULT ReportResult(PropertySheetHost* sheet, HANDLE page, LRESULT result) {
  SETRESULT_INFO set_result{sizeof(SETRESULT_INFO), 0, page, result};
  sheet->results.push_back(result);
  sheet->info.Reason = PROPSHEETUI_REASON_SET_RESULT;
  return sheet->function(&sheet->info, reinterpret_cast<LPARAM>(&set_result));
}

LONG_PTR SheetCallback(HANDLE handle, WORD function, LPARAM lparam1, LPARAM lparam2) {
  PropertySheetHost* sheet = FromHandle(handle);
  if (!sheet) return -1;
  switch (function) {
    case CPSFUNC_ADD_PROPSHEETPAGEW: {
      const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lparam1);
      if (!page) return 0;
      auto added = std::make_unique<PropertySheetHost::Page>();
      added->description = *page;
      sheet->pages.push_back(std::move(added));
      return static_cast<LONG_PTR>(sheet->pages.size());
    }
    case CPSFUNC_SET_HSTARTPAGE: {
      int index = PageIndex(sheet, lparam1);
      if (index < 0) return 0;
      sheet->start = index;
      return 1;
    }
    case CPSFUNC_SET_RESULT:
      // A result is set on one of the sheet's pages; any other handle is refused.
      if (PageIndex(sheet, lparam1) < 0) return -1;
      return ReportResult(sheet, reinterpret_cast<HANDLE>(lparam1), lparam2);
    default:
      return -1;
  }
}

// The sheet's frame hears PSM_CHANGED from its pages.
INT_PTR FrameProcedure(HWND frame, UINT message, WPARAM, LPARAM) {
  auto* sheet = reinterpret_cast<PropertySheetHost*>(GetWindowLongPtrW(frame, DWLP_USER));
  if (!sheet || !FromHandle(sheet)) return FALSE;
  if (message == PSM_CHANGED) sheet->changed = true;
  if (message == PSM_UNCHANGED) sheet->changed = false;
  return FALSE;
}

// Sends a page notification and returns what the page put in DWLP_MSGRESULT.
LONG_PTR Notify(PropertySheetHost* sheet, HWND page, UINT code, LPARAM lparam = 0) {
  if (!IsWindow(page)) return 0;
  SetWindowLongPtrW(page, DWLP_MSGRESULT, 0);
  PSHNOTIFY notify{{sheet->frame, 0, code}, lparam};
  SendMessageW(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  DrainPostedMessages();
  return GetWindowLongPtrW(page, DWLP_MSGRESULT);
}

bool ShowPage(PropertySheetHost* sheet, int index) {
  PropertySheetHost::Page& page = *sheet->pages[static_cast<std::size_t>(index)];
  if (!IsWindow(page.window)) {
    page.window = ui::CreateFromTemplate(page.description.hInstance, page.description.pszTemplate,
                                         sheet->frame, page.description.pfnDlgProc,
                                         reinterpret_cast<LPARAM>(&page.description), false);
    DrainPostedMessages();
    if (!page.window) return false;
  }
  sheet->current = index;
  Notify(sheet, page.window, PSN_SETACTIVE);
  return true;
}

}  // namespace

PropertySheetHost* OpenPropertySheet(PFNPROPSHEETUI function, LPARAM init) {
  if (!function) return nullptr;
  auto* sheet = new PropertySheetHost;
  OpenSheets().insert(sheet);
  sheet->function = function;
  sheet->info.cbSize = sizeof(PROPSHEETUI_INFO);
  sheet->info.Version = 0x100;
  sheet->info.Reason = PROPSHEETUI_REASON_INIT;
  sheet->info.hComPropSheet = sheet;
  sheet->info.pfnComPropSheet = SheetCallback;
  sheet->info.lParamInit = init;
  if (function(&sheet->info, init) < 1) {
    if (sheet->info.UserData) {
      sheet->info.Reason = PROPSHEETUI_REASON_DESTROY;
      function(&sheet->info, 0);
    }
    OpenSheets().erase(sheet);
    delete sheet;
    return nullptr;
  }
  PROPSHEETUI_INFO_HEADER header{};
  header.cbSize = sizeof header;
  sheet->info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
  function(&sheet->info, reinterpret_cast<LPARAM>(&header));
  if (header.pTitle) sheet->title = header.pTitle;
  sheet->frame = ui::Create(nullptr, "#32770");
  if (ui::Window* frame = ui::Find(sheet->frame)) {
    frame->dialog_procedure = FrameProcedure;
    frame->slots[DWLP_USER] = reinterpret_cast<LONG_PTR>(sheet);
  }
  if (!sheet->pages.empty()) ShowPage(sheet, sheet->start);
  return sheet;
}

int SheetPageCount(const PropertySheetHost* sheet) {
  return sheet ? static_cast<int>(sheet->pages.size()) : 0;
}

int SheetCurrentPage(const PropertySheetHost* sheet) {
  return sheet ? sheet->current : -1;
}

HWND SheetPageWindow(const PropertySheetHost* sheet, int index) {
  if (!sheet || index < 0 || index >= SheetPageCount(sheet)) return nullptr;
  HWND window = sheet->pages[static_cast<std::size_t>(index)]->window;
  return IsWindow(window) ? window : nullptr;
}

int SheetPageTemplate(const PropertySheetHost* sheet, int index) {
  if (!sheet || index < 0 || index >= SheetPageCount(sheet)) return 0;
  LPCWSTR name = sheet->pages[static_cast<std::size_t>(index)]->description.pszTemplate;
  return IsIntResource(name) ? static_cast<int>(reinterpret_cast<ULONG_PTR>(name)) : 0;
}

bool SheetSwitchPage(PropertySheetHost* sheet, int index) {
  if (!sheet || index < 0 || index >= SheetPageCount(sheet)) return false;
  if (index == sheet->current) return true;
  if (HWND page = SheetPageWindow(sheet, sheet->current);
      page && Notify(sheet, page, PSN_KILLACTIVE))
    return false;
  return ShowPage(sheet, index);
}

bool SheetOk(PropertySheetHost* sheet) {
  if (!sheet) return false;
  if (HWND page = SheetPageWindow(sheet, sheet->current);
      page && Notify(sheet, page, PSN_KILLACTIVE))
    return false;
  for (int i = 0; i < SheetPageCount(sheet); ++i)
    if (HWND page = SheetPageWindow(sheet, i); page && Notify(sheet, page, PSN_APPLY, TRUE))
      return false;
  sheet->changed = false;
  return true;
}

bool SheetCancel(PropertySheetHost* sheet) {
  if (!sheet) return false;
  if (HWND page = SheetPageWindow(sheet, sheet->current);
      page && Notify(sheet, page, PSN_QUERYCANCEL))
    return false;
  for (int i = 0; i < SheetPageCount(sheet); ++i)
    if (HWND page = SheetPageWindow(sheet, i)) Notify(sheet, page, PSN_RESET);
  ReportResult(sheet, nullptr, CPSUI_CANCEL);
  return true;
}

bool SheetChanged(const PropertySheetHost* sheet) {
  return sheet && sheet->changed;
}

std::vector<LRESULT> SheetResults(const PropertySheetHost* sheet) {
  return sheet ? sheet->results : std::vector<LRESULT>{};
}

std::u16string SheetTitle(const PropertySheetHost* sheet) {
  return sheet ? sheet->title : u"";
}

void CloseSheet(PropertySheetHost* sheet) {
  if (!sheet || !FromHandle(sheet)) return;
  DestroyWindow(sheet->frame);
  sheet->info.Reason = PROPSHEETUI_REASON_DESTROY;
  sheet->function(&sheet->info, 0);
  OpenSheets().erase(sheet);
  delete sheet;
}

namespace ui {
void ResetSheets() {
  std::set<PropertySheetHost*> sheets = OpenSheets();
  for (PropertySheetHost* sheet : sheets) CloseSheet(sheet);
}
}  // namespace ui

}  // namespace pella::platform
