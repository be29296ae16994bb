// The label application's side of the page protocol, played from a job file's page.
#include "host/application_pages.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "common/definitions/record_fields.h"
#include "host/job_barcode.h"

namespace pella::host {
namespace {

// Element kinds of the label application the player meets.
constexpr std::int16_t kKindBox = 301;
constexpr std::int16_t kKindText = 302;
constexpr std::int16_t kKindMemoryReset = 300;
constexpr std::int16_t kKindGraphic = 303;
constexpr std::int16_t kKindGraphicElement = 307;
// Modes of a wanted entry.
constexpr int kModeNow = 1;
constexpr int kModeStored = 2;
constexpr int kModeWhole = 3;
// Element ids of items without a variable start here, above every variable id the page uses;
// the page's graphics are numbered from the second base.
constexpr std::int32_t kFirstItemElementId = 1000;
constexpr std::int32_t kFirstGraphicElementId = 20000;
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

bool IsGraphicKind(std::int32_t kind) {
  return kind == kKindGraphic || kind == kKindGraphicElement;
}

// Kinds of a job printed into a stored form, where the driver asks for texts and boxes as one
// kind and barcodes as another.
constexpr std::int16_t kKindFormText = 301;
constexpr std::int16_t kKindFormBarcode = 304;
constexpr std::int16_t kKindLine = 305;

// Items sent as they stand: driver-command records and raw printer data.
bool IsRecord(const DrawItem& item) {
  return item.kind == DrawKind::kCommand || item.kind == DrawKind::kPassthrough;
}

struct Entry {
  std::int32_t kind;
  int mode;
};

// What became of an item.
enum class Outcome { kPending, kSent, kRefused };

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
    outcomes_.assign(items_.size(), Outcome::kPending);
    for (const DrawItem* item : items_)
      plans_.push_back(IsRecord(*item) ? ItemPlan{} : host_.plan(*item));
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (plans_[i].how == ItemPlan::kRefused && !IsRecord(*items_[i]))
        Refuse(i, plans_[i].reason);
    ReverseUnderGraphicInverse();
  }

