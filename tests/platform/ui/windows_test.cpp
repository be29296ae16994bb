#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "win/standin.h"
#include "win/ui.h"
#include "win/ui_standin.h"

namespace pella::platform {
namespace {

// What a dialog procedure heard, as "message id code" lines.
std::vector<std::string>* g_heard = nullptr;

INT_PTR RecordingProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!g_heard) return FALSE;
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    g_heard->push_back("init");
    return TRUE;
  }
  if (message == WM_COMMAND) {
    g_heard->push_back("command " + std::to_string(LoWord(wparam)) + " " +
                       std::to_string(HiWord(wparam)));
    if (LoWord(wparam) == IDOK || LoWord(wparam) == IDCANCEL) EndDialog(dialog, LoWord(wparam));
    return TRUE;
  }
  if (message == WM_DRAWITEM) {
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
    g_heard->push_back("draw " + std::to_string(wparam) + " type " + std::to_string(item->CtlType) +
                       " state " + std::to_string(item->itemState) + " rect " +
                       std::to_string(item->rcItem.right) + "x" +
                       std::to_string(item->rcItem.bottom) + (item->hDC ? "" : " no context"));
    return TRUE;
  }
  if (message == WM_USER + 1) {
    g_heard->push_back("posted " + std::to_string(wparam));
    return TRUE;
  }
  if (message == WM_LBUTTONDOWN || message == WM_MOUSEMOVE) {
    g_heard->push_back(std::string(message == WM_MOUSEMOVE ? "move " : "press ") +
                       std::to_string(LoWord(static_cast<UINT_PTR>(lparam))) + "," +
                       std::to_string(HiWord(static_cast<UINT_PTR>(lparam))) + " " +
                       std::to_string(wparam));
    return TRUE;
  }
  return FALSE;
}

class DialogManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetUi();
    g_heard = &heard_;
    std::string path = ToWindowsPath(PELLA_FIXTURES_DIR "/ui/test_pack.res");
    pack_ = LoadLibraryA(path.c_str());
    ASSERT_NE(pack_, nullptr);
  }
  void TearDown() override {
    ResetUi();
    EXPECT_EQ(LiveWindows(), 0);
    FreeLibrary(pack_);
    g_heard = nullptr;
  }
  HWND Open(int id) {
    return CreateDialogParamW(pack_, MakeIntResourceW(static_cast<WORD>(id)), nullptr,
                              RecordingProc, 1234);
  }
  HMODULE pack_ = nullptr;
  std::vector<std::string> heard_;
};

TEST_F(DialogManager, ProgramSetTextsSendChangeButChecksSelectionsAndScrollsSendNothing) {
  HWND dialog = Open(50);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 1234);
  heard_.clear();
  EXPECT_TRUE(SetDlgItemTextA(dialog, 10, "typed"));
  EXPECT_TRUE(SetDlgItemInt(dialog, 11, static_cast<UINT>(-42), TRUE));
  CheckDlgButton(dialog, 12, BST_CHECKED);
  SendDlgItemMessageW(dialog, 13, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
  SendDlgItemMessageW(dialog, 13, CB_SETCURSEL, 0, 0);
  SetScrollPos(GetDlgItem(dialog, 15), SB_CTL, 30, TRUE);
  SetDlgItemTextA(dialog, 12, "a button's text");  // only edits announce a change
  EXPECT_EQ(heard_, (std::vector<std::string>{"command 10 768", "command 11 768"}));
  BOOL translated = FALSE;
  EXPECT_EQ(static_cast<int>(GetDlgItemInt(dialog, 11, &translated, TRUE)), -42);
  EXPECT_TRUE(translated);
  EXPECT_EQ(IsDlgButtonChecked(dialog, 12), BST_CHECKED);
  EXPECT_EQ(GetScrollPos(GetDlgItem(dialog, 15), SB_CTL), 30);
  char text[8];
  EXPECT_EQ(GetDlgItemTextA(dialog, 10, text, sizeof text), 5u);
  EXPECT_STREQ(text, "typed");
  EXPECT_EQ(GetDlgItemTextA(dialog, 10, text, 3), 2u);  // cut to the buffer
  EXPECT_STREQ(text, "ty");
}

