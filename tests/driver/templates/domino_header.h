// Domino headers as the printer reads them, written field by field from the wire layout for the
// tests to compare with: Header() is the 31-byte header with nothing set, and each setter puts
// one field into a copy.
#pragma once

#include <string>

namespace pella::tmpl::test::domino {

// The 31-byte header with nothing set.
inline std::string Header() {
  std::string h(31, '\0');
  h.replace(2, 9, "000000000");
  h.replace(15, 4, "D000");
  h.replace(21, 4, "D000");
  h.replace(29, 2, "\n\r");
  return h;
}
inline std::string Counter(std::string h, int start, int width, const char* step, int a, int b) {
  h[0] = static_cast<char>(start);
  h[1] = static_cast<char>(width);
  h.replace(2, 9, step);
  h[11] = static_cast<char>(a);
  h[12] = static_cast<char>(b);
  return h;
}
// slot 1 or 2.
inline std::string Barcode(std::string h, int slot, int start, int length, char type,
                           const char* number) {
  const std::size_t at = slot == 1 ? 13 : 19;
  h[at] = static_cast<char>(start);
  h[at + 1] = static_cast<char>(length);
  h[at + 2] = type;
  h.replace(at + 3, 3, number);
  return h;
}
inline std::string Text(std::string h, int start, int length) {
  h[25] = static_cast<char>(start);
  h[26] = static_cast<char>(length);
  return h;
}
// A fill: its place, and its name from offset 29 (split after 20 characters by an LF).
inline std::string Fill(std::string h, int start, int length, const std::string& name) {
  h = Text(h, start, length);
  h.resize(29);
  h += name.size() <= 20 ? name : name.substr(0, 20) + "\n" + name.substr(20);
  return h + "\n\r";
}

}  // namespace pella::tmpl::test::domino
