// Resource packs: the dialog templates and string tables of language resource libraries, kept
// as text in our own format (win/ui_standin.h) and loaded with LoadLibraryW as a library would
// be; a shared library can be given a pack of its own. Also the built-in system modules that
// the libraries load by name (HTML Help).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "ansi_text.h"
#include "ui_internal.h"
#include "win/standin.h"

namespace pella::platform::ui {

namespace {

struct ResourcePack {
  std::map<UINT, std::u16string> strings;
  std::map<int, DialogTemplate> dialogs;
  std::map<int, SIZE> bitmaps;  // pictures by id: their size (nothing is painted)
};

// A pack loaded as a library; its address is the module handle.
struct PackModule {
  ResourcePack pack;
  int references = 1;
  std::string path;  // loading the same file again shares the module
};

std::map<HMODULE, std::unique_ptr<PackModule>>& PackModules() {
  static std::map<HMODULE, std::unique_ptr<PackModule>> modules;
  return modules;
}
// Packs given to shared libraries.
std::map<HMODULE, ResourcePack>& ModulePacks() {
  static std::map<HMODULE, ResourcePack> packs;
  return packs;
}

std::u16string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      out += text[i];
    }
  }
  return Utf8ToWide(out);
}

bool ParseNumber(const std::string& word, int base, long* value) {
  if (word.empty()) return false;
  char* end = nullptr;
  *value = std::strtol(word.c_str(), &end, base);
  return *end == '\0';
}

// The rest of a line after `words` blank-separated words.
std::string RestAfter(const std::string& line, int words) {
  std::size_t at = 0;
  for (int i = 0; i < words; ++i) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string::npos) return "";
    at = line.find(' ', at);
    if (at == std::string::npos) return "";
  }
  return at + 1 <= line.size() ? line.substr(at + 1) : "";
}

bool ParsePack(const std::string& text, ResourcePack* pack, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  DialogTemplate* dialog = nullptr;
  auto fail = [&](const char* reason) {
    if (error) *error = "line " + std::to_string(number) + ": " + reason;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (number == 1) {
      if (line != kResourcePackMagic) return fail("not a resource pack");
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "string") {
      std::string id_word;
      long id = 0;
      words >> id_word;
      if (dialog || !ParseNumber(id_word, 10, &id) || id < 0 || id > 0xFFFF)
        return fail("bad string entry");
      pack->strings[static_cast<UINT>(id)] = Unescape(RestAfter(line, 2));
    } else if (kind == "dialog") {
      std::string id_word;
      long id = 0;
      words >> id_word;
      if (dialog || !ParseNumber(id_word, 10, &id) || id <= 0 || id > 0xFFFF)
        return fail("bad dialog entry");
      dialog = &pack->dialogs[static_cast<int>(id)];
      *dialog = DialogTemplate{};
      dialog->id = static_cast<int>(id);
      dialog->title = Unescape(RestAfter(line, 2));
    } else if (kind == "control") {
      std::string class_name, id_word, style_word, coordinates[4];
      words >> class_name >> id_word >> style_word >> coordinates[0] >> coordinates[1] >>
          coordinates[2] >> coordinates[3];
      long id = 0, style = 0, numbers[4] = {};
      constexpr long kMostCoordinate = 0x7FFF;
      if (!dialog) return fail("control outside a dialog");
      if (!ParseNumber(id_word, 10, &id) || !ParseNumber(style_word, 16, &style))
        return fail("bad control id or style");
      for (int i = 0; i < 4; ++i)
        if (!ParseNumber(coordinates[i], 10, &numbers[i]) || numbers[i] < 0 ||
            numbers[i] > kMostCoordinate)
          return fail("bad control position");
      static const char* const kClasses[] = {"Button",  "Edit",   "ComboBox",
                                             "ListBox", "Static", "ScrollBar"};
      bool known = false;
      for (const char* name : kClasses) known = known || class_name == name;
      if (!known) return fail("unknown control class");
      ControlTemplate control;
      control.class_name = class_name;
      control.id = static_cast<int>(id);
      control.style = static_cast<DWORD>(style);
      auto at = [&](long value) { return static_cast<LONG>(value); };
      control.rect = {at(numbers[0]), at(numbers[1]), at(numbers[0] + numbers[2]),
                      at(numbers[1] + numbers[3])};
      control.text = Unescape(RestAfter(line, 8));
      dialog->controls.push_back(control);
    } else if (kind == "bitmap") {
      std::string id_word, width_word, height_word;
      words >> id_word >> width_word >> height_word;
      long id = 0, width = 0, height = 0;
      constexpr long kMostSide = 0x7FFF;
      if (dialog || !ParseNumber(id_word, 10, &id) || id <= 0 || id > 0xFFFF ||
          !ParseNumber(width_word, 10, &width) || !ParseNumber(height_word, 10, &height) ||
          width <= 0 || height <= 0 || width > kMostSide || height > kMostSide)
        return fail("bad bitmap entry");
      pack->bitmaps[static_cast<int>(id)] = {static_cast<LONG>(width), static_cast<LONG>(height)};
    } else if (kind == "end") {
      if (!dialog) return fail("end outside a dialog");
      dialog = nullptr;
    } else {
      return fail("unknown entry");
    }
  }
  if (number == 0) return fail("not a resource pack");
  if (dialog) return fail("dialog without end");
  return true;
}