TEST_F(DialogManager, FocusLeavingAnEditSendsKillFocus) {
  HWND dialog = Open(50);
  heard_.clear();
  SetFocus(GetDlgItem(dialog, 10));
  SetFocus(GetDlgItem(dialog, 12));  // a button: the edit hears it leave
  SetFocus(GetDlgItem(dialog, 11));
  EXPECT_EQ(heard_,
            (std::vector<std::string>{"command 10 256", "command 10 512", "command 11 256"}));
}

TEST_F(DialogManager, UserActsMoveFocusAndNotify) {
  HWND dialog = Open(50);
  SendDlgItemMessageW(dialog, 13, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
  SendDlgItemMessageW(dialog, 13, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"two"));
  SendDlgItemMessageW(dialog, 10, EM_LIMITTEXT, 3, 0);
  heard_.clear();
  EXPECT_TRUE(UserType(dialog, 10, u"abcdef"));
  EXPECT_TRUE(UserCheck(dialog, 12, BST_CHECKED));
  EXPECT_TRUE(UserCheck(dialog, 12, BST_CHECKED));  // already so: no click
  EXPECT_TRUE(UserSelectText(dialog, 13, u"two"));
  EXPECT_FALSE(UserSelectText(dialog, 13, u"three"));
  EXPECT_FALSE(UserClick(dialog, 16));  // disabled
  EXPECT_FALSE(UserType(dialog, 99, u"x"));
  EXPECT_EQ(heard_, (std::vector<std::string>{"command 10 256", "command 10 768", "command 10 512",
                                              "command 12 0", "command 13 1"}));
  char text[8];
  GetDlgItemTextA(dialog, 10, text, sizeof text);
  EXPECT_STREQ(text, "abc");  // the text limit holds for typing
  EXPECT_EQ(SendDlgItemMessageW(dialog, 13, CB_GETCURSEL, 0, 0), 1);
}

TEST_F(DialogManager, KeysTypeIntoAnEditWithinItsLimitAndStyle) {
  HWND dialog = Open(50);
  HWND edit = GetDlgItem(dialog, 10);
  SendMessageW(edit, EM_LIMITTEXT, 4, 0);
  SetWindowLongPtrW(edit, GWL_STYLE, GetWindowLongPtrW(edit, GWL_STYLE) | ES_NUMBER);
  SetWindowTextA(edit, "");
  heard_.clear();
  // Letters are refused by a digits-only edit, the fifth digit by the limit; a backspace
  // takes one back.
  EXPECT_TRUE(UserKeys(dialog, 10, u"1a23\b456"));
  char text[16];
  GetDlgItemTextA(dialog, 10, text, sizeof text);
  EXPECT_STREQ(text, "1245");
  EXPECT_EQ(std::count(heard_.begin(), heard_.end(), "command 10 768"), 6);
  SetWindowLongPtrW(edit, GWL_STYLE, GetWindowLongPtrW(edit, GWL_STYLE) & ~ES_NUMBER);
  EXPECT_TRUE(UserKeys(dialog, 10, u"\b\bx"));
  GetDlgItemTextA(dialog, 10, text, sizeof text);
  EXPECT_STREQ(text, "12x");
  EXPECT_FALSE(UserKeys(dialog, 12, u"1"));  // not an edit

  // Copying puts the selection on the clipboard; the selection is bounded by the text.
  TakeUiEvents();
  SendMessageW(edit, EM_SETSEL, 1, -1);
  SendMessageW(edit, WM_COPY, 0, 0);
  SendMessageW(edit, EM_SETSEL, 2, 100);
  SendMessageW(edit, WM_COPY, 0, 0);
  SendMessageW(edit, EM_SETSEL, 0, 0);
  SendMessageW(edit, WM_COPY, 0, 0);  // nothing selected: nothing copied
  std::vector<UiEvent> events = TakeUiEvents();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, "clipboard");
  EXPECT_EQ(events[0].text, "2x");
  EXPECT_EQ(events[1].text, "x");
}

