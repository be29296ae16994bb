// The label application's side of the page protocol, played from a job file's page.
#include "host/application_pages.h"

#include <algorithm>
#include <cstring>

#include "common/definitions/record_fields.h"
#include "host/job_barcode.h"

namespace pella::host {
namespace {

// Element kinds the player draws.
constexpr std::int16_t kKindRect = 301;
constexpr std::int16_t kKindText = 302;
constexpr std::int16_t kKindLine = 305;
// Kinds that are not drawn elements: printer-memory reset and graphics.
constexpr std::int16_t kKindMemoryReset = 300;
constexpr std::int16_t kKindGraphic = 303;
constexpr std::int16_t kKindGraphicElement = 307;
// Modes of a wanted entry.
constexpr int kModeNow = 1;
constexpr int kModeStored = 2;
constexpr int kModeWhole = 3;
// Element ids of items without a variable start here, above every variable id the page uses.
constexpr std::int32_t kFirstItemElementId = 1000;
// The walk gives up after this many steps of one page.
constexpr int kMaxSteps = 200;

constexpr int kDescriptorBytes = 56;
constexpr int kVariableBytes = 363;
constexpr int kFormJobBytes = 522;
constexpr int kBoxBytes = 16;

void Put16(std::vector<std::uint8_t>& bytes, std::size_t at, std::int32_t value) {
  StoreU16(bytes.data() + at, static_cast<std::uint32_t>(value));
}
void PutText(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text,
             std::size_t field) {
  std::memcpy(bytes.data() + at, text.data(), std::min(text.size(), field - 1));
}

bool IsVariableKind(std::int32_t kind) {
  return kind == 310 || kind == 316 || kind == 317 || kind == 318 || kind == 321;
}

// Kinds of a job printed into a stored form, where the driver asks for texts and boxes as one
// kind and barcodes as another.
constexpr std::int16_t kKindFormText = 301;
constexpr std::int16_t kKindFormBarcode = 304;

// The kind an item is described with; in a form job texts and barcodes have the form's kinds.
std::int16_t KindOf(const DrawItem& item, bool form = false) {
  switch (item.kind) {
    case DrawKind::kText:
      return form ? kKindFormText : kKindText;
    case DrawKind::kLine:
      return kKindLine;
    case DrawKind::kRect:
      return kKindRect;
    case DrawKind::kBarcode:
      return form ? kKindFormBarcode : kBarcodeElementKind;
    default:
      return 0;
  }
}

// The wanted kind an item is drawn under: a form job's lines go with its texts and boxes, which
// the driver draws at once, as it does a line's descriptor.
std::int16_t WantedKindOf(const DrawItem& item, bool form) {
  return form && item.kind == DrawKind::kLine ? kKindFormText : KindOf(item, form);
}

// Items sent as they stand: driver-command records and raw printer data.
bool IsRecord(const DrawItem& item) {
  return item.kind == DrawKind::kCommand || item.kind == DrawKind::kPassthrough;
}

struct Entry {
  std::int32_t kind;
  int mode;
};

class PagePlayer {
 public:
  PagePlayer(const ApplicationHost& host, const JobFile& job, std::size_t page, std::string* error)
      : host_(host), job_(job), page_(job.pages[page]), number_(page), error_(error) {
    // The label's design: the page's own items, then the fixed part (stored items) of the
    // pages before it, which a printer that does not keep the page needs again on every label.
    for (const DrawItem& item : page_.items) items_.push_back(&item);
    for (std::size_t p = 0; p < page; ++p)
      for (const DrawItem& item : job.pages[p].items)
        if (item.stored) items_.push_back(&item);
    drawn_.assign(items_.size(), false);
  }

