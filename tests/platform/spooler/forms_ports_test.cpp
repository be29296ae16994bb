#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/spooler/spooler_fixture.h"

namespace {

using pella::test::SpoolerTest;
using pella::test::W;

struct Form {
  DWORD flags;
  std::string name;
  LONG cx, cy, left, top, right, bottom;
};

std::vector<Form> Forms(HANDLE printer) {
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  std::vector<Form> forms;
  if (!EnumFormsW(printer, 1, buffer.data(), needed, &needed, &count)) return forms;
  const auto* records = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    const auto& r = records[i];
    forms.push_back({r.Flags, pella::platform::WideToUtf8(r.pName), r.Size.cx, r.Size.cy,
                     r.ImageableArea.left, r.ImageableArea.top, r.ImageableArea.right,
                     r.ImageableArea.bottom});
  }
  return forms;
}

// A printer form; the name must outlive the record (a literal does).
FORM_INFO_1W PrinterForm(const char16_t* name, LONG cx, LONG cy) {
  FORM_INFO_1W form{};
  form.Flags = FORM_PRINTER;
  form.pName = const_cast<WCHAR*>(name);
  form.Size = {cx, cy};
  form.ImageableArea = {0, 0, cx, cy};
  return form;
}

BOOL Add(HANDLE printer, const FORM_INFO_1W& form) {
  return AddFormW(printer, 1, reinterpret_cast<const BYTE*>(&form));
}

TEST_F(SpoolerTest, BuiltInFormsComeFirstInPaperNumberOrder) {
  std::vector<Form> forms = Forms(printer_);
  ASSERT_GE(forms.size(), 9u);
  EXPECT_EQ(forms[0].name, "Letter");  // paper number 1
  EXPECT_EQ(forms[0].flags, FORM_BUILTIN);
  EXPECT_EQ(forms[0].cx, 215900);
  EXPECT_EQ(forms[0].cy, 279400);
  EXPECT_EQ(forms[8].name, "A4");  // paper number 9
  EXPECT_EQ(forms[8].right, 210000);
  EXPECT_EQ(forms[8].bottom, 297000);
}

TEST_F(SpoolerTest, AddedFormsFollowInOrderAndAreSharedByPrinters) {
  std::size_t built_in = Forms(printer_).size();
  ASSERT_TRUE(Add(printer_, PrinterForm(u"Label 100 x 50", 100000, 50000)));
  FORM_INFO_1W user = PrinterForm(u"Tag", 40000, 20000);
  user.Flags = FORM_USER;
  user.ImageableArea = {1000, 1000, 39000, 19000};
  ASSERT_TRUE(Add(printer_, user));

  pella::platform::PrinterSetup second = pella::test::LabelPrinterSetup();
  second.name = "Second";
  ASSERT_EQ(pella::platform::InstallPrinter(second), ERROR_SUCCESS);
  HANDLE other = nullptr;
  ASSERT_TRUE(OpenPrinterW(W("Second").c_str(), &other, nullptr));
  std::vector<Form> forms = Forms(other);
  ClosePrinter(other);
  ASSERT_EQ(forms.size(), built_in + 2);
  const Form& added = forms[built_in];
  EXPECT_EQ(added.name, "Label 100 x 50");
  EXPECT_EQ(added.flags, FORM_PRINTER);
  EXPECT_EQ(added.cx, 100000);
  EXPECT_EQ(added.cy, 50000);
  EXPECT_EQ(added.right, 100000);
  EXPECT_EQ(forms[built_in + 1].flags, FORM_USER);
  EXPECT_EQ(forms[built_in + 1].left, 1000);
  EXPECT_EQ(forms[built_in + 1].bottom, 19000);
}

TEST_F(SpoolerTest, AddingAFormRefusesDuplicatesAndBadShapes) {
  ASSERT_TRUE(Add(printer_, PrinterForm(u"Label", 1000, 1000)));
  struct Case {
    const char* what;
    FORM_INFO_1W form;
    DWORD error;
  };
  FORM_INFO_1W built_in = PrinterForm(u"Mine", 1000, 1000);
  built_in.Flags = FORM_BUILTIN;
  FORM_INFO_1W outside = PrinterForm(u"Outside", 1000, 1000);
  outside.ImageableArea.right = 1001;
  FORM_INFO_1W inverted = PrinterForm(u"Inverted", 1000, 1000);
  inverted.ImageableArea = {500, 0, 400, 1000};
  const Case kCases[] = {
      {"same name in other case", PrinterForm(u"LABEL", 2000, 2000), ERROR_FILE_EXISTS},
      {"a built-in form's name", PrinterForm(u"a4", 2000, 2000), ERROR_FILE_EXISTS},
      {"empty name", PrinterForm(u"", 2000, 2000), ERROR_INVALID_PARAMETER},
      {"zero length", PrinterForm(u"Flat", 2000, 0), ERROR_INVALID_PARAMETER},
      {"built-in flag", built_in, ERROR_INVALID_PARAMETER},
      {"area past the edge", outside, ERROR_INVALID_PARAMETER},
      {"area inverted", inverted, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : kCases) {
    EXPECT_FALSE(Add(printer_, c.form)) << c.what;
    EXPECT_EQ(GetLastError(), c.error) << c.what;
  }
}

TEST_F(SpoolerTest, OnlyAddedFormsCanBeDeleted) {
  ASSERT_TRUE(Add(printer_, PrinterForm(u"Label", 1000, 1000)));
  std::size_t count = Forms(printer_).size();
  EXPECT_FALSE(DeleteFormW(printer_, W("Letter").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(DeleteFormW(printer_, W("Nothing").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FORM_NAME);
  ASSERT_EQ(pella::platform::SetPrinterWriteAccess("Label Printer", false), ERROR_SUCCESS);
  EXPECT_FALSE(DeleteFormW(printer_, W("label").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(Add(printer_, PrinterForm(u"Another", 1000, 1000)));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  ASSERT_EQ(pella::platform::SetPrinterWriteAccess("Label Printer", true), ERROR_SUCCESS);
  EXPECT_TRUE(DeleteFormW(printer_, W("label").c_str()));
  EXPECT_EQ(Forms(printer_).size(), count - 1);
}

TEST_F(SpoolerTest, PortsListTheLocalPortsAndThoseAdded) {
  ASSERT_EQ(pella::platform::AddPort("IP_10.0.0.5", "Standard TCP/IP Port", "Standard TCP/IP Port"),
            ERROR_SUCCESS);
  DWORD needed = 0, count = 0;
  EnumPortsW(nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed);
  ASSERT_TRUE(EnumPortsW(nullptr, 2, buffer.data(), needed, &needed, &count));
  const auto* ports = reinterpret_cast<const PORT_INFO_2W*>(buffer.data());
  std::vector<std::string> names;
  for (DWORD i = 0; i < count; ++i)
    names.push_back(pella::platform::WideToUtf8(ports[i].pPortName));
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "LPT1:");
  // The printer's port was added when it was installed; the network port after it.
  ASSERT_EQ(names[count - 2], "USB001");
  EXPECT_EQ(pella::platform::WideToUtf8(ports[count - 2].pMonitorName), "Local Port");
  EXPECT_EQ(names[count - 1], "IP_10.0.0.5");
  EXPECT_EQ(pella::platform::WideToUtf8(ports[count - 1].pDescription), "Standard TCP/IP Port");
  EXPECT_FALSE(EnumPortsW(W("\\\\server").c_str(), 2, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
  EXPECT_FALSE(EnumPortsW(nullptr, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_LEVEL);
}

}  // namespace
