// Message boxes, common dialogs and program launches: recorded for the host and the tests to
// read, answered with what the stand-in was told to answer, never shown and never executed.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ansi_text.h"
#include "ui_internal.h"
#include "win/standin.h"

namespace pella::platform::ui {

namespace {

struct Answers {
  int message_box = IDOK;
  std::vector<int> next_message_boxes;  // answers for the next boxes, in order
  std::string file_path;  // empty: the user cancels
  bool colour_chosen = false;
  COLORREF colour = 0;
};
Answers& TheAnswers() {
  static Answers answers;
  return answers;
}
std::vector<UiEvent>& Events() {
  static std::vector<UiEvent> events;
  return events;
}

BOOL FileDialog(const char* kind, OPENFILENAMEA* request) {
  if (!request) return FALSE;
  UiEvent event;
  event.kind = kind;
  event.text = request->lpstrTitle ? AnsiToUtf8(request->lpstrTitle) : "";
  event.caption = request->lpstrFile ? AnsiToUtf8(request->lpstrFile) : "";
  Record(event);
  const std::string& path = TheAnswers().file_path;
  if (path.empty() || !request->lpstrFile || request->nMaxFile <= path.size()) return FALSE;
  std::copy(path.begin(), path.end(), request->lpstrFile);
  request->lpstrFile[path.size()] = '\0';
  return TRUE;
}

// A message box as asked for, answered with the answer set.
int RecordMessageBox(std::string text, std::string caption, UINT type) {
  UiEvent event;
  event.kind = "message-box";
  event.text = std::move(text);
  event.caption = std::move(caption);
  event.value = type;
  Record(event);
  std::vector<int>& next = TheAnswers().next_message_boxes;
  if (!next.empty()) {
    const int answer = next.front();
    next.erase(next.begin());
    return answer;
  }
  return TheAnswers().message_box;
}

}  // namespace

void Record(UiEvent event) {
  Events().push_back(std::move(event));
}

void RecordClipboard(const std::u16string& text) {
  UiEvent event;
  event.kind = "clipboard";
  event.text = WideToUtf8(text.c_str());
  Record(event);
}

void ResetRecords() {
  Events().clear();
  TheAnswers() = Answers{};
  TakeDrawingRecord();
}

}  // namespace pella::platform::ui

using namespace pella::platform;

extern "C" {

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  return ui::RecordMessageBox(text ? AnsiToUtf8(text) : "", caption ? AnsiToUtf8(caption) : "",
                              type);
}

int MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
  return ui::RecordMessageBox(text ? WideToUtf8(text) : "", caption ? WideToUtf8(caption) : "",
                              type);
}

BOOL GetOpenFileNameA(OPENFILENAMEA* request) {
  return ui::FileDialog("open-file", request);
}

BOOL GetSaveFileNameA(OPENFILENAMEA* request) {
  return ui::FileDialog("save-file", request);
}

BOOL ChooseColorW(CHOOSECOLORW* request) {
  if (!request) return FALSE;
  UiEvent event;
  event.kind = "colour";
  event.value = request->rgbResult;
  ui::Record(event);
  if (!ui::TheAnswers().colour_chosen) return FALSE;
  request->rgbResult = ui::TheAnswers().colour;
  return TRUE;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR, int) {
  UiEvent event;
  event.kind = "launch";
  event.text = file ? AnsiToUtf8(file) : "";
  event.caption = parameters ? AnsiToUtf8(parameters) : "";
  if (operation) event.caption = AnsiToUtf8(operation) + " " + event.caption;
  ui::Record(event);
  // Above 32 reports success.
  return reinterpret_cast<HINSTANCE>(static_cast<ULONG_PTR>(42));
}

BOOL LaunchProgramW(LPCWSTR program, const LPCWSTR* arguments, int count, LPCWSTR directory) {
  if (!program || count < 0 || (count > 0 && !arguments)) return FALSE;
  UiEvent event;
  event.kind = "launch";
  event.text = WideToUtf8(program);
  for (int i = 0; i < count; ++i)
    event.arguments.push_back(arguments[i] ? WideToUtf8(arguments[i]) : "");
  if (directory) event.directory = WideToUtf8(directory);
  ui::Record(event);
  return TRUE;
}

}  // extern "C"

namespace pella::platform {

std::vector<UiEvent> TakeUiEvents() {
  std::vector<UiEvent> events;
  events.swap(ui::Events());
  return events;
}

void SetMessageBoxAnswer(int answer) {
  ui::TheAnswers().message_box = answer;
}

void SetMessageBoxAnswers(const std::vector<int>& answers) {
  ui::TheAnswers().next_message_boxes = answers;
}

void SetFileDialogAnswer(const std::string& path) {
  ui::TheAnswers().file_path = path;
}

void SetColourDialogAnswer(bool chosen, COLORREF colour) {
  ui::TheAnswers().colour_chosen = chosen;
  ui::TheAnswers().colour = colour;
}

}  // namespace pella::platform