  bool Play() {
    if (number_ == 0 && !job_.recall_form.empty() &&
        !Send(6143, FormJobPayload(job_.recall_form), "the form to print into"))
      return false;
    for (const DrawItem& item : page_.items)
      if (!IsRecord(item) && KindOf(item) == 0)
        return Fail(item.where + ": cannot be drawn on an application page");
    std::int32_t wanted = 0;
    if (!Step(&wanted)) return false;
    for (int steps = 0; steps < kMaxSteps; ++steps) {
      std::vector<Entry> entries;
      if (!Wanted(&entries) || !SendRecords(entries) || !Serve(entries)) return false;
      if (!Step(&wanted)) return false;
      if (wanted == 0) {  // the page has ended (or there is nothing to print)
        if (!refused_.empty()) return Fail(refused_);
        if (records_sent_ || !HasRecords()) return true;
        return Fail("page " + std::to_string(number_ + 1) +
                    ": the driver wanted no elements of this label for the page's records");
      }
    }
    return Fail("page " + std::to_string(number_ + 1) + ": the driver's page did not end");
  }

 private:
  bool Fail(const std::string& message) {
    *error_ = message;
    return false;
  }

  bool Send(std::int32_t code, const std::vector<std::uint8_t>& payload, const std::string& what,
            std::int32_t* result = nullptr, std::vector<std::uint8_t>* answer = nullptr) {
    std::int32_t ignored = 0;
    if (host_.send(code, payload, result ? result : &ignored, answer)) return true;
    return Fail("page " + std::to_string(number_ + 1) + ": the driver refused " + what);
  }

  bool Step(std::int32_t* wanted) { return Send(6094, {}, "a page step", wanted); }

  bool Wanted(std::vector<Entry>* entries) {
    std::vector<std::uint8_t> room(27, 0);
    Put16(room, 0, 27);
    std::vector<std::uint8_t> answer;
    std::int32_t count = 0;
    if (!Send(6094, room, "the wanted list", &count, &answer)) return false;
    for (std::int32_t i = 0; i < count && 3 * i + 3 <= static_cast<std::int32_t>(answer.size());
         ++i)
      entries->push_back(
          {static_cast<std::int16_t>(answer[3 * i] | answer[3 * i + 1] << 8), answer[3 * i + 2]});
    return true;
  }

  // One state: the variables when the driver asks for them (first announced, then given), or
  // the items of the kinds it wants.
  bool Serve(const std::vector<Entry>& entries) {
    const bool variables = std::any_of(entries.begin(), entries.end(),
                                       [](const Entry& e) { return IsVariableKind(e.kind); });
    if (variables) return announced_ ? StoreVariables() : AnnounceVariables();
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const DrawItem& item = *items_[i];
      if (drawn_[i]) continue;
      for (const Entry& entry : entries) {
        if (entry.kind != WantedKindOf(item, Form()) || entry.kind == kKindMemoryReset ||
            entry.kind == kKindGraphic || entry.kind == kKindGraphicElement)
          continue;
        const bool fixed = IsFixed(item);
        const bool fits = entry.mode == kModeWhole || (entry.mode == kModeStored && fixed) ||
                          (entry.mode == kModeNow && !fixed);
        if (!fits) continue;
        if (!DrawElement(i)) return false;
        drawn_[i] = true;
        break;
      }
    }
    return true;
  }

  bool Form() const { return !job_.recall_form.empty(); }

  bool HasRecords() const {
    return std::any_of(page_.items.begin(), page_.items.end(), IsRecord);
  }