TEST_F(DialogManager, ClickedRadioButtonClearsTheOthersOfItsGroupOnly) {
  HWND dialog = Open(70);
  struct Step {
    int clicked;
    const char* checked;  // the states of 21-26 afterwards
  };
  const Step kSteps[] = {{21, "100000"}, {23, "001000"}, {24, "001100"},
                         {26, "001101"}, {25, "001011"}, {22, "010011"}};
  for (const Step& step : kSteps) {
    ASSERT_TRUE(UserClick(dialog, step.clicked));
    std::string states;
    for (int id = 21; id <= 26; ++id) states += IsDlgButtonChecked(dialog, id) ? '1' : '0';
    EXPECT_EQ(states, step.checked) << step.clicked;
  }
}

TEST_F(DialogManager, DestroyedAndMissingWindowsAnswerNothing) {
  HWND dialog = Open(50);
  HWND edit = GetDlgItem(dialog, 10);
  ASSERT_TRUE(DestroyWindow(dialog));
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_FALSE(IsWindow(edit));
  EXPECT_FALSE(SetWindowTextA(edit, "x"));
  EXPECT_EQ(GetWindowLongPtrW(dialog, DWLP_USER), 0);
  EXPECT_EQ(SendMessageW(edit, WM_GETTEXTLENGTH, 0, 0), 0);
  // The slot is used again by the next dialog, under another generation.
  HWND next = Open(60);
  ASSERT_NE(next, nullptr);
  EXPECT_NE(next, dialog);
  EXPECT_FALSE(IsWindow(dialog));
  EXPECT_EQ(GetDlgItem(next, 10), nullptr);
  EXPECT_EQ(Open(77), nullptr);  // no such template
}

TEST_F(DialogManager, PostedMessagesWaitUntilDrained) {
  HWND dialog = Open(50);
  heard_.clear();
  PostMessageW(dialog, WM_USER + 1, 1, 0);
  PostMessageW(dialog, WM_USER + 1, 2, 0);
  EXPECT_TRUE(heard_.empty());
  EXPECT_EQ(DrainPostedMessages(), 2);
  EXPECT_EQ(heard_, (std::vector<std::string>{"posted 1", "posted 2"}));
  PostMessageW(dialog, WM_USER + 1, 3, 0);
  DestroyWindow(dialog);
  EXPECT_EQ(DrainPostedMessages(), 0);  // its window is gone
}

void PressOk(HWND dialog, void* context) {
  *static_cast<int*>(context) += 1;
  UserType(dialog, 10, u"from the script");
  UserClick(dialog, 12);
  SendMessageW(dialog, WM_COMMAND, MakeWParam(IDOK, BN_CLICKED), 0);
}

TEST_F(DialogManager, ModalDialogsRunTheirScriptOrAreCancelled) {
  EXPECT_EQ(DialogBoxParamW(pack_, MakeIntResourceW(50), nullptr, RecordingProc, 0), IDCANCEL);
  EXPECT_EQ(heard_.back(), "command 2 0");
  int runs = 0;
  SetModalScript(50, PressOk, &runs);
  EXPECT_EQ(DialogBoxParamW(pack_, MakeIntResourceW(50), nullptr, RecordingProc, 0), IDOK);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(LiveWindows(), 0);  // the dialog is gone when the call returns
  EXPECT_EQ(DialogBoxParamW(pack_, MakeIntResourceW(51), nullptr, RecordingProc, 0), -1);
}

