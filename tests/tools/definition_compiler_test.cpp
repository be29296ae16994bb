#include "tools/defcompile/definition_compiler.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

namespace pella::defcompile {
namespace {

using test::TempDir;

struct FolderCase {
  const char* what;
  std::vector<std::pair<const char*, const char*>> files;  // name, text
  const char* error_part;  // empty: compiles
};

const FolderCase kFolderCases[] = {
    {"two models", {{"A.ini", "[S]\nK=1\n"}, {"B.ini", "[S]\n#Inc=A\n"}}, ""},
    {"include file", {{"A.ini", "@include fam/x.ini\n[S]\nK=2\n"}, {"fam/x.ini", "[S]\nK=1\nL=1\n"}}, ""},
    {"same name in another case", {{"abc.ini", "[S]\nK=1\n"}, {"ABC.ini", "[S]\nK=1\n"}},
     "is given twice"},
    {"name too long", {{"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345.ini", "[S]\nK=1\n"}}, "1 to 31"},
    {"dot in the name", {{"A.B.ini", "[S]\nK=1\n"}}, "must not hold"},
    {"include cycle", {{"A.ini", "[S]\n#X=B\n"}, {"B.ini", "[T]\nK=1\n[S]\n#Y=A\n"}},
     "B.ini:4: include of 'A' closes a cycle"},
    {"self include", {{"A.ini", "[S]\n#X=A\n"}}, "A.ini:2: include of 'A' closes a cycle"},
    {"include of no model", {{"A.ini", "[S]\n#X=NOPE\n"}}, "A.ini:2: include names no model"},
    {"key twice", {{"A.ini", "[S]\nK=1\nK=2\n"}}, "A.ini:3: key 'K' given twice"},
    {"key outside a section", {{"A.ini", "K=1\n"}}, "A.ini:1: key outside a section"},
    {"bad binary", {{"A.ini", "[S]\nT_bin=1, x\n"}}, "A.ini:2: bad number 'x'"},
    {"binary too large", {{"A.ini", "[S]\nT_bin=70000\n"}}, "bad number '70000'"},
    {"missing include file", {{"A.ini", "@include nope.ini\n"}}, "A.ini:1: cannot read included"},
    {"@include cycle", {{"A.ini", "@include f/x.ini\n"}, {"f/x.ini", "@include x.ini\n"}},
     "nested too deeply"},
    {"garbage line", {{"A.ini", "[S]\nnot a key\n"}}, "A.ini:2: line is neither"},
    {"two override files", {{"a.override", "[S]\n"}, {"b.override", "[S]\n"}}, "more than one"},
    // Printer fonts need the records [ConstParams] allows, by whether they have a code page.
    {"fonts within their records",
     {{"A.ini",
       "[ConstParams]\nNumFonts=3\nNumFontsNoCP=1\nNumFontsCP=2\n[Resolution0]\n"
       "Font0=\"Any\",1\nFont1=Cyr,1\nFont2=\"West\",1\n[Cyr]\n"
       "font=\"Mono\",O,^A,1,1,1,1,0,0,0,\"1,2\",1,0,0,0,0,0,0,0,0,1000,204,0\n"
       "[West]\nCodepage=0\n"}},
     ""},
    {"a font without a code page beyond NumFontsNoCP",
     {{"A.ini",
       "[ConstParams]\nNumFonts=2\nNumFontsNoCP=1\nNumFontsCP=1\n[Resolution0]\n"
       "Font0=\"One\",1\nFont1=\"Two\",1\n"}},
     "A.ini:7: font 'Two' of model 'A' is font 2 without a code page; NumFontsNoCP 1"},
    {"a packed font with a code page beyond NumFontsCP",
     {{"A.ini",
       "[ConstParams]\nNumFonts=1\nNumFontsNoCP=1\n[Resolution0]\nFont0=Cyr,1\n"
       "[Cyr]\nfont=\"Mono\",O,^A,1,1,1,1,0,0,0,\"1,2\",1,0,0,0,0,0,0,0,0,1000,204,0\n"}},
     "A.ini:5: font 'Cyr' of model 'A' is font 1 with a code page; NumFontsCP 0"},
    // The counts come through a '#' include as the driver's lookup finds them.
    {"counts through an include",
     {{"A.ini", "[ConstParams]\nNumFonts=1\nNumFontsNoCP=1\n"},
      {"B.ini", "[ConstParams]\n#Base=A\nNumFontsNoCP=0\n[Resolution0]\n#Base=A\nFont0=F,1\n"}},
     "B.ini:6: font 'F' of model 'B' is font 1 without"},
    // Graphics must get data: NativeGrSupport 16 codes rows only with the job setting NativeGr,
    // which [ConstParams] does not hold; without a GrLine template the field would go out empty.
    {"NativeGr misplaced in [ConstParams]",
     {{"A.ini", "[ConstParams]\nNativeGrSupport=16\nNativeGr=1\n[Escapes]\nGrStart=^GFA\n"}},
     "A.ini:3: model 'A': [ConstParams] NativeGr is not read there"},
    {"NativeGr in [Defaults]",
     {{"A.ini", "[ConstParams]\nNativeGrSupport=16\n[Defaults]\nNativeGr=1\n"}}, ""},
    {"rows stored without DlGrLine",
     {{"A.ini", "[ConstParams]\nDownload=3\n[Escapes]\nDlGrStart=~DG\n"}},
     "A.ini: model 'A': NativeGrSupport 0 with Download 3 gives graphics no data without "
     "[Escapes] DlGrLine"},
    {"rows in place by line template",
     {{"A.ini", "[Escapes]\nGrStart=<G>\nGrLine={Data}\n"}}, ""},
    // A constant the driver branches on must name one of its behaviours, in the model or
    // through the override entry.
    {"an escaping rule the driver lacks",
     {{"A.ini", "[ConstParams]\nDownload=0\nEscapingType=99\n"}},
     "A.ini:3: model 'A': [ConstParams] EscapingType=99 is none of"},
    {"a download mode given by the override entry",
     {{"A.ini", "[ConstParams]\nDownload=0\n"}, {"x.override", "[ConstParams]\nDownload=77\n"}},
     "x.override:2: model 'A': [ConstParams] Download=77"},
};

TEST(ReadModelFolder, Cases) {
  for (const auto& c : kFolderCases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    for (const auto& [name, text] : c.files) dir.Write(name, text);
    std::vector<Model> models;
    Model override_entry;
    bool has_override = false;
    std::string error;
    bool ok = ReadModelFolder(dir.path(), &models, &override_entry, &has_override, &error);
    if (*c.error_part == '\0') {
      EXPECT_TRUE(ok) << error;
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
    }
  }
}

TEST(ParseDefinitionText, ValuesAndLaterKeysReplaceIncludedOnes) {
  IncludeReader reader = [](const std::string&, const std::string&, std::string* path,
                            std::string* text) {
    *path = "family.ini";
    *text = "[Escapes]\nStartPage=^XA\nEndPage=^XZ\n";
    return true;
  };
  Model model;
  std::string error;
  ASSERT_TRUE(ParseDefinitionText(
      "@include family.ini\n[Escapes]\nEndPage=  ^XZ^XZ  \nQuoted=\"  a \"\n  ; note\n"
      "W_bin=0x0102 3\n",
      "model.ini", reader, &model, &error))
      << error;
  ASSERT_EQ(model.sections.size(), 1u);
  const auto& keys = model.sections[0].keys;
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].value, "^XA");
  EXPECT_EQ(keys[1].value, "^XZ^XZ");
  EXPECT_EQ(keys[1].where.file, "model.ini");
  EXPECT_EQ(keys[2].value, "  a ");
  EXPECT_EQ(keys[3].value, std::string("\x02\x01\x03\x00", 4));
}