  // The page's records and raw data go in once the driver is drawing this label's elements (the
  // page begun, its format open), in the order of the page.
  bool SendRecords(const std::vector<Entry>& entries) {
    if (records_sent_) return true;
    const bool drawing = std::any_of(entries.begin(), entries.end(), [](const Entry& e) {
      return (e.kind == kKindRect || e.kind == kKindText) && e.mode != kModeStored;
    });
    if (!drawing) return true;
    records_sent_ = true;
    // A record the driver refuses fails its item, once for all the records of that item; the
    // page goes on, so that the driver's page ends, and the page fails when it has.
    const std::string* refused_item = nullptr;
    for (std::size_t i = 0; i < page_.items.size(); ++i) {
      const DrawItem& item = page_.items[i];
      if (!IsRecord(item) || (refused_item && item.where == *refused_item)) continue;
      std::string refusal;
      if (!host_.draw(item, &refusal)) {
        refused_item = &item.where;
        refused_ += (refused_.empty() ? "" : "; ") + refusal;
        continue;
      }
      drawn_[i] = true;
    }
    return true;
  }

  bool AnnounceVariables() {
    announced_ = true;
    for (const JobVariable& variable : page_.variables)
      if (!Send(6121, {}, variable.where)) return false;
    return true;
  }

  bool StoreVariables() {
    if (stored_) return true;
    stored_ = true;
    for (const JobVariable& variable : page_.variables) {
      // The application gives the driver a variable's texts in the label's code page.
      JobVariable sent = variable;
      if (host_.code_page && (!host_.code_page(variable.name, &sent.name) ||
                              !host_.code_page(variable.value, &sent.value)))
        return Fail(variable.where + ": holds a character the label's code page lacks");
      std::int32_t result = 0;
      if (!Send(6121, VariablePayload(sent), variable.where, &result)) return false;
      if (result != 1) return Fail(variable.where + ": the driver did not take the variable");
      if (!Send(6144, SlotTextPayload(sent.id, 1, sent.value), variable.where + ".value",
                &result))
        return false;
      if (result != 1) return Fail(variable.where + ".value: the driver did not take the value");
    }
    return true;
  }

  // The item goes into the part of the label the printer keeps: marked stored, and not bound to
  // a variable the driver does not fill in (whose value changes from label to label). A text
  // bound to a counter or a date/time field goes with every label: the kept part recalls values,
  // not the counter's step or the picture's clock codes.
  bool IsFixed(const DrawItem& item) const {
    // A job printed into a stored form keeps no part of its own: the form is the kept part.
    if (Form()) return false;
    if (!item.stored || item.variable == 0) return item.stored;
    const JobVariable* bound = VariableOf(item.variable);
    return stored_ && !(bound && (bound->kind == 316 || bound->kind == 317));
  }

  // The page's variable with the id, or null.
  const JobVariable* VariableOf(std::int32_t id) const {
    if (id == 0) return nullptr;
    for (const JobVariable& variable : page_.variables)
      if (variable.id == id) return &variable;
    return nullptr;
  }

  bool DrawElement(std::size_t index) {
    const DrawItem& item = *items_[index];
    std::int32_t rect[4];
    host_.bounds(item, rect);
    // The descriptor and the barcode record carry the place as signed 16-bit words.
    for (std::int32_t side : rect)
      if (side < -32768 || side > 32767)
        return Fail(item.where + ": lies outside the dots a record can place");
    const std::int32_t element =
        item.variable != 0 ? item.variable : kFirstItemElementId + static_cast<std::int32_t>(index);
    std::int32_t result = 0;
    if (!Send(6095, DescriptorPayload(KindOf(item, Form()), element, item.variable, rect,
                                      VariableOf(item.variable)),
              item.where, &result))
      return false;
    switch (item.kind) {
      case DrawKind::kText: {
        if (result != 1) return true;
        // A driver that did not take the page's variables cannot fill them in: the text bound
        // to one is drawn with the variable's value, as the application does for such printers.
        const JobVariable* bound = stored_ ? nullptr : VariableOf(item.variable);
        if (!bound) return host_.draw(item, error_);
        DrawItem valued = item;
        valued.text = bound->value;
        return host_.draw(valued, error_);
      }
      case DrawKind::kRect: {
        if (result != 1) return true;
        std::vector<std::uint8_t> box(kBoxBytes, 0);
        Put16(box, 0, kBoxBytes);
        const std::int32_t pen = std::max(host_.pen_dots(item.width), 1);
        Put16(box, 2, pen);
        Put16(box, 4, pen);
        return Send(6096, box, item.where);
      }
      case DrawKind::kBarcode: {
        if (result != 1) return Fail(item.where + ": the driver refused the barcode's place");
        const DotRect place{rect[0], rect[1], rect[2], rect[3]};
        if (!Send(kDrawBarcodeElement, BuildBarcodeRecord(item, place), item.where, &result))
          return false;
        return result == 1 || Fail(item.where + ": the driver refused the barcode");
      }
      default:
        return true;  // a line is drawn by its descriptor
    }
  }

