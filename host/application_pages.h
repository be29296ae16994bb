// The label application as `pellahost print` plays it: a page of an application job walked
// through the driver's page protocol (6094 steps and wanted lists, 6095 descriptors, 6121 and
// 6144 variables, 6143 the stored form to print into), its items drawn when the driver wants
// their kind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/job_file.h"

namespace pella::host {

// How one item of an application page reaches the printer: as one of the printer's own elements
// (the element kind the driver asks for, and its place), as graphics the engine draws, or not at
// all, refused with the reason.
struct ItemPlan {
  enum How { kObject, kGraphics, kRefused };
  How how = kGraphics;
  std::int16_t kind = 0;       // object: 301 box, 302 text, 304 barcode, 305 line or filled
                               // area, 306 inverse area
  std::int32_t rect[4] = {};   // object: left, top, right, bottom on the page in dots
  std::int32_t pen = 0;        // box: its frame in dots
  std::string reason;          // refused: why
};

// One bitmap record (command 6116) of the page's graphics: its place on the page in dots and
// the record's payload.
struct GraphicBand {
  std::int32_t rect[4] = {};
  std::vector<std::uint8_t> payload;
};

// What the player needs of the engine host.
struct ApplicationHost {
  // Sends one record with the payload (its length word included; empty for none); false when
  // the driver refused the record, else *result holds the record's result word and *answer
  // (when given) the payload as the driver left it.
  std::function<bool(std::int32_t code, const std::vector<std::uint8_t>& payload,
                     std::int32_t* result, std::vector<std::uint8_t>* answer)>
      send;
  // Draws an item through the driver (a text through DrvTextOut, a record as an escape); false
  // with a message.
  std::function<bool(const DrawItem& item, std::string* error)> draw;
  // How an item (other than a record) goes to the printer.
  std::function<ItemPlan(const DrawItem& item)> plan;
  // Draws an item by the engine alone into the page bitmap; false with a message.
  std::function<bool(const DrawItem& item, std::string* error)> render;
  // The ink drawn into the page bitmap since the last call, as bitmap records; the bitmap is
  // left white there.
  std::function<std::vector<GraphicBand>()> take_graphics;
  // What the driver said about what it refused since the last call ("" for nothing).
  std::function<std::string()> driver_reason;
  // A job file's text (UTF-8) in the label's code page, in which the application gives the
  // driver its variables' texts; false when a character has none. Unset: sent as it is.
  std::function<bool(const std::string& utf8, std::string* bytes)> code_page;
};

// The payloads of the records the player builds, for the tests: the element descriptor, the
// long-form variable record, a slot text and the form job block. A descriptor of a text bound
// to a counter carries its step and count, one bound to a date/time field the picture's kind.
std::vector<std::uint8_t> DescriptorPayload(std::int32_t kind, std::int32_t element,
                                            std::int32_t variable, const std::int32_t rect[4],
                                            const JobVariable* bound = nullptr);
std::vector<std::uint8_t> VariablePayload(const JobVariable& variable);
std::vector<std::uint8_t> SlotTextPayload(std::int32_t id, std::int32_t slot,
                                          const std::string& text);
std::vector<std::uint8_t> FormJobPayload(const std::string& form_name);

// Walks one page: the form to print into (the job's first page only), the page's command and
// pass-through items, then the states of the page machine until the page ends. Each of the
// page's items is sent as the printer's element, sent as graphics (in the states that take
// graphics) or refused; an item that is none of these when the page ends fails it. False with a
// message naming the item or the step at fault, one line for each item refused.
bool PlayApplicationPage(const ApplicationHost& host, const JobFile& job, std::size_t page,
                         std::string* error);

}  // namespace pella::host