TEST(LayOut, SortsWithSignedBytesAndEndsWithThePoolLength) {
  Model model;
  model.name = "M";
  model.sections = {{"b", {{"z", "1", {}}, {"\xC4", "2", {}}, {"a", "", {}}}, {}},
                    {"a", {{"k", "v", {}}}, {}},
                    {"\xC4", {}, {}}};
  Layout layout = LayOut(model);
  ASSERT_EQ(layout.section_records.size(), 9u);
  auto name_at = [&](std::uint32_t offset) { return std::string(layout.pool.c_str() + offset); };
  EXPECT_EQ(name_at(layout.section_records[0]), "\xC4");  // 0x80+ sorts first
  EXPECT_EQ(name_at(layout.section_records[3]), "a");
  EXPECT_EQ(name_at(layout.section_records[6]), "b");
  // Section "b" holds keys 1..3 in the order \xC4, a, z.
  EXPECT_EQ(layout.section_records[7], 1u);
  EXPECT_EQ(layout.section_records[8], 4u);
  EXPECT_EQ(name_at(layout.key_offsets[1]), "\xC4");
  EXPECT_EQ(name_at(layout.key_offsets[3]), "z");
  // Each value's length is the distance to the next key.
  EXPECT_EQ(layout.key_offsets[3] - layout.key_offsets[2], 3u);  // "a", NUL, "", NUL
  EXPECT_EQ(layout.key_offsets.back(), layout.pool.size());
}

TEST(Defcompile, RefusesABadFolderNamingFileAndLine) {
  TempDir dir;
  dir.Write("A.ini", "[S]\n#X=B\n");
  dir.Write("B.ini", "[S]\n#Y=A\n");
  std::string output;
  int status = test::RunCommand(std::string(PELLA_DEFCOMPILE_PATH) + " --out " + dir.path() +
                                    "/table.cpp " + dir.path(),
                                &output);
  EXPECT_EQ(status, 1);
  EXPECT_NE(output.find("B.ini:2:"), std::string::npos) << output;
  EXPECT_NE(output.find("cycle"), std::string::npos) << output;
}

}  // namespace
}  // namespace pella::defcompile