  const ApplicationHost& host_;
  const JobFile& job_;
  const JobPage& page_;
  std::size_t number_;
  std::string* error_;
  std::vector<const DrawItem*> items_;
  std::vector<bool> drawn_;
  bool announced_ = false;
  bool stored_ = false;
  bool records_sent_ = false;
  std::string refused_;  // the refusals of the page's records, said when the page has ended
};

}  // namespace

std::vector<std::uint8_t> DescriptorPayload(std::int32_t kind, std::int32_t element,
                                            std::int32_t variable, const std::int32_t rect[4],
                                            const JobVariable* bound) {
  std::vector<std::uint8_t> payload(kDescriptorBytes, 0);
  Put16(payload, 0, kDescriptorBytes);
  Put16(payload, 2, 1);  // graphics go to the printer
  Put16(payload, 4, element);
  Put16(payload, 6, variable);
  for (int i = 0; i < 4; ++i) Put16(payload, 8 + 2 * i, rect[i]);
  Put16(payload, 16, kind);
  if (bound && bound->kind == 317)  // the text is a picture: 2 a date, 1 a time
    Put16(payload, 18, bound->format == 6 ? 2 : 1);
  if (bound && bound->kind == 316) {
    Put16(payload, 24, bound->step);
    Put16(payload, 26, bound->count);
  }
  return payload;
}

std::vector<std::uint8_t> VariablePayload(const JobVariable& variable) {
  std::vector<std::uint8_t> payload(kVariableBytes, 0);
  Put16(payload, 0, kVariableBytes);
  Put16(payload, 2, static_cast<std::int32_t>(std::min<std::size_t>(variable.value.size(), 32767)));
  Put16(payload, 4, variable.kind);
  Put16(payload, 9, variable.id);
  PutText(payload, 11, variable.name, 32);
  PutText(payload, 43, variable.value, 32);  // the default; the whole value follows with 6144
  PutText(payload, 75, variable.name, 32);   // the prompt
  Put16(payload, 173, variable.step);
  Put16(payload, 175, variable.count);
  Put16(payload, 313, variable.format);
  return payload;
}

std::vector<std::uint8_t> SlotTextPayload(std::int32_t id, std::int32_t slot,
                                          const std::string& text) {
  std::vector<std::uint8_t> payload(12 + text.size(), 0);
  Put16(payload, 0, static_cast<std::int32_t>(payload.size()));
  Put16(payload, 6, id);
  Put16(payload, 8, slot);
  Put16(payload, 10, static_cast<std::int32_t>(text.size()));
  std::memcpy(payload.data() + 12, text.data(), text.size());
  return payload;
}

std::vector<std::uint8_t> FormJobPayload(const std::string& form_name) {
  std::vector<std::uint8_t> payload(kFormJobBytes, 0);
  Put16(payload, 0, kFormJobBytes);
  Put16(payload, 2, 1);  // print into a stored form
  PutText(payload, 6, form_name, 256);
  return payload;
}

bool PlayApplicationPage(const ApplicationHost& host, const JobFile& job, std::size_t page,
                         std::string* error) {
  if (page >= job.pages.size()) return false;
  return PagePlayer(host, job, page, error).Play();
}

}  // namespace pella::host
