// Two-dimensional barcode elements: Data Matrix, MaxiCode, PDF417 and MicroPDF417, QR and
// Micro QR, and GS1 DataBar, each with its sizes clamped to the printer's and its data escaped.
#include "driver/elements/barcode_elements.h"

#include <cstring>
#include <vector>

#include "common/definitions/printer_definition.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/element_queue.h"
#include "driver/core/job_output.h"
#include "driver/core/job_values.h"
#include "driver/elements/barcode_records.h"
#include "driver/elements/data_escaping.h"
#include "driver/elements/element_placement.h"
#include "driver/elements/linear_barcodes.h"
#include "driver/elements/symbology_limits.h"
#include "driver/elements/text_elements.h"

namespace pella::driver {
namespace {

constexpr std::int32_t kPageStateStoring = 7;
constexpr std::uint32_t kStoredClass = 0x100;
constexpr std::uint32_t kBarcodeClass = 1;
// The entry's numbers of PDF417, MicroPDF417 and Data Matrix: module width, module or row
// height and PDF417 data length, each as a minimum and a maximum.
constexpr int kWidthMin = 0, kWidthMax = 1, kHeightMin = 2, kHeightMax = 3, kDataMax = 5;

std::int32_t ParseNumber(std::string_view text) {
  std::int32_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The element data as sent: escaped into an owned buffer (unless it carries the export tag).
struct ElementData {
  std::vector<unsigned char> owned;
  const unsigned char* bytes = nullptr;
  std::int32_t length = 0;
};

bool PrepareData(DeviceState* state, const unsigned char* data, std::int32_t length,
                 std::int32_t escape_id, ElementData* out) {
  out->bytes = data;
  out->length = length;
  if (escape_id == 0 || IsExportTagData(state, data, length)) return true;
  const std::int64_t capacity = EscapeCapacityFor(length);
  out->owned.assign(data, data + length);
  out->owned.resize(static_cast<std::size_t>(capacity > 0 ? capacity : 1));
  const std::int32_t n = EscapeElementData(state, out->owned.data(), length,
                                           static_cast<std::int32_t>(capacity), nullptr, escape_id);
  if (n < 0) return false;  // too long once escaped, or a byte the language cannot carry
  out->bytes = out->owned.data();
  out->length = n;
  return true;
}

}  // namespace

bool IsExportTagData(const DeviceState* state, const unsigned char* data, std::int32_t length) {
  return state->export_mode != 0 && length > 2 && data[0] == 0x1B && data[1] == 0x1B &&
         data[2] == '#';
}

void ReportMissingBarcode(std::int32_t barcode_id) {
  ReportDriverProblem("the printer's definition has no barcode %d; the element is refused",
                       barcode_id);
}

int EmitBarcodeElement(DeviceState* state, std::int32_t left, std::int32_t top, std::int32_t right,
                       std::int32_t bottom, const unsigned char* bytes, std::size_t size) {
  if (!CheckDeviceState(state) || bytes == nullptr) return 0;
  BarcodeRecord record;
  if (ReadBarcodeRecord(bytes, size, &record) != kRecordOk) return 0;
  const std::int32_t id = record.barcode_id;
  if (record.tag == kRecordLinear || record.tag == kRecordLinearShort)
    return EmitLinearBarcode(state, left, top, right, bottom, record);
  const BarcodeEntry* entry = FindBarcodeById(state->definition, id);
  if (entry == nullptr && id != kBarcodeRss) {
    ReportMissingBarcode(id);
    return 0;
  }
  if (id == kBarcodeRss && record.data_length < RssMinimumLength(record.model)) return 0;
  // The PDF417 data is refused whole when longer than the printer takes; never cut.
  const bool pdf = record.tag == kRecordPdf417 || record.tag == kRecordMicroPdf;
  if (record.tag == kRecordPdf417 && id != kBarcodeMicroPdf &&
      !Pdf417DataFits(record.data_length, entry->ranges[kDataMax]))
    return 0;

  // QR Code and Data Matrix data beyond what the largest symbol (or the family's command)
  // holds is refused with the limit, not sent for the printer to leave off.
  if ((id == kBarcodeQr || id == kBarcodeDataMatrix) &&
      !IsExportTagData(state, record.data, record.data_length) &&
      !CheckSymbologyData(state, id, record.data, record.data_length,
                          id == kBarcodeQr ? record.correction : 0))
    return 0;

  Rect rect{left, top, right, bottom};
  PageRectToPrinter(state, &rect);
  const std::int32_t rotation = (EffectiveOrientation(state) + record.rotation) % 4;
  const bool top_down = GetJobValue(state, kParamTopDown) != 0;
  const std::int32_t rect_width = rect.right - rect.left;
  const std::int32_t rect_height = rect.bottom - rect.top;
  const std::int32_t printer_type = GetJobValue(state, kParamPrinterType);
  const std::int32_t bar_top = GetJobValue(state, kParamBarTopPos);
  Point offset{0, 0};
  const std::int32_t across = rotation % 2 ? rect_width : rect_height;
  if (pdf && bar_top == 1) offset.y = across;
  const bool sato =
      (printer_type >= 1 && printer_type <= 12) || printer_type == 800 || printer_type == 801;
  if (record.tag == kRecordQr && bar_top == 0 && !sato) offset.y = across;
  const Point anchor = AnchorToPrinter(rect, offset, rotation, top_down);

  ResetElementParameters(state);
  if (!ElementNeedsResend(state, rect, nullptr, 0, state->barcode_element_count)) return 1;
  ++state->barcode_element_count;

  ElementData data;
  std::int32_t escape_id = 0;
  std::vector<unsigned char> macro;
  const unsigned char* source = record.data;
  std::int32_t source_length = record.data_length;
  switch (record.tag) {
    case kRecordDataMatrix: {
      escape_id = kBarcodeDataMatrix;
      const std::int32_t w =
          ClampToMinimum(record.module_width, entry->ranges[kWidthMin], entry->ranges[kWidthMax]);
      const std::int32_t h = ClampToMinimum(record.module_height, entry->ranges[kHeightMin],
                                            entry->ranges[kHeightMax]);
      const bool swapped = printer_type == 970;
      SetJobValue(state, kParamwidth, swapped ? rect_width : w);
      SetJobValue(state, kParamheight, swapped ? rect_height : h);
      SetJobValue(state, kParamxExp, swapped ? w : rect_width);
      SetJobValue(state, kParamyExp, swapped ? h : rect_height);
      SetJobValue(state, kParamFlag, record.format);
      SetJobValue(state, kParamPDFsecurity,
                  MapDataMatrixEcc(record.error_correction, GetJobValue(state, kParamAdvancedDlg)));
      SetJobValue(state, kParamPDFcolumns, record.columns);
      SetJobValue(state, kParamPDFrows, record.rows);
      macro.resize(static_cast<std::size_t>(source_length) + 16);
      const std::int32_t n = RewriteDataMatrixMacro(
          source, source_length, GetJobValue(state, kParamBarEnabled), macro.data());
      if (n >= 0) source = macro.data(), source_length = n;
      break;
    }
    case kRecordMaxiCode:
      escape_id = kBarcodeMaxiCode;
      SetJobValue(state, kParamFlag, record.mode);
      SetJobValue(state, kParamPDFsecurity, ParseNumber(record.postal_code));
      SetJobValue(state, kParamPDFcolumns, ParseNumber(record.country_code));
      SetJobValue(state, kParamPDFrows, ParseNumber(record.service_class));
      SetJobValue(state, kParamwidth, rect_width);
      SetJobValue(state, kParamheight, rect_height);
      SetJobValue(state, kParamxExp, 0);
      SetJobValue(state, kParamyExp, 0);
      break;
    case kRecordPdf417:
    case kRecordMicroPdf: {
      escape_id = kBarcodePdf417;
      SetJobValue(
          state, kParamxExp,
          ClampToMinimum(record.module_width, entry->ranges[kWidthMin], entry->ranges[kWidthMax]));
      SetJobValue(state, kParamyExp,
                  ClampToMinimum(record.module_height, entry->ranges[kHeightMin],
                                 entry->ranges[kHeightMax]));
      SetJobValue(state, kParamwidth, rect_width);
      SetJobValue(state, kParamheight, rect_height);
      SetJobValue(state, kParamFlag, 0);
      if (id == kBarcodeMicroPdf) {
        const MicroPdfSize micro = MicroPdf417Size(record.variant);
        SetJobValue(state, kParamPDFsecurity, 0);
        SetJobValue(state, kParamPDFcolumns, micro.rows);
        SetJobValue(state, kParamPDFrows, micro.columns);
      } else {
        const Pdf417Shape shape =
            LimitPdf417Shape(record.error_correction, record.columns, record.rows);
        SetJobValue(state, kParamPDFsecurity, shape.security);
        SetJobValue(state, kParamPDFcolumns, shape.columns);
        SetJobValue(state, kParamPDFrows, shape.rows);
        SetJobValue(state, kParamPDFtruncated, record.tag == kRecordPdf417 ? record.truncated : 0);
      }
      break;
    }
    case kRecordQr:
      SetJobValue(state, kParamxExp, record.module_width);
      SetJobValue(state, kParamheight, rect_height);
      SetJobValue(state, kParamwidth, 0);
      SetJobValue(state, kParamFlag, 0);
      SetJobValue(state, kParamQRModel, record.model);
      SetJobValue(state, kParamQRCorrection,
                  static_cast<unsigned char>(MapQrCorrection(record.correction, printer_type)));
      SetJobValue(state, kParamQRMask, static_cast<unsigned char>(MapQrMask(record.mask)));
      break;
    default:  // DataBar
      SetJobValue(state, kParamxExp, record.module_width);
      SetJobValue(state, kParamQRModel, record.model);
      SetJobValue(state, kParamwidth, 0);
      SetJobValue(state, kParamheight, record.bar_height);
      SetJobValue(state, kParamFlag, record.format);
      break;
  }
  // The rectangle's sides, with which a template can find its corners from the anchor.
  SetJobValue(state, kParamxThick, rect_width);
  SetJobValue(state, kParamyThick, rect_height);
  SetJobValue(state, kParamID, id);
  SetJobValue(state, kParamRot, rotation);
  SetJobValue(state, kParamx, anchor.x);
  SetJobValue(state, kParamy, anchor.y);
  SetJobValue(state, kParamCountStart, 0);
  SetJobValue(state, kParamCountStep, state->element_descriptor.counter_step);
  SetJobValue(state, kParamCountNum, state->element_descriptor.counter_count);
  SetElementColorAndSide(state);

  // QR and DataBar data are escaped by their own ids: a reserved byte of the data would end the
  // field and start a command.
  const bool pdf_template = escape_id != 0;
  if (!pdf_template) escape_id = id;
  if (!PrepareData(state, source, source_length, escape_id, &data)) return 0;
  state->element_data = reinterpret_cast<const char*>(data.bytes);
  state->element_data_length = data.length;
  const std::uint32_t flags =
      (state->page_state == kPageStateStoring ? kStoredClass : 0) | kBarcodeClass;
  // PDF417, QR and DataBar of a job printed into a stored form go into the form.
  const bool recalled = id == kBarcodePdf417 || id == kBarcodeMicroPdf || id == kBarcodeQr ||
                        id == kBarcodeMicroQr || id == kBarcodeRss;
  if (recalled && RecallsIntoForm(state)) {
    QueueRecallElement(state, kRecallBarcodeFlag);
  } else if (pdf_template) {
    QueueCommand(state, kTemplatePDF417, flags, nullptr);
  } else {
    QueueCommand(state, kTemplateBarcode, flags, nullptr);
    QueueCommand(state, kTemplateBarcode2, flags, nullptr);
  }
  state->element_data = nullptr;
  state->element_data_length = 0;
  return 1;
}

}  // namespace pella::driver