TEST_F(DialogManager, StringsAndTemplatesOfPacks) {
  WCHAR wide[32];
  char ansi[4];
  EXPECT_EQ(LoadStringW(pack_, 7, wide, 32), 12);
  EXPECT_EQ(std::u16string(wide), u"Seven\nlines\\");
  WCHAR cut[6];
  std::fill(std::begin(cut), std::end(cut), u'#');
  EXPECT_EQ(LoadStringW(pack_, 7, cut, 4), 3);  // cut to the buffer, its NUL inside
  EXPECT_EQ(std::u16string(cut, 5), std::u16string(u"Sev\0#", 5));
  EXPECT_EQ(LoadStringA(pack_, 8, ansi, sizeof ansi), 3);
  EXPECT_STREQ(ansi, "Ach");
  EXPECT_EQ(LoadStringW(pack_, 9, wide, 32), 0);
  EXPECT_EQ(GetProcAddress(pack_, "DllMain"), nullptr);

  struct Case {
    const char* text;
    const char* error;  // start of the reason, null when valid
  };
  const Case kCases[] = {
      {"PELLA-RESOURCE-PACK 1\nstring 1 a\n", nullptr},
      {"not a pack\n", "line 1: not a resource pack"},
      {"", "line 0: not a resource pack"},
      {"PELLA-RESOURCE-PACK 1\nstring x a\n", "line 2: bad string entry"},
      {"PELLA-RESOURCE-PACK 1\ndialog 5 A\n", "line 2: dialog without end"},
      {"PELLA-RESOURCE-PACK 1\ncontrol Edit 1 0 0 0 1 1\n", "line 2: control outside"},
      {"PELLA-RESOURCE-PACK 1\ndialog 5 A\ncontrol Blob 1 0 0 0 1 1\nend\n",
       "line 3: unknown control class"},
      {"PELLA-RESOURCE-PACK 1\ndialog 5 A\ncontrol Edit 1 0 0 0 -1 1\nend\n",
       "line 3: bad control position"},
      {"PELLA-RESOURCE-PACK 1\nicon 5\n", "line 2: unknown entry"},
      {"PELLA-RESOURCE-PACK 1\nbitmap 5 20 10\n", nullptr},
      {"PELLA-RESOURCE-PACK 1\nbitmap 5 0 10\n", "line 2: bad bitmap entry"},
      {"PELLA-RESOURCE-PACK 1\nbitmap 0 20 10\n", "line 2: bad bitmap entry"},
      {"PELLA-RESOURCE-PACK 1\nbitmap 65536 20 10\n", "line 2: bad bitmap entry"},
      {"PELLA-RESOURCE-PACK 1\nbitmap 5 20\n", "line 2: bad bitmap entry"},
      {"PELLA-RESOURCE-PACK 1\nbitmap 5 40000 10\n", "line 2: bad bitmap entry"},
      {"PELLA-RESOURCE-PACK 1\ndialog 5 A\nbitmap 5 20 10\nend\n", "line 3: bad bitmap entry"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_EQ(CheckResourcePack(c.text, &error), c.error == nullptr);
    if (c.error) {
      EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    }
  }
}

TEST_F(DialogManager, DrawingIsRecordedWithFixedMetrics) {
  HWND dialog = Open(50);
  HWND group = GetDlgItem(dialog, 14);
  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(group, &paint);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(paint.rcPaint.right, 120);
  SIZE size{};
  EXPECT_TRUE(GetTextExtentPoint32W(dc, u"abc", 3, &size));
  EXPECT_EQ(size.cx, 21);
  EXPECT_EQ(size.cy, 13);
  SetBkColor(dc, 0x0000FF);
  RECT rect{1, 2, 3, 4};
  ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, nullptr, 0, nullptr);
  TextOutW(dc, 5, 6, u"Hi", 2);
  HPEN pen = CreatePen(PS_SOLID, 2, 0);
  HBRUSH brush = CreateSolidBrush(0x00FF00);
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  Rectangle(dc, 1, 1, 9, 9);
  EndPaint(group, &paint);
  DeleteObject(pen);
  DeleteObject(brush);
  EXPECT_EQ(TakeDrawingRecord(),
            (std::vector<std::string>{"fill 1,2,3,4 #FF0000", "text 5,6 \"Hi\"",
                                      "rectangle 1,1,9,9 pen=2 #000000 brush=#00FF00"}));
}