  // An inverse area the engine draws reverses only the page's graphics: the lines and boxes
  // under it go as graphics too, so that it reverses them as a plain job's would, and one over
  // a text or barcode the printer draws itself is refused.
  void ReverseUnderGraphicInverse() {
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (items_[i]->kind != DrawKind::kInvert || plans_[i].how != ItemPlan::kGraphics) continue;
      const std::int32_t* area = plans_[i].rect;
      for (std::size_t j = 0; j < items_.size(); ++j) {
        const std::int32_t* r = plans_[j].rect;
        if (j == i || plans_[j].how != ItemPlan::kObject || IsRecord(*items_[j]) ||
            !(r[0] < area[2] && area[0] < r[2] && r[1] < area[3] && area[1] < r[3]))
          continue;
        const DrawKind kind = items_[j]->kind;
        if (kind == DrawKind::kLine || kind == DrawKind::kRect) {
          plans_[j].how = ItemPlan::kGraphics;
        } else if (outcomes_[i] == Outcome::kPending) {
          Refuse(i, "the printer has no inverse area, and this one lies over " +
                        items_[j]->where + ", which the printer draws itself");
        }
      }
    }
  }

  bool Play() {
    if (number_ == 0 && !job_.recall_form.empty() &&
        !Send(6143, FormJobPayload(job_.recall_form), "the form to print into"))
      return false;
    std::int32_t wanted = 0;
    if (!Step(&wanted)) return false;
    for (int steps = 0; steps < kMaxSteps; ++steps) {
      std::vector<Entry> entries;
      if (!Wanted(&entries) || !SendRecords(entries) || !Serve(entries)) return false;
      if (!Step(&wanted)) return false;
      if (wanted == 0) return Ended();  // the page has ended (or there is nothing to print)
    }
    return Fail("page " + std::to_string(number_ + 1) + ": the driver's page did not end");
  }

 private:
  bool Fail(const std::string& message) {
    *error_ = message;
    return false;
  }

  // The page's end: every item of its own printed or refused, else the page fails naming the
  // items that are neither.
  bool Ended() {
    if (HasRecords() && !records_sent_)
      return Fail("page " + std::to_string(number_ + 1) +
                  ": the driver wanted no elements of this label for the page's records");
    for (std::size_t i = 0; i < page_.items.size(); ++i) {
      if (outcomes_[i] != Outcome::kPending) continue;
      // A record refused with an earlier record of its item was reported with it.
      if (IsRecord(*items_[i]) && refused_items_.count(items_[i]->where)) continue;
      Refuse(i, "the driver never asked for it, so it was neither printed nor refused");
    }
    if (refusals_.empty()) return true;
    std::string message;
    for (const std::string& line : refusals_) message += (message.empty() ? "" : "\n") + line;
    return Fail(message);
  }

  void Refuse(std::size_t index, const std::string& why) {
    outcomes_[index] = Outcome::kRefused;
    refusals_.push_back(items_[index]->where + ": " + why);
  }

  bool Send(std::int32_t code, const std::vector<std::uint8_t>& payload, const std::string& what,
            std::int32_t* result = nullptr, std::vector<std::uint8_t>* answer = nullptr) {
    std::int32_t ignored = 0;
    if (host_.send(code, payload, result ? result : &ignored, answer)) return true;
    return Fail("page " + std::to_string(number_ + 1) + ": the driver refused " + what);
  }

  // Sends a record for an item; false when the driver refused the record, its reason kept.
  bool SendForItem(std::size_t index, std::int32_t code, const std::vector<std::uint8_t>& payload,
                   std::int32_t* result) {
    std::vector<std::uint8_t> answer;
    if (host_.send(code, payload, result, &answer)) return true;
    Refuse(index, "the driver refused command " + std::to_string(code) + DriverSays());
    return false;
  }

  // The driver's own words on what it refused last, as a tail for a message.
  std::string DriverSays() const {
    const std::string said = host_.driver_reason ? host_.driver_reason() : "";
    return said.empty() ? "" : ": " + said;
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

  // Whether an entry's mode takes the item: the whole page, its stored part, or this label's.
  bool Fits(const Entry& entry, std::size_t index) const {
    const bool fixed = IsFixed(*items_[index]);
    return entry.mode == kModeWhole || (entry.mode == kModeStored && fixed) ||
           (entry.mode == kModeNow && !fixed);
  }

  // One state: the variables when the driver asks for them (first announced, then given), the
  // graphics when it takes graphics, or the items of the kinds it wants.
  bool Serve(const std::vector<Entry>& entries) {
    const bool variables = std::any_of(entries.begin(), entries.end(),
                                       [](const Entry& e) { return IsVariableKind(e.kind); });
    if (variables) return announced_ ? StoreVariables() : AnnounceVariables();
    for (const Entry& entry : entries)
      if (IsGraphicKind(entry.kind)) return SendGraphics(entry);
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (outcomes_[i] != Outcome::kPending || IsRecord(*items_[i]) ||
          plans_[i].how != ItemPlan::kObject)
        continue;
      for (const Entry& entry : entries) {
        if (entry.kind != WantedKind(i) || entry.kind == kKindMemoryReset || !Fits(entry, i))
          continue;
        if (!DrawElement(i)) return false;
        break;
      }
    }
    return true;
  }

  // The items that go as graphics and fit the entry are drawn by the engine, and what they drew
  // goes to the printer as bitmap records, each over its place.
  bool SendGraphics(const Entry& entry) {
    std::vector<std::size_t> drawn;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (outcomes_[i] != Outcome::kPending || IsRecord(*items_[i]) ||
          plans_[i].how != ItemPlan::kGraphics || !Fits(entry, i))
        continue;
      // A text bound to a variable is drawn with the variable's value, as the application
      // draws it; a value the printer computes cannot be drawn by the engine.
      const DrawItem* item = items_[i];
      DrawItem with_value;
      if (item->kind == DrawKind::kText && item->variable != 0) {
        const JobVariable* bound = VariableOf(item->variable);
        if (bound && bound->kind != 310) {
          Refuse(i, "its variable's value is worked out by the printer (a counter, a date or "
                    "time, a field or an expression), which cannot draw it in a face that is not "
                    "its own");
          continue;
        }
        if (bound) {
          with_value = *item;
          with_value.text = bound->value;
          item = &with_value;
        }
      }
      std::string why;
      if (!host_.render(*item, &why)) {
        // The message names the item already.
        outcomes_[i] = Outcome::kRefused;
        refusals_.push_back(why);
        continue;
      }
      drawn.push_back(i);
    }
    if (drawn.empty()) return true;
    if (host_.driver_reason) host_.driver_reason();
    bool sent = true;
    std::string why;
    for (const GraphicBand& band : host_.take_graphics()) {
      std::int32_t result = 0;
      const std::int32_t element = kFirstGraphicElementId + graphics_sent_++;
      if (!Send(6095, DescriptorPayload(entry.kind, element, 0, band.rect), "a graphic's place",
                &result))
        return false;
      if (result != 1) {
        sent = false;
        why = "the driver refused the graphics' place";
        break;
      }
      if (!Send(6116, band.payload, "a graphic", &result)) return false;
      if (result != 1) {
        sent = false;
        why = "the driver refused the graphics (result " + std::to_string(result) + ")" +
              DriverSays();
        break;
      }
    }
    for (std::size_t i : drawn) {
      if (sent)
        outcomes_[i] = Outcome::kSent;
      else
        Refuse(i, why);
    }
    return true;
  }

  bool Form() const { return !job_.recall_form.empty(); }

  // The kind an object item is described with; in a form job texts and barcodes have the
  // form's kinds.
  std::int16_t DescribedKind(std::size_t index) const {
    const std::int16_t kind = plans_[index].kind;
    if (!Form()) return kind;
    if (items_[index]->kind == DrawKind::kText) return kKindFormText;
    if (items_[index]->kind == DrawKind::kBarcode) return kKindFormBarcode;
    return kind;
  }

  // The wanted kind an object item is drawn under: a form job's lines go with its texts and
  // boxes, which the driver draws at once, as it does a line's descriptor.
  std::int16_t WantedKind(std::size_t index) const {
    const std::int16_t kind = DescribedKind(index);
    return Form() && kind == kKindLine ? kKindFormText : kind;
  }

  bool HasRecords() const {
    return std::any_of(page_.items.begin(), page_.items.end(), IsRecord);
  }

  // The page's records and raw data go in once the driver is drawing this label's elements (the
  // page begun, its format open), in the order of the page.
  bool SendRecords(const std::vector<Entry>& entries) {
    if (records_sent_) return true;
    const bool drawing = std::any_of(entries.begin(), entries.end(), [](const Entry& e) {
      return (e.kind == kKindBox || e.kind == kKindText) && e.mode != kModeStored;
    });
    if (!drawing) return true;
    records_sent_ = true;
    // A record the driver refuses fails its item, once for all the records of that item; the
    // page goes on, so that the driver's page ends, and the page fails when it has.
    for (std::size_t i = 0; i < page_.items.size(); ++i) {
      const DrawItem& item = page_.items[i];
      if (!IsRecord(item)) continue;
      if (refused_items_.count(item.where)) {
        outcomes_[i] = Outcome::kRefused;
        continue;
      }
      if (host_.driver_reason) host_.driver_reason();
      std::string refusal;
      if (!host_.draw(item, &refusal)) {
        refused_items_.insert(item.where);
        outcomes_[i] = Outcome::kRefused;
        refusals_.push_back(refusal + DriverSays());
        continue;
      }
      outcomes_[i] = Outcome::kSent;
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

  // Describes an item as the element of its plan and draws it. A refusal is noted against the
  // item and the page goes on; false only when the page cannot.
  bool DrawElement(std::size_t index) {
    const DrawItem& item = *items_[index];
    const ItemPlan& plan = plans_[index];
    // The descriptor and the barcode record carry the place as signed 16-bit words.
    for (std::int32_t side : plan.rect)
      if (side < -32768 || side > 32767) {
        Refuse(index, "lies outside the dots a record can place");
        return true;
      }
    const std::int32_t element =
        item.variable != 0 ? item.variable : kFirstItemElementId + static_cast<std::int32_t>(index);
    std::int32_t result = 0;
    if (host_.driver_reason) host_.driver_reason();
    if (!SendForItem(index, 6095,
                     DescriptorPayload(DescribedKind(index), element, item.variable, plan.rect,
                                       VariableOf(item.variable)),
                     &result))
      return true;
    switch (plan.kind == kKindBox ? DrawKind::kRect
            : item.kind == DrawKind::kText || item.kind == DrawKind::kBarcode ? item.kind
                                                                               : DrawKind::kLine) {
      case DrawKind::kText: {
        if (result != 1) return RefusePlace(index);
        // A driver that did not take the page's variables cannot fill them in: the text bound
        // to one is drawn with the variable's value, as the application does for such printers.
        const JobVariable* bound = stored_ ? nullptr : VariableOf(item.variable);
        DrawItem valued = item;
        if (bound) valued.text = bound->value;
        std::string why;
        if (!host_.draw(valued, &why)) {
          outcomes_[index] = Outcome::kRefused;
          refusals_.push_back(why + DriverSays());
          return true;
        }
        break;
      }
      case DrawKind::kRect: {
        if (result != 1) return RefusePlace(index);
        std::vector<std::uint8_t> box(kBoxBytes, 0);
        Put16(box, 0, kBoxBytes);
        Put16(box, 2, plan.pen);
        Put16(box, 4, plan.pen);
        if (!SendForItem(index, 6096, box, &result)) return true;
        if (result != 1) return RefuseDrawing(index, "box");
        break;
      }
      case DrawKind::kBarcode: {
        if (result != 1) return RefusePlace(index);
        const DotRect place{plan.rect[0], plan.rect[1], plan.rect[2], plan.rect[3]};
        if (!SendForItem(index, kDrawBarcodeElement, BuildBarcodeRecord(item, place), &result))
          return true;
        if (result != 1) return RefuseDrawing(index, "barcode");
        break;
      }
      default:
        break;  // a line, a filled area and an inverse area are drawn by their descriptor
    }
    outcomes_[index] = Outcome::kSent;
    return true;
  }

  bool RefusePlace(std::size_t index) {
    Refuse(index, "the driver did not take its place" + DriverSays());
    return true;
  }

  bool RefuseDrawing(std::size_t index, const std::string& what) {
    const std::string said = host_.driver_reason ? host_.driver_reason() : "";
    Refuse(index, "the driver refused the " + what + (said.empty() ? "" : ": " + said));
    return true;
  }

  const ApplicationHost& host_;
  const JobFile& job_;
  const JobPage& page_;
  std::size_t number_;
  std::string* error_;
  std::vector<const DrawItem*> items_;
  std::vector<ItemPlan> plans_;
  std::vector<Outcome> outcomes_;
  std::set<std::string> refused_items_;  // items one of whose records the driver refused
  std::vector<std::string> refusals_;    // said when the page has ended
  std::int32_t graphics_sent_ = 0;
  bool announced_ = false;
  bool stored_ = false;
  bool records_sent_ = false;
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