const ResourcePack* FindPack(HINSTANCE module) {
  auto& loaded = PackModules();
  if (auto it = loaded.find(module); it != loaded.end()) return &it->second->pack;
  auto& given = ModulePacks();
  if (auto it = given.find(module); it != given.end()) return &it->second;
  return nullptr;
}

// ---- System modules ----

int g_html_help_module;  // its address is the handle of "hhctrl.ocx"

HWND HtmlHelpRecorder(HWND, LPCSTR file, UINT command, ULONG_PTR data) {
  UiEvent event;
  event.kind = "help";
  event.text = file ? AnsiToUtf8(file) : "";
  event.value = command;
  if (command == HH_DISPLAY_TOPIC && data)
    event.caption = AnsiToUtf8(reinterpret_cast<const char*>(data));
  else
    event.data = data;
  Record(event);
  return nullptr;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(HINSTANCE module, int id) {
  const ResourcePack* pack = FindPack(module);
  if (!pack) return nullptr;
  auto it = pack->dialogs.find(id);
  return it == pack->dialogs.end() ? nullptr : &it->second;
}

bool FindBitmapSize(HINSTANCE module, int id, SIZE* size) {
  const ResourcePack* pack = FindPack(module);
  if (!pack) return false;
  auto it = pack->bitmaps.find(id);
  if (it == pack->bitmaps.end()) return false;
  *size = it->second;
  return true;
}

const std::u16string* FindString(HINSTANCE module, UINT id) {
  const ResourcePack* pack = FindPack(module);
  if (!pack) return nullptr;
  auto it = pack->strings.find(id);
  return it == pack->strings.end() ? nullptr : &it->second;
}

HMODULE FindSystemModule(const char* path) {
  if (!path) return nullptr;
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/') base = p + 1;
  if (strcasecmp(base, "hhctrl.ocx") == 0) return &g_html_help_module;
  return nullptr;
}

bool IsSystemModule(HMODULE module) {
  return module == &g_html_help_module;
}

FARPROC SystemModuleProc(HMODULE module, const char* name) {
  if (module == &g_html_help_module && name && std::strcmp(name, "HtmlHelpA") == 0)
    return reinterpret_cast<FARPROC>(&HtmlHelpRecorder);
  return nullptr;
}

}  // namespace pella::platform::ui

namespace pella::platform {

HMODULE LoadResourcePackModule(const std::string& native_path) {
  auto& loaded = ui::PackModules();
  for (auto& [handle, module] : loaded)
    if (module->path == native_path) {
      ++module->references;
      return handle;
    }
  std::ifstream file(native_path, std::ios::binary);
  if (!file) return nullptr;
  std::string magic(sizeof kResourcePackMagic - 1, '\0');
  if (!file.read(magic.data(), static_cast<std::streamsize>(magic.size())) ||
      magic != kResourcePackMagic)
    return nullptr;
  file.seekg(0);
  std::ostringstream text;
  text << file.rdbuf();
  auto module = std::make_unique<ui::PackModule>();
  if (!ui::ParsePack(text.str(), &module->pack, nullptr)) return nullptr;
  module->path = native_path;
  HMODULE handle = module.get();
  loaded[handle] = std::move(module);
  return handle;
}

bool IsResourcePackModule(HMODULE module) {
  return ui::PackModules().count(module) != 0 || ui::IsSystemModule(module);
}

void FreeResourcePackModule(HMODULE module) {
  auto& loaded = ui::PackModules();
  auto it = loaded.find(module);
  if (it != loaded.end() && --it->second->references == 0) loaded.erase(it);
}

bool SetModuleResources(HMODULE module, const std::string& pack_text, std::string* error) {
  ui::ResourcePack pack;
  if (!module || !ui::ParsePack(pack_text, &pack, error)) return false;
  ui::ModulePacks()[module] = std::move(pack);
  return true;
}

bool CheckResourcePack(const std::string& pack_text, std::string* error) {
  ui::ResourcePack pack;
  return ui::ParsePack(pack_text, &pack, error);
}

}  // namespace pella::platform

extern "C" {

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  const std::u16string* text = pella::platform::ui::FindString(instance, id);
  if (!text) return 0;
  int n = std::min<int>(static_cast<int>(text->size()), size - 1);
  std::copy_n(text->data(), n, buffer);
  buffer[n] = 0;
  return n;
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  const std::u16string* text = pella::platform::ui::FindString(instance, id);
  if (!text) return 0;
  std::string ansi = pella::platform::WideToAnsi(text->data(), text->size());
  int n = std::min<int>(static_cast<int>(ansi.size()), size - 1);
  std::copy_n(ansi.data(), n, buffer);
  buffer[n] = 0;
  return n;
}

}  // extern "C"
