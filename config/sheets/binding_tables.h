// The tables that bind the controls of the printer options pages and their companion dialogs to
// job settings and printer constants, and the one engine that fills a page from them, reads it
// back, clamps its values and applies its enabling rules. Row 0 of every table is a sentinel
// (template -1) that nothing matches; a loop over a template's rows starts at 0 and stops at 0.
#pragma once

#include <cstdint>
#include <string>

#include "common/definitions/printer_definition.h"
#include "config/sheets/ui_data.h"
#include "win/ui.h"

namespace pella::config {

// The control is disabled when the parameter equals the value.
struct ValueRuleRow {
  std::int32_t page, control, parameter, value;
};
// A length field. Clamp kind (low byte): 0 none, 1 limits in 0.1 mm, 2 in horizontal dots,
// 3 in vertical dots.
struct MeasureFieldRow {
  std::int32_t page, control, setting, unit_label, clamp_kind, minimum, maximum;
};
// A signed number field; clamped to [minimum, maximum] when the low byte of the flag is set.
struct IntFieldRow {
  std::int32_t page, control, setting, clamp, minimum, maximum;
};
// The button is checked when the parameter equals the value; a checked button stores it.
struct ButtonValueRow {
  std::int32_t page, button, parameter, value;
};
// The combo's items are the fields of the definition's list String<list>; the item index is the
// parameter's value.
struct ComboFieldRow {
  std::int32_t page, combo, parameter, list;
};
struct ScrollBarRow {
  std::int32_t page, control, setting, minimum, maximum;
};
// Kind 0: the target is disabled when the trigger button's check state equals the value;
// kind 1: disabled unless the trigger combo's selection equals it; kind 2: disabled when it does.
struct ControlRuleRow {
  std::int32_t page, trigger, target, value, kind;
};

int CountValueRules();
int CountMeasureFields();
int CountIntFields();
int CountButtonValues();
int CountComboFields();
int CountScrollBars();
int CountControlRules();

// The index of the first row after `start` whose template is `page`, 0 when there is none.
int FindValueRule(int start, int page);
int FindMeasureField(int start, int page);
int FindIntField(int start, int page);
int FindButtonValue(int start, int page);
int FindComboField(int start, int page);
int FindScrollBar(int start, int page);
int FindControlRule(int start, int page);

const ValueRuleRow& ValueRuleAt(int index);
// Writable: dialogs narrow or widen some limits for the rest of the process.
MeasureFieldRow& MeasureFieldAt(int index);
const IntFieldRow& IntFieldAt(int index);
const ButtonValueRow& ButtonValueAt(int index);
const ComboFieldRow& ComboFieldAt(int index);
const ScrollBarRow& ScrollBarAt(int index);
const ControlRuleRow& ControlRuleAt(int index);

// Limits one dialog gives a measurement field of its template in place of the table's, in the
// row's own unit. The table is shared by every dialog of the template and stays as it is; the
// limits hold for that dialog until they are cleared (when it is destroyed).
void SetDialogMeasureLimits(HWND dialog, int control, std::int32_t minimum, std::int32_t maximum);
void ClearDialogMeasureLimits(HWND dialog);

// Whether the controls bound to job setting `id` on the printer's options page and its
// companion dialogs (templates AdvancedDlg + 0, 50, 100, 150) can store `value`: a radio or check
// box its value (or 0, which the page stores for a group without a checked button), a combo an
// item of its list, a scroll bar or clamped number field a value within its limits, an unclamped
// number field any value. True as well for a setting no such control binds. False with *range
// (when given) what the controls take.
bool PagesTakeSetting(const PrinterDefinition* definition, int id, std::int64_t value,
                      std::string* range);

// A parameter's value: a job setting (300-406) from the device mode, else a printer constant.
std::int32_t GetBoundParameter(const void* devmode, const PrinterDefinition* definition,
                               int parameter);

void FillPageControls(HWND dialog, int page, void* devmode, const PrinterDefinition* definition);
void ReadPageControls(HWND dialog, int page, void* devmode, const PrinterDefinition* definition);
// Clamps one control's field, or every field of the page with control -1.
void ClampPageValues(HWND dialog, int page, void* devmode, const PrinterDefinition* definition,
                     int control);
void ReadRadioSettings(HWND dialog, int page, void* devmode, const PrinterDefinition* definition,
                       int control);
void ApplyControlRules(HWND dialog, int page, const void* devmode,
                       const PrinterDefinition* definition);

// The common part of WM_COMMAND on a table-bound page: the switched lists and media pairs of
// their families, the page's radio settings and rules, the clamp of a field that was left, and
// the sheet told of the change.
void OnPageCommand(UiData* ui, HWND dialog, int page, int control, WPARAM wparam);

// The families whose options page has a switched list or media pairs (AdvancedDlg).
bool IsTemplate211Or216(const PrinterDefinition* definition);
bool IsTemplate210(const PrinterDefinition* definition);
bool IsTemplate226(const PrinterDefinition* definition);

// Switched lists: two buttons choose which of two lists fills a combo (String4 or String6), and
// the combo's choice shows details from String5 or String7. Templates 211 and 216 use buttons
// 113/114, combo 111 and details 115, 116, 138, 137; template 210 buttons 106/103, combo 124 and
// details 107, 130. A printer that prints only directly has the second list, fixed.
void FillSwitchedList(HWND dialog, const void* devmode, const PrinterDefinition* definition,
                      bool select);
// The combo selects the item of MediaType.
void SelectSwitchedListItem(HWND dialog, const void* devmode, const PrinterDefinition* definition);
// Choice 0 hides the details, 1 lets the user type them, a later choice shows its own.
void ShowSwitchedListDetails(HWND dialog, const PrinterDefinition* definition);
// Template 226: the buttons 113/114 by DirectPrintOnly; with `select` also ApplyMediaPair.
void UpdateMediaChoice(HWND dialog, const void* devmode, const PrinterDefinition* definition,
                       bool select);
// The pair of lengths (String9 fields 2a+1, 2a+2) of choice a of combo 120 into 105 and 107.
void ApplyMediaPair(HWND dialog, const void* devmode, const PrinterDefinition* definition);
// The same pair for the first checked of the buttons 134, 127, 128, 133, 132.
void ApplyMediaRadioPair(HWND dialog, const void* devmode, const PrinterDefinition* definition);

}  // namespace pella::config
