// The memory-card manager and the card contents view. Card files are INI text named <card>.MMF,
// beside the printer's data file or in the Glyphator folder; a card's list name resolves to its
// file by the same rule the driver reads cards with, and only plain names ever become part of a
// path. The manager changes card files at once; the contents view only reads them.
#include "config/tools/card_manager.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/definitions/definition_lookup.h"
#include "common/definitions/device_mode.h"
#include "common/definitions/memory_cards.h"
#include "common/definitions/printer_definition.h"
#include "common/util/text.h"
#include "config/language_resources.h"
#include "config/tools/memory_card_page.h"
#include "config/sheets/page_toolkit.h"
#include "win/profile.h"

namespace pella::config {

namespace {

constexpr int kSourcePathChars = 300;     // a card's source path (the open-file dialog's limit)
constexpr int kCardSectionLimit = 10000;  // numbered font and graphic sections looked at
constexpr int kSampleChars = 100;
constexpr int kIniNumberChars = 100;
constexpr char kCardSection[] = "CARD";
constexpr char kSourceKey[] = "ORGNAME";
constexpr char kFileAction[] = "managing memory cards";
constexpr char kSampleText[] = "ABCabc";

// Texts of the manager.
constexpr UINT kImportFilterText = 167;
constexpr UINT kReplaceCardQuestion = 168;
constexpr UINT kCardCaption = 169;
constexpr UINT kDeleteCardQuestion = 170;
constexpr UINT kCardInSlotQuestion = 171;
constexpr UINT kDownloadedText = 173;
constexpr UINT kNotDownloadedText = 174;
constexpr UINT kDotsText = 175;
constexpr UINT kDeleteCaption = 254;

bool FileExists(const char* path) {
  const DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const char* DataFile(const UiData* ui) {
  return ui && ui->definition ? ui->definition->data_file : "";
}

// A name the manager acts on: not empty and not beginning with a blank.
bool IsChosenName(const char* name) {
  return name && name[0] != '\0' && name[0] != ' ';
}

// True when the name ends in the folder mark of the card list, "(0)" or "(1)".
bool HasFolderMark(const char* name) {
  const std::size_t length = std::strlen(name);
  return length >= 3 &&
         (std::strcmp(name + length - 3, "(0)") == 0 || std::strcmp(name + length - 3, "(1)") == 0);
}

// Whether two paths spell the same file: letters compared without regard to case, '/' read as
// '\', repeated separators as one, "." parts dropped and ".." parts taking back the part before.
bool IsSamePath(const char* a, const char* b) {
  const auto parts = [](const char* path) {
    std::vector<std::string> parts;
    std::string part;
    const auto flush = [&] {
      if (part == "..") {
        if (!parts.empty()) parts.pop_back();
      } else if (!part.empty() && part != ".") {
        parts.push_back(part);
      }
      part.clear();
    };
    for (const char* c = path; *c; ++c) {
      if (*c == '\\' || *c == '/')
        flush();
      else
        part += *c;
    }
    flush();
    return parts;
  };
  const std::vector<std::string> x = parts(a), y = parts(b);
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (strcasecmp(x[i].c_str(), y[i].c_str()) != 0) return false;
  return true;
}

// The card name an imported file gives: its file name (after the last '\') cut at its last '.'.
std::string CardNameOfSource(const char* source) {
  const char* file = std::strrchr(source, '\\');
  std::string name = file ? file + 1 : source;
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

// The card file of a list name; false (empty path) for a name that is not a plain card name.
bool CardPath(const UiData* ui, const char* card_name, char* path, int size) {
  return ResolveCardFilePath(DataFile(ui), card_name, path, size) != 0;
}

std::string ReadIniText(const char* section, const char* key, const char* fallback,
                        const char* file, int chars) {
  std::string text(static_cast<std::size_t>(chars) + 1, '\0');
  const DWORD length = GetPrivateProfileStringA(section, key, fallback, text.data(),
                                                static_cast<DWORD>(chars) + 1, file);
  text.resize(length);
  return text;
}

// The last-write time of a file that can be opened for reading.
bool LastWriteTime(const char* path, FILETIME* time) {
  HANDLE file =
      CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const BOOL read = GetFileTime(file, nullptr, nullptr, time);
  CloseHandle(file);
  return read != FALSE;
}

int Ask(HWND window, UINT text, UINT caption) {
  const std::string caption_text = GetResString(caption);
  return MessageBoxA(window, GetResString(text), caption_text.c_str(), MB_YESNO | MB_ICONQUESTION);
}

// The text of a card list item, ANSI; empty when there is none.
std::string ListText(HWND dialog, int list, LRESULT item) {
  return ListItemText(dialog, list, item, kCardPathSize);
}

std::string SelectedCard(HWND dialog) {
  return ListText(dialog, kCardList, SendItem(dialog, kCardList, LB_GETCURSEL));
}

LRESULT AddListItem(HWND dialog, int list, const char* text, LPARAM data) {
  const LRESULT item = AddListText(dialog, list, text);
  if (item >= 0) SendItem(dialog, list, LB_SETITEMDATA, static_cast<WPARAM>(item), data);
  return item;
}

// Fills the card list as the memory-card page lists the cards: those beside the data file, then
// those of the Glyphator folder, a name both folders hold as name(0) and name(1).
void FillCardList(HWND dialog, const UiData* ui) {
  ListMemoryCardFiles(dialog, kCardList, ui, false);
}

void ShowCardStatus(HWND dialog, const UiData* ui) {
  SetDlgItemTextA(dialog, kCardSourceText, "");
  SetDlgItemTextA(dialog, kCardStatusText, "");
  EnableControl(dialog, kCardUpdateButton, false);
  const std::string name = SelectedCard(dialog);
  if (!IsChosenName(name.c_str())) return;
  char path[kCardPathSize];
  const std::string source =
      CardPath(ui, name.c_str(), path, sizeof path)
          ? ReadIniText(kCardSection, kSourceKey, "?", path, kSourcePathChars)
          : "?";
  const int status = GetCardStatus(ui, name.c_str());
  SetDlgItemTextA(dialog, kCardSourceText, source.empty() ? "?" : source.c_str());
  SetDlgItemTextA(dialog, kCardStatusText, GetResString(static_cast<UINT>(status)));
  EnableControl(dialog, kCardUpdateButton, status == kCardSourceNewer);
}

void ImportChosenFile(HWND dialog, UiData* ui) {
  char filter[256] = {};
  const int length = LoadResString(kImportFilterText, filter, sizeof filter - 1);
  // The filter text separates its names and patterns with '|'; the dialog wants NULs.
  for (int i = 0; i < length; ++i)
    if (filter[i] == '|') filter[i] = '\0';
  char path[kSourcePathChars] = {};
  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = dialog;
  request.lpstrFilter = filter;
  request.lpstrFile = path;
  request.nMaxFile = kSourcePathChars;
  request.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameA(&request)) return;
  path[kSourcePathChars - 1] = '\0';
  ImportMemoryCard(dialog, path, ui, 1);
  FillCardList(dialog, ui);
  ShowCardStatus(dialog, ui);
}

// Re-imports the chosen card from the file it came from. The card's own file is replaced
// without a question (that is what the button is for); a source that would land on another
// card's file asks first.
void UpdateChosenCard(HWND dialog, UiData* ui) {
  const std::string name = SelectedCard(dialog);
  char path[kCardPathSize];
  if (!IsChosenName(name.c_str()) || !CardPath(ui, name.c_str(), path, sizeof path)) return;
  const std::string source = ReadIniText(kCardSection, kSourceKey, " ", path, kSourcePathChars);
  if (!IsChosenName(source.c_str())) return;
  char target[kCardPathSize];
  const std::string card = CardNameOfSource(source.c_str());
  const bool own_file = MakeDataDirFilePath(DataFile(ui), target, sizeof target, card.c_str()) &&
                        strcasecmp(target, path) == 0;
  ImportMemoryCard(dialog, source.c_str(), ui, own_file ? 0 : 1);
}

// Flushes the system's INI cache of a card file.
void FlushIniCache(const std::u16string& wide_path) {
  WritePrivateProfileStringW(nullptr, nullptr, nullptr, wide_path.c_str());
}

void DeleteChosenCard(HWND dialog, UiData* ui) {
  const std::string name = SelectedCard(dialog);
  if (!IsChosenName(name.c_str())) return;
  DeleteMemoryCard(dialog, ui, name.c_str());
  FillCardList(dialog, ui);
  ShowCardStatus(dialog, ui);
}

void OpenChosenContents(HWND dialog, UiData* ui) {
  const std::string name = SelectedCard(dialog);
  if (IsChosenName(name.c_str())) ShowCardContents(dialog, ui, name.c_str());
}

// ---- Contents view ----

// What the contents view is opened with.
struct CardContentsContext {
  UiData* ui;
  char path[kCardPathSize];  // the card file
};

const CardContentsContext* ContentsContext(HWND dialog) {
  return reinterpret_cast<const CardContentsContext*>(GetWindowLongPtrW(dialog, DWLP_USER));
}

const char* ContentsPath(HWND dialog) {
  const CardContentsContext* context = ContentsContext(dialog);
  return context ? context->path : nullptr;
}

// The item data of the selected item of a list, -1 when none is selected.
LRESULT SelectedData(HWND dialog, int list) {
  const LRESULT item = SendItem(dialog, list, LB_GETCURSEL);
  return item < 0 ? -1 : SendItem(dialog, list, LB_GETITEMDATA, static_cast<WPARAM>(item));
}

std::string Section(const char* word, LRESULT n) {
  return word + std::to_string(n);
}

// "Downloaded, ID = n" or "not downloaded" for a font or graphic section.
void ShowDownloadState(HWND dialog, int control, const std::string& section, const char* path) {
  char text[160];
  if (ReadIniInt(section.c_str(), "Downloaded", 0, path) != 0)
    std::snprintf(text, sizeof text, "%s, ID = %d", GetResString(kDownloadedText),
                  ReadIniInt(section.c_str(), "DownloadId", 0, path));
  else
    std::snprintf(text, sizeof text, "%s", GetResString(kNotDownloadedText));
  SetDlgItemTextA(dialog, control, text);
}

void ShowSample(HWND dialog) {
  char sample[kSampleChars + 1] = {};
  GetDlgItemTextA(dialog, kCardSampleEdit, sample, sizeof sample);
  SetDlgItemTextA(dialog, kCardPreviewText, sample);
}

void ShowCardFont(HWND dialog) {
  const char* path = ContentsPath(dialog);
  const LRESULT n = SelectedData(dialog, kCardFontList);
  SetDlgItemTextA(dialog, kCardPreviewText, "");
  if (!path || n < 0) return;
  ShowDownloadState(dialog, kCardFontState, Section("FONT", n), path);
  ShowSample(dialog);
}

void ShowCardGraphic(HWND dialog) {
  const char* path = ContentsPath(dialog);
  const LRESULT n = SelectedData(dialog, kCardGraphicList);
  if (!path || n < 0) return;
  const std::string section = Section("GRAPHIC", n);
  ShowDownloadState(dialog, kCardGraphicState, section, path);
  SetDlgItemTextA(dialog, kCardGraphicName,
                  ReadIniText(section.c_str(), "Name", "", path, kCardPathSize).c_str());
  char text[160];
  const std::string unit = GetResString(kDotsText);
  std::snprintf(text, sizeof text, "%d %s", ReadIniInt(section.c_str(), "Width", 0, path),
                unit.c_str());
  SetDlgItemTextA(dialog, kCardGraphicWidth, text);
  std::snprintf(text, sizeof text, "%d %s", ReadIniInt(section.c_str(), "Height", 0, path),
                unit.c_str());
  SetDlgItemTextA(dialog, kCardGraphicHeight, text);
}

// Lists the run of sections word0, word1, ... that have a non-empty Downloaded value; the
// item data is the section's number. `after_slash` lists only the part after the last '\'.
void ListCardSections(HWND dialog, int list, const char* word, const char* path, bool after_slash) {
  for (int n = 0; n < kCardSectionLimit; ++n) {
    const std::string section = Section(word, n);
    if (ReadIniText(section.c_str(), "Downloaded", "", path, kIniNumberChars).empty()) break;
    const std::string name = ReadIniText(section.c_str(), "Name", "", path, kCardPathSize);
    const std::size_t slash = after_slash ? name.rfind('\\') : std::string::npos;
    AddListItem(dialog, list, slash == std::string::npos ? name.c_str() : name.c_str() + slash + 1,
                n);
  }
  if (SendItem(dialog, list, LB_GETCOUNT) > 0) SendItem(dialog, list, LB_SETCURSEL, 0);
}

void OpenCardContents(HWND dialog, const CardContentsContext* context) {
  ShowHelpButton(dialog, context->ui);
  const char* path = context->path;
  SetDlgItemTextA(dialog, kCardSampleEdit, kSampleText);
  SetDlgItemTextA(dialog, kCardPathText, path);
  SetDlgItemTextA(dialog, kCardSourcePathText,
                  ReadIniText(kCardSection, kSourceKey, "", path, kSourcePathChars).c_str());
  char size[64];
  std::snprintf(size, sizeof size, "%d KB", ReadIniInt(kCardSection, "CARDSIZE", 0, path) / 1024);
  SetDlgItemTextA(dialog, kCardSizeText, size);
  SetDlgItemTextA(dialog, kCardDescriptionText,
                  ReadIniText(kCardSection, "DESCRIPTION", "", path, kCardPathSize).c_str());
  ListCardSections(dialog, kCardFontList, "FONT", path, false);
  ShowCardFont(dialog);
  ListCardSections(dialog, kCardGraphicList, "GRAPHIC", path, true);
  ShowCardGraphic(dialog);
}

}  // namespace

int ReadIniInt(const char* section, const char* key, int fallback, const char* file) {
  const std::string text = ReadIniText(section, key, "", file, kIniNumberChars);
  return text.empty() ? fallback : ParseDecimal(text.c_str());
}

int GetCardStatus(const UiData* ui, const char* card_name) {
  if (!IsChosenName(card_name)) return kCardNotChosen;
  char path[kCardPathSize];
  FILETIME card_time{}, source_time{};
  if (!CardPath(ui, card_name, path, sizeof path) || !LastWriteTime(path, &card_time))
    return kCardUnreadable;
  const std::string source = ReadIniText(kCardSection, kSourceKey, "", path, kSourcePathChars);
  if (source.empty() || !LastWriteTime(source.c_str(), &source_time)) return kCardSourceUnknown;
  return CompareFileTime(&source_time, &card_time) > 0 ? kCardSourceNewer : kCardUpToDate;
}

int ImportMemoryCard(HWND window, const char* source, UiData* ui, int ask) {
  if (!source || !ui) return 0;
  const std::string name = CardNameOfSource(source);
  // The card's name becomes its file name: it must be one the card list can resolve back.
  if (!IsPlainCardName(name.c_str()) || HasFolderMark(name.c_str())) {
    MessageBoxA(window, "The file's name cannot name a memory card.", GetResString(kCardCaption),
                MB_OK | MB_ICONERROR);
    return 0;
  }
  char target[kCardPathSize];
  if (!MakeDataDirFilePath(DataFile(ui), target, sizeof target, name.c_str())) return 0;
  // A copy onto itself would empty the card, whatever spelling of its path the source has.
  if (IsSamePath(target, source)) return 1;
  if (ask && FileExists(target) && Ask(window, kReplaceCardQuestion, kCardCaption) != IDYES)
    return 0;
  if (!CopyFileA(source, target, FALSE)) {
    ShowFileError(GetLastError(), kFileAction);
    return 0;
  }
  WritePrivateProfileStringA(kCardSection, kSourceKey, source, target);
  return 1;
}

int DeleteMemoryCard(HWND window, UiData* ui, const char* card_name) {
  char path[kCardPathSize];
  if (!ui || !IsChosenName(card_name) || !CardPath(ui, card_name, path, sizeof path)) return 0;
  if (Ask(window, kDeleteCardQuestion, kDeleteCaption) != IDYES) return 0;
  for (int slot = 0; slot < kDevModeCardSlots; ++slot) {
    char used[kDevModeCardNameSize];
    if (GetDevModeCardName(ui->working_devmode, slot, used, sizeof used) <= 0 ||
        std::strcmp(used, card_name) != 0)
      continue;
    if (Ask(window, kCardInSlotQuestion, kCardCaption) != IDYES) return 0;
    SetDevModeCardName(ui->working_devmode, slot, "");
  }
  const std::u16string wide = WidenAnsi(path);
  FlushIniCache(wide);
  const BOOL deleted = DeleteFileW(wide.c_str());
  if (!deleted) ShowFileError(GetLastError(), kFileAction);
  FlushIniCache(wide);
  ReleaseIniCache(true);
  return deleted ? 1 : 0;
}

INT_PTR ShowCardManager(HWND parent, UiData* ui) {
  return ShowDialogParam(kCardManagerTemplate, parent, CardManagerDialogProc,
                         reinterpret_cast<LPARAM>(ui));
}

INT_PTR CardManagerDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  UiData* ui = BindDialogContext(dialog, message, lparam);
  if (message == WM_HELP) {
    OnContextHelp(dialog, ui, kCardManagerTemplate, reinterpret_cast<const HELPINFO*>(lparam));
    return TRUE;
  }
  if (message == WM_INITDIALOG) {
    SubclassGroupBoxes(dialog);
    if (!ui || ui->magic != kUiDataMagic || !ui->definition) {
      EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    ShowHelpButton(dialog, ui);
    FillCardList(dialog, ui);
    ShowCardStatus(dialog, ui);
    return TRUE;
  }
  if (message != WM_COMMAND || !ui || ui->magic != kUiDataMagic) return FALSE;
  switch (LoWord(wparam)) {
    case kCardList:
      if (HiWord(wparam) == LBN_SELCHANGE) ShowCardStatus(dialog, ui);
      if (HiWord(wparam) == LBN_DBLCLK) OpenChosenContents(dialog, ui);
      return TRUE;
    case kCardContentsButton:
      OpenChosenContents(dialog, ui);
      return TRUE;
    case kCardImportButton:
      ImportChosenFile(dialog, ui);
      return TRUE;
    case kCardDeleteButton:
      DeleteChosenCard(dialog, ui);
      return TRUE;
    case kCardUpdateButton:
      UpdateChosenCard(dialog, ui);
      return TRUE;
    case kHelpButton:
      ShowHelp(dialog, ui, 1, kCardManagerTemplate);
      return TRUE;
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, LoWord(wparam));
      return TRUE;
    default:
      return FALSE;
  }
}

INT_PTR ShowCardContents(HWND parent, UiData* ui, const char* card_name) {
  CardContentsContext context{ui, {}};
  if (!CardPath(ui, card_name, context.path, sizeof context.path)) return -1;
  return ShowDialogParam(kCardContentsTemplate, parent, CardContentsDialogProc,
                         reinterpret_cast<LPARAM>(&context));
}

INT_PTR CardContentsDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* context = reinterpret_cast<const CardContentsContext*>(lparam);
      if (!context || !context->ui || !context->path[0]) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      OpenCardContents(dialog, context);
      return TRUE;
    }
    case WM_HELP: {
      const CardContentsContext* context = ContentsContext(dialog);
      OnContextHelp(dialog, context ? context->ui : nullptr, kCardContentsTemplate,
                    reinterpret_cast<const HELPINFO*>(lparam));
      return TRUE;
    }
    case WM_COMMAND:
      break;
    default:
      return FALSE;
  }
  switch (LoWord(wparam)) {
    case kCardFontList:
      if (HiWord(wparam) == LBN_SELCHANGE) ShowCardFont(dialog);
      return TRUE;
    case kCardGraphicList:
      if (HiWord(wparam) == LBN_SELCHANGE) ShowCardGraphic(dialog);
      return TRUE;
    case kCardSampleEdit:
      if (HiWord(wparam) == EN_CHANGE) ShowSample(dialog);
      return TRUE;
    case kHelpButton:
      if (const CardContentsContext* context = ContentsContext(dialog))
        ShowHelp(dialog, context->ui, 1, kCardContentsTemplate);
      return TRUE;
    case IDOK:
    case IDCANCEL:
      EndDialog(dialog, LoWord(wparam));
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace pella::config