TEST_F(DialogManager, OwnerDrawnButtonsAreDrawnByTheirParent) {
  HWND dialog = Open(80);
  ASSERT_NE(dialog, nullptr);
  heard_.clear();
  // Showing the dialog draws every owner-drawn button, the disabled one in that state.
  PaintDialog(dialog);
  EXPECT_EQ(heard_, (std::vector<std::string>{"draw 31 type 4 state 0 rect 20x10",
                                              "draw 32 type 4 state 4 rect 20x10"}));
  heard_.clear();
  // A clicked button has the focus; invalidating it draws it again at once, focused.
  ASSERT_TRUE(UserClick(dialog, 31));
  EXPECT_TRUE(InvalidateRect(GetDlgItem(dialog, 31), nullptr, TRUE));
  EXPECT_TRUE(InvalidateRect(GetDlgItem(dialog, 33), nullptr, TRUE));  // drawn by the system
  EXPECT_FALSE(InvalidateRect(nullptr, nullptr, TRUE));
  EXPECT_EQ(heard_,
            (std::vector<std::string>{"command 31 0", "draw 31 type 4 state 16 rect 20x10"}));
}

TEST_F(DialogManager, CursorChangesAreRecorded) {
  HCURSOR wait = LoadCursorW(nullptr, IDC_WAIT);
  ASSERT_NE(wait, nullptr);
  EXPECT_EQ(LoadCursorW(pack_, IDC_WAIT), nullptr);  // only the system's cursors
  HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
  SetCursor(arrow);
  TakeUiEvents();
  HCURSOR before = SetCursor(wait);
  EXPECT_EQ(before, arrow);
  SetCursor(before);
  std::vector<std::string> shown;
  for (const UiEvent& event : TakeUiEvents())
    if (event.kind == "cursor") shown.push_back(event.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"wait", "arrow"}));
}

