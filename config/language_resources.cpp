// Language resource libraries, the language page and the language file.
#include "config/language_resources.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "common/definitions/language_file.h"
#include "config/config_library.h"
#include "config/sheets/page_toolkit.h"
#include "win/ui.h"

namespace pella::config {

namespace {

constexpr char kLibraryPrefix[] = "QLX";
constexpr char kLibrarySuffix[] = "50.DLL";
constexpr int kEnglishNumber = 1;
constexpr int kWidePathChars = 512;
constexpr int kLanguageNameBytes = 200;
constexpr int kLanguagePathBytes = 300;
constexpr char kUnknownText[] = "<UNKNOWN>";
constexpr char kAccessDeniedText[] =
    "Access denied !!\nYou need administrative privileges (Run as administrator...) for setting "
    "language.\n";

// The library pair, shared by every sheet and dialog of the process.
HMODULE g_english = nullptr;
HMODULE g_primary = nullptr;
int g_references = 0;

// The language page: a choice is still to be saved, and the language last in effect.
bool g_language_unsaved = false;
int g_saved_language = kEnglishNumber;

const LanguageRow* FindLanguageRow(int number) {
  for (const LanguageRow& row : kLanguages)
    if (row.number == number) return &row;
  return nullptr;
}

std::string LibraryPath(const std::string& folder, const char* code) {
  return folder + kLibraryPrefix + code + kLibrarySuffix;
}

bool IsEnglish() {
  return CurrentLanguageIndex() == kEnglishNumber;
}

void FillLanguageCombo(HWND dialog) {
  SendDlgItemMessageW(dialog, kLanguageCombo, CB_RESETCONTENT, 0, 0);
  int selection = 0;
  int index = 0;
  for (const LanguageRow& row : kLanguages) {
    char name[kLanguageNameBytes] = {};
    LoadStringA(PrimaryLibrary(), static_cast<UINT>(kLanguageNameBase + row.number), name,
                sizeof name);
    LRESULT item = AddComboText(dialog, kLanguageCombo, name);
    SendDlgItemMessageW(dialog, kLanguageCombo, CB_SETITEMDATA, static_cast<WPARAM>(item),
                        row.number);
    if (row.number == CurrentLanguageIndex()) selection = index;
    ++index;
  }
  SendDlgItemMessageW(dialog, kLanguageCombo, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
}

// Writes the chosen language when it differs from the one in effect.
void SaveLanguageChoice(HWND dialog, const UiData* ui) {
  LRESULT selection = SendDlgItemMessageW(dialog, kLanguageCombo, CB_GETCURSEL, 0, 0);
  if (selection < 0 || !ui) return;
  auto number = static_cast<int>(SendDlgItemMessageW(dialog, kLanguageCombo, CB_GETITEMDATA,
                                                     static_cast<WPARAM>(selection), 0));
  if (number == g_saved_language) return;
  if (WriteLanguageFile(ui->printer, number)) g_saved_language = number;
}

void SaveIfUnsaved(HWND dialog, const UiData* ui) {
  if (!g_language_unsaved) return;
  SaveLanguageChoice(dialog, ui);
  g_language_unsaved = false;
}

}  // namespace

int GetLanguageCount() {
  return static_cast<int>(std::size(kLanguages));
}

int LoadResourceLibraries(const UiData* ui) {
  ++g_references;
  // A pair that an open sheet loaded is kept as it is for every later sheet, whatever language
  // that one wants: replacing a handle here would lose the library it held.
  const bool loaded = g_english != nullptr;
  std::string path = ui ? GetDriverDataFile(ui->printer) : "";
  if (path.empty()) {
    if (!loaded) g_english = g_primary = ConfigModule();
    return 0;
  }
  std::string folder = path.substr(0, path.find_last_of("\\/") + 1);
  if (!g_english) g_english = LoadLibraryAnsi(LibraryPath(folder, "ENG").c_str());
  // Without an English library beside the data file the library's own English pack serves.
  if (!g_english) g_english = ConfigModule();
  const LanguageRow* row = FindLanguageRow(CurrentLanguageIndex());
  if (row && row != &kLanguages[0]) {
    if (!g_primary) g_primary = LoadLibraryAnsi(LibraryPath(folder, row->code).c_str());
    if (!g_primary) g_primary = g_english;
    return g_english || g_primary ? 1 : 0;
  }
  if (!g_primary) g_primary = g_english;
  return 0;
}

void FreeResourceLibraries() {
  if (g_references <= 0 || --g_references > 0) return;
  HMODULE own = ConfigModule();
  if (g_primary && g_primary != g_english && g_primary != own) FreeLibrary(g_primary);
  if (g_english && g_english != own) FreeLibrary(g_english);
  g_english = g_primary = nullptr;
}

HMODULE PrimaryLibrary() {
  return g_primary;
}
HMODULE EnglishLibrary() {
  return g_english;
}

HMODULE LoadLibraryAnsi(const char* path) {
  WCHAR wide[kWidePathChars] = {};
  if (!path || MultiByteToWideChar(CP_ACP, 0, path, -1, wide, kWidePathChars) <= 0) return nullptr;
  return LoadLibraryW(wide);
}

INT_PTR ShowDialogParam(int template_id, HWND parent, DLGPROC procedure, LPARAM init) {
  LPCWSTR name = MakeIntResourceW(static_cast<WORD>(template_id));
  INT_PTR result = DialogBoxParamW(g_primary, name, parent, procedure, init);
  if (result < 0 && !IsEnglish())
    result = DialogBoxParamW(g_english, name, parent, procedure, init);
  return result;
}

INT_PTR ShowDialog(int template_id, HWND parent, DLGPROC procedure) {
  return ShowDialogParam(template_id, parent, procedure, 0);
}

INT_PTR ShowSubDialog(int template_id, HWND parent, DLGPROC procedure, UiData* ui) {
  if (ui) ui->current_subdialog = template_id;
  PROPSHEETPAGEW record{};
  record.dwSize = sizeof record;
  record.lParam = reinterpret_cast<LPARAM>(ui);
  if (!ui)
    return ShowDialogParam(template_id, parent, procedure, reinterpret_cast<LPARAM>(&record));
  // A modal copy of a page takes the page's window slot while it is open. When it closes, the
  // live page gets its slot back and shows the settings the copy may have changed.
  HWND live[kPageWindowCount];
  std::copy(std::begin(ui->page_windows), std::end(ui->page_windows), live);
  INT_PTR result =
      ShowDialogParam(template_id, parent, procedure, reinterpret_cast<LPARAM>(&record));
  for (int slot = 0; slot < kPageWindowCount; ++slot) {
    if (ui->page_windows[slot] == live[slot]) continue;
    ui->page_windows[slot] = live[slot];
    if (live[slot] && IsWindow(live[slot]))
      SendMessageW(live[slot], WM_COMMAND, MakeWParam(kRefreshPageCommand, 0), 0);
  }
  return result;
}

int LoadResString(UINT id, char* buffer, int size) {
  int length = LoadStringA(g_primary, id, buffer, size);
  if (length <= 0 && !IsEnglish()) length = LoadStringA(g_english, id, buffer, size);
  // Before any sheet loaded the libraries, the library's own English texts serve.
  if (length <= 0 && !g_english) length = LoadStringA(ConfigModule(), id, buffer, size);
  return length;
}

int LoadResStringW(UINT id, WCHAR* buffer, int size) {
  int length = LoadStringW(g_primary, id, buffer, size);
  if (length <= 0 && !IsEnglish()) length = LoadStringW(g_english, id, buffer, size);
  if (length <= 0 && !g_english) length = LoadStringW(ConfigModule(), id, buffer, size);
  return length;
}

const char* GetResString(UINT id) {
  // Two alternating buffers per thread: a text stays valid until the second-next call on the
  // same thread, and threads never share one.
  constexpr int kTextBytes = 256;
  thread_local char buffers[2][kTextBytes];
  thread_local int next = 0;
  char* buffer = buffers[next];
  next ^= 1;
  if (LoadResString(id, buffer, kTextBytes) <= 0) std::strcpy(buffer, kUnknownText);
  return buffer;
}

INT_PTR LanguageDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindPageContext(dialog, message, lparam);
  switch (message) {
    case WM_INITDIALOG:
      g_language_unsaved = true;
      g_saved_language = CurrentLanguageIndex();
      SubclassGroupBoxes(dialog);
      if (ui && ui->magic == kUiDataMagic) {
        FillLanguageCombo(dialog);
        ShowHelpButton(dialog, ui);
      } else {
        EndDialog(dialog, IDCANCEL);
      }
      return TRUE;
    case WM_COMMAND:
      switch (LoWord(wparam)) {
        case IDOK:
          SaveIfUnsaved(dialog, ui);
          EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        case kHelpButton:
          ShowHelp(dialog, ui, 1, kLanguagePageTemplate);
          return TRUE;
        case kStoreControlsCommand:
          SaveIfUnsaved(dialog, ui);
          return TRUE;
        case kLanguageCombo:
          if (HiWord(wparam) == CBN_SELCHANGE) NotifyPageChanged(dialog);
          return TRUE;
        default:
          return FALSE;
      }
    case WM_NOTIFY:
      return HandlePageNotify(dialog, reinterpret_cast<const NMHDR*>(lparam), ui,
                              kLanguagePageTemplate);
    case WM_HELP:
      OnContextHelp(dialog, ui, kLanguagePageTemplate, reinterpret_cast<const HELPINFO*>(lparam));
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR OpenLanguageDialog(HWND parent, UiData* ui) {
  return ShowSubDialog(kLanguagePageTemplate, parent, LanguageDialogProc, ui);
}

int WriteLanguageFile(HANDLE printer, int number) {
  auto stored = static_cast<std::uint16_t>(number > 1 ? number - 1 : number);
  char path[kLanguagePathBytes];
  std::string data_file = GetDriverDataFile(printer);
  if (data_file.empty() || !GetLanguageFilePath(data_file.c_str(), path, sizeof path)) return 0;
  // Written whole under a temporary name and renamed over the old file, so the driver never
  // reads half a file and a failed write leaves the old choice in place.
  std::string temporary = std::string(path) + ".new";
  HANDLE file = CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  bool written = false;
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
  if (file != INVALID_HANDLE_VALUE) {
    const BYTE words[4] = {1, 0, static_cast<BYTE>(stored & 0xFF), static_cast<BYTE>(stored >> 8)};
    DWORD count = 0;
    written = WriteFile(file, words, sizeof words, &count, nullptr) && count == sizeof words;
    CloseHandle(file);
    written = written && MoveFileExA(temporary.c_str(), path, MOVEFILE_REPLACE_EXISTING);
    if (!written) {
      error = GetLastError();
      DeleteFileA(temporary.c_str());
    }
  }
  if (!written && error == ERROR_ACCESS_DENIED)
    MessageBoxA(nullptr, kAccessDeniedText, "Warning", MB_OK);
  return written ? 1 : 0;
}

}  // namespace pella::config
