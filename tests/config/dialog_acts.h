// What the configuration library's dialog tests share: a user's acts on a dialog, written as a
// list and played by a modal script, and the raw jobs a printer received.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "win/spooler.h"
#include "win/spooler_standin.h"
#include "win/standin.h"
#include "win/ui.h"
#include "win/ui_standin.h"

namespace pella::test {

struct Act {
  enum Kind { kType, kKeys, kCheck, kUncheck, kSelect, kChoose, kPress, kScroll } kind;
  int id;
  std::string text;  // typed, keyed or selected text
  int number = 0;    // item chosen or scroll position
};
inline Act Type(int id, std::string text) {
  return {Act::kType, id, std::move(text)};
}
inline Act Keys(int id, std::string text) {
  return {Act::kKeys, id, std::move(text)};
}
inline Act CheckBox(int id) {
  return {Act::kCheck, id, ""};
}
inline Act UncheckBox(int id) {
  return {Act::kUncheck, id, ""};
}
inline Act Select(int id, std::string text) {
  return {Act::kSelect, id, std::move(text)};
}
inline Act Choose(int id, int item) {
  return {Act::kChoose, id, "", item};
}
inline Act Press(int id) {
  return {Act::kPress, id, ""};
}
inline Act Scroll(int id, int position) {
  return {Act::kScroll, id, "", position};
}

// Plays the acts in order; false when one of them cannot be done.
inline bool PlayActs(HWND dialog, const std::vector<Act>& acts) {
  bool all = true;
  for (const Act& act : acts) {
    const std::u16string text = platform::Utf8ToWide(act.text);
    bool done = false;
    switch (act.kind) {
      case Act::kType:
        done = platform::UserType(dialog, act.id, text);
        break;
      case Act::kKeys:
        done = platform::UserKeys(dialog, act.id, text);
        break;
      case Act::kCheck:
        done = platform::UserCheck(dialog, act.id, BST_CHECKED);
        break;
      case Act::kUncheck:
        done = platform::UserCheck(dialog, act.id, BST_UNCHECKED);
        break;
      case Act::kSelect:
        done = platform::UserSelectText(dialog, act.id, text);
        break;
      case Act::kChoose:
        done = platform::UserSelect(dialog, act.id, act.number);
        break;
      case Act::kPress:
        done = platform::UserClick(dialog, act.id);
        break;
      case Act::kScroll:
        done = platform::UserScroll(dialog, act.id, act.number);
        break;
    }
    EXPECT_TRUE(done) << "control " << act.id;
    all = all && done;
  }
  return all;
}

// A control's text.
inline std::string ControlText(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

// The texts of a combo or list box's items.
inline std::vector<std::string> ItemTexts(HWND dialog, int id) {
  std::vector<std::string> items;
  for (const std::u16string& item : platform::ControlItems(dialog, id))
    items.push_back(platform::WideToUtf8(item.c_str()));
  return items;
}

// The message boxes shown since the user interface's events were last taken, as
// "caption: text" (the events are taken with them).
inline std::vector<std::string> MessageBoxesShown() {
  std::vector<std::string> boxes;
  for (const platform::UiEvent& event : platform::TakeUiEvents())
    if (event.kind == "message-box") boxes.push_back(event.caption + ": " + event.text);
  return boxes;
}

// Lets `look` play on the modal dialog of the template while `show` runs it.
template <typename Show>
auto WhileOpen(int template_id, const std::function<void(HWND)>& look, Show show) {
  platform::SetModalScript(
      template_id,
      [](HWND dialog, void* context) {
        (*static_cast<const std::function<void(HWND)>*>(context))(dialog);
      },
      const_cast<std::function<void(HWND)>*>(&look));
  auto result = show();
  platform::ClearModalScripts();
  return result;
}

struct RawJob {
  std::string name;
  std::string bytes;
  bool operator==(const RawJob&) const = default;
};

// The raw jobs written on the printer's handle, in order, from job `first` on.
inline std::vector<RawJob> RawJobs(HANDLE printer, std::size_t first = 0) {
  platform::JobOutputLog log;
  EXPECT_TRUE(platform::GetJobOutput(printer, &log));
  std::vector<RawJob> jobs;
  for (std::size_t i = first; i < log.jobs.size(); ++i)
    jobs.push_back({log.jobs[i].document, std::string(log.bytes.begin() + log.jobs[i].first_byte,
                                                      log.bytes.begin() + log.jobs[i].end_byte)});
  return jobs;
}

// How many jobs were started on the handle so far.
inline std::size_t RawJobCount(HANDLE printer) {
  platform::JobOutputLog log;
  EXPECT_TRUE(platform::GetJobOutput(printer, &log));
  return log.jobs.size();
}

// The cursors set since the user interface's events were last taken, in order (the events are
// taken with them).
inline std::vector<std::string> CursorsShown() {
  std::vector<std::string> cursors;
  for (const platform::UiEvent& event : platform::TakeUiEvents())
    if (event.kind == "cursor") cursors.push_back(event.text);
  return cursors;
}

inline void PrintTo(const RawJob& job, std::ostream* out) {
  *out << job.name << ": " << platform::EscapeBytes(job.bytes);
}

}  // namespace pella::test