TEST_F(DialogManager, PicturesOwnerDrawingPositionsAndTheMouse) {
  HWND dialog = Open(81);
  ASSERT_NE(dialog, nullptr);
  // A click in a multiple-selection list toggles its item.
  HWND list = GetDlgItem(dialog, 30);
  for (const char16_t* text : {u"a", u"b", u"c"})
    SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, 2), 0);
  EXPECT_TRUE(UserSelect(dialog, 30, 0));
  EXPECT_TRUE(UserSelect(dialog, 30, 2));
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 0, 0), 1);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 1, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 2, 0), 0);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 3, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(list, LB_SETSEL, TRUE, 1000), LB_ERR);  // no such item
  SendMessageW(list, LB_SETSEL, TRUE, -1);
  EXPECT_EQ(SendMessageW(list, LB_GETSEL, 1, 0), 1);
  // Invalidating an owner-drawn button has its parent draw it at once.
  heard_.clear();
  HWND button = GetDlgItem(dialog, 31);
  EXPECT_TRUE(InvalidateRect(button, nullptr, TRUE));
  EXPECT_EQ(heard_, (std::vector<std::string>{"draw 31 type 4 state 0 rect 40x30"}));
  EXPECT_EQ(TakeDrawingRecord(), std::vector<std::string>{"invalidate 31"});
  // Positions on the screen and between windows.
  RECT rect{};
  EXPECT_TRUE(GetWindowRect(button, &rect));
  EXPECT_EQ(std::vector<LONG>({rect.left, rect.top, rect.right, rect.bottom}),
            (std::vector<LONG>{10, 50, 50, 80}));
  POINT point{15, 55};
  MapWindowPoints(nullptr, button, &point, 1);
  EXPECT_EQ(std::vector<LONG>({point.x, point.y}), (std::vector<LONG>{5, 5}));
  // The mouse: moved and pressed at a client point, with the keys held.
  heard_.clear();
  EXPECT_TRUE(UserMoveMouse(dialog, 12, 34));
  EXPECT_TRUE(UserPressMouse(dialog, 12, 34, MK_SHIFT));
  EXPECT_EQ(heard_, (std::vector<std::string>{"move 12,34 0", "press 12,34 4"}));
  EXPECT_TRUE(GetCursorPos(&point));
  EXPECT_EQ(std::vector<LONG>({point.x, point.y}), (std::vector<LONG>{12, 34}));
  // A picture of the pack, copied and stretched through a memory context.
  EXPECT_EQ(LoadBitmapW(pack_, MakeIntResourceW(91)), nullptr);
  HGDIOBJ picture = LoadBitmapW(pack_, MakeIntResourceW(90));
  ASSERT_NE(picture, nullptr);
  BITMAP size{};
  EXPECT_EQ(GetObjectW(picture, sizeof size, &size), static_cast<int>(sizeof size));
  EXPECT_EQ(size.bmWidth, 20);
  EXPECT_EQ(size.bmHeight, 10);
  // A buffer smaller than the record gets nothing.
  LONG small[2] = {-1, -1};
  EXPECT_EQ(GetObjectW(picture, sizeof small, small), 0);
  EXPECT_EQ(small[0], -1);
  HDC dc = GetDC(button);
  HDC memory = CreateCompatibleDC(dc);
  EXPECT_FALSE(BitBlt(dc, 0, 0, 20, 10, memory, 0, 0, SRCCOPY));  // nothing selected yet
  SelectObject(memory, picture);
  EXPECT_TRUE(BitBlt(dc, 1, 2, 20, 10, memory, 0, 0, SRCCOPY));
  EXPECT_TRUE(StretchBlt(dc, 0, 0, 40, 30, memory, 0, 0, 20, 10, SRCCOPY));
  EXPECT_EQ(TakeDrawingRecord(), (std::vector<std::string>{"bitmap 90 1,2,21,12 from 20,10",
                                                           "bitmap 90 0,0,40,30 from 20,10"}));
  DeleteDC(memory);
  ReleaseDC(button, dc);
  EXPECT_TRUE(DeleteObject(picture));
  DestroyWindow(dialog);
}

TEST_F(DialogManager, StateSettersAnswerWithTheStateBefore) {
  HWND group = GetDlgItem(Open(50), 14);
  ASSERT_TRUE(IsWindowEnabled(group));
  ASSERT_TRUE(IsWindowVisible(group));
  EXPECT_FALSE(EnableWindow(group, FALSE));  // it was not disabled
  EXPECT_FALSE(IsWindowEnabled(group));
  EXPECT_TRUE(EnableWindow(group, TRUE));
  EXPECT_TRUE(IsWindowEnabled(group));
  EXPECT_TRUE(ShowWindow(group, SW_HIDE));  // it was visible
  EXPECT_FALSE(IsWindowVisible(group));
  EXPECT_FALSE(ShowWindow(group, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(group));
  EXPECT_FALSE(EnableWindow(nullptr, FALSE));
  EXPECT_FALSE(ShowWindow(nullptr, SW_SHOW));
  EXPECT_FALSE(IsWindowEnabled(nullptr));
  EXPECT_FALSE(IsWindowVisible(nullptr));

  PAINTSTRUCT paint{};
  HDC dc = BeginPaint(group, &paint);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(SetBkColor(dc, 0x0000FF), 0xFFFFFFu);
  EXPECT_EQ(SetBkColor(dc, 0x00FF00), 0x0000FFu);
  EXPECT_EQ(SetTextColor(dc, 0x123456), 0u);
  EXPECT_EQ(SetTextColor(dc, 0), 0x123456u);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetBkMode(dc, OPAQUE), TRANSPARENT);
  EndPaint(group, &paint);
  HDC unknown = reinterpret_cast<HDC>(static_cast<ULONG_PTR>(1));
  EXPECT_EQ(SetBkColor(unknown, 0), 0xFFFFFFFFu);
  EXPECT_EQ(SetTextColor(unknown, 0), 0xFFFFFFFFu);
  EXPECT_EQ(SetBkMode(unknown, OPAQUE), 0);
  TakeDrawingRecord();
}

TEST_F(DialogManager, RecordersAnswerWithoutShowingAnything) {
  EXPECT_EQ(MessageBoxA(nullptr, "Body", "Title", MB_OK | MB_ICONWARNING), IDOK);
  SetMessageBoxAnswer(IDNO);
  EXPECT_EQ(MessageBoxA(nullptr, "Ask", "Q", MB_YESNO), IDNO);
  char file[16] = "start.drs";
  OPENFILENAMEA request{};
  request.lpstrFile = file;
  request.nMaxFile = sizeof file;
  EXPECT_FALSE(GetOpenFileNameA(&request));  // the user cancels unless told otherwise
  SetFileDialogAnswer("C:\\a\\b.drs");
  EXPECT_TRUE(GetSaveFileNameA(&request));
  EXPECT_STREQ(file, "C:\\a\\b.drs");
  SetFileDialogAnswer("C:\\a\\much\\too\\long\\name.drs");
  EXPECT_FALSE(GetOpenFileNameA(&request));  // does not fit: nothing is written
  EXPECT_STREQ(file, "C:\\a\\b.drs");
  ShellExecuteA(nullptr, "open", "CABSETUP.EXE", "/x", nullptr, SW_SHOW);
  HMODULE help = LoadLibraryA("hhctrl.ocx");
  ASSERT_NE(help, nullptr);
  auto html_help = reinterpret_cast<HtmlHelpAProc>(GetProcAddress(help, "HtmlHelpA"));
  ASSERT_NE(html_help, nullptr);
  html_help(nullptr, "C:\\d\\PELLA.CHM", HH_HELP_CONTEXT, 4242);
  std::vector<UiEvent> events = TakeUiEvents();
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[0].kind, "message-box");
  EXPECT_EQ(events[0].caption, "Title");
  EXPECT_EQ(events[0].value, MB_OK | MB_ICONWARNING);
  EXPECT_EQ(events[5].kind, "launch");
  EXPECT_EQ(events[5].text, "CABSETUP.EXE");
  EXPECT_EQ(events[6].kind, "help");
  EXPECT_EQ(events[6].value, HH_HELP_CONTEXT);
  EXPECT_EQ(events[6].data, 4242u);
}

// ---- Property sheets ----

std::vector<std::string>* g_sheet_log = nullptr;
bool g_refuse_leave = false;

INT_PTR PageProc(HWND page, UINT message, WPARAM, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* description = reinterpret_cast<const PROPSHEETPAGEW*>(lparam);
    SetWindowLongPtrW(page, DWLP_USER, description->lParam);
    g_sheet_log->push_back("init " + std::to_string(description->lParam));
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    auto* header = reinterpret_cast<const NMHDR*>(lparam);
    LONG_PTR number = GetWindowLongPtrW(page, DWLP_USER);
    const char* name = "?";
    switch (header->code) {
      case PSN_SETACTIVE:
        name = "setactive";
        break;
      case PSN_KILLACTIVE:
        name = "killactive";
        break;
      case PSN_APPLY:
        name = "apply";
        break;
      case PSN_RESET:
        name = "reset";
        break;
      case PSN_QUERYCANCEL:
        name = "querycancel";
        break;
    }
    g_sheet_log->push_back(std::string(name) + " " + std::to_string(number));
    if (header->code == PSN_KILLACTIVE && g_refuse_leave)
      SetWindowLongPtrW(page, DWLP_MSGRESULT, TRUE);
    if (header->code == PSN_APPLY) {
      SendMessageW(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    }
    return TRUE;
  }
  return FALSE;
}

HMODULE g_sheet_pack = nullptr;
PFNCOMPROPSHEET g_callback = nullptr;
HANDLE g_sheet = nullptr;

LONG SheetFunction(PROPSHEETUI_INFO* info, LPARAM lparam) {
  switch (info->Reason) {
    case PROPSHEETUI_REASON_INIT: {
      g_sheet_log->push_back("INIT");
      info->UserData = 1;
      g_callback = info->pfnComPropSheet;
      g_sheet = info->hComPropSheet;
      LONG_PTR first = 0;
      for (int i = 0; i < 3; ++i) {
        PROPSHEETPAGEW page{};
        page.dwSize = sizeof page;
        page.hInstance = g_sheet_pack;
        page.pszTemplate = MakeIntResourceW(i == 1 ? 60 : 50);
        page.pfnDlgProc = PageProc;
        page.lParam = i;
        LONG_PTR handle = info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_PROPSHEETPAGEW,
                                                reinterpret_cast<LPARAM>(&page), 0);
        if (i == 1) first = handle;
      }
      info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_SET_HSTARTPAGE, first, 0);
      return 1;
    }
    case PROPSHEETUI_REASON_GET_INFO_HEADER:
      reinterpret_cast<PROPSHEETUI_INFO_HEADER*>(lparam)->pTitle = u"Sheet";
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      g_sheet_log->push_back("RESULT " +
                             std::to_string(reinterpret_cast<SETRESULT_INFO*>(lparam)->Result));
      return 1;
    case PROPSHEETUI_REASON_DESTROY:
      g_sheet_log->push_back("DESTROY");
      return 1;
  }
  return -1;
}

TEST_F(DialogManager, PropertySheetMakesPagesLazilyAndNotifiesInOrder) {
  std::vector<std::string> log;
  g_sheet_log = &log;
  g_sheet_pack = pack_;
  g_refuse_leave = false;
  PropertySheetHost* sheet = OpenPropertySheet(SheetFunction, 0);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(SheetTitle(sheet), u"Sheet");
  EXPECT_EQ(SheetPageCount(sheet), 3);
  EXPECT_EQ(SheetCurrentPage(sheet), 1);          // the start page
  EXPECT_EQ(SheetPageWindow(sheet, 0), nullptr);  // not shown yet, not made
  EXPECT_TRUE(SheetSwitchPage(sheet, 2));
  g_refuse_leave = true;
  EXPECT_FALSE(SheetSwitchPage(sheet, 0));  // the page refuses to be left
  g_refuse_leave = false;
  EXPECT_FALSE(SheetChanged(sheet));
  EXPECT_TRUE(SheetOk(sheet));
  EXPECT_TRUE(SheetChanged(sheet) == false);
  // A page reports the result through the callback, on a page's handle only.
  EXPECT_EQ(g_callback(g_sheet, CPSFUNC_SET_RESULT, 0, CPSUI_OK), -1);
  EXPECT_EQ(g_callback(g_sheet, CPSFUNC_SET_RESULT, 3, CPSUI_OK), 1);
  CloseSheet(sheet);
  EXPECT_EQ(log, (std::vector<std::string>{"INIT", "init 1", "setactive 1", "killactive 1",
                                           "init 2", "setactive 2", "killactive 2", "killactive 2",
                                           "apply 1", "apply 2", "RESULT 1", "DESTROY"}));
  g_sheet_log = nullptr;
}

TEST_F(DialogManager, PropertySheetCancelAsksThenResetsEveryPageMade) {
  std::vector<std::string> log;
  g_sheet_log = &log;
  g_sheet_pack = pack_;
  PropertySheetHost* sheet = OpenPropertySheet(SheetFunction, 0);
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(SheetSwitchPage(sheet, 0));
  EXPECT_TRUE(SheetCancel(sheet));
  EXPECT_EQ(SheetResults(sheet), std::vector<LRESULT>{CPSUI_CANCEL});
  CloseSheet(sheet);
  EXPECT_EQ(log, (std::vector<std::string>{"INIT", "init 1", "setactive 1", "killactive 1",
                                           "init 0", "setactive 0", "querycancel 0", "reset 0",
                                           "reset 1", "RESULT 0", "DESTROY"}));
  g_sheet_log = nullptr;
}

}  // namespace
}  // namespace pella::platform
