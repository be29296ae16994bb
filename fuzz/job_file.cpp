// Fuzzes the job-file parser of pellahost print over arbitrary text. A file is either refused
// with a message that names where, or read into items whose values keep the file format's
// limits, so the drawing front end can use them without checking again.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/job_barcode.h"
#include "host/job_file.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

bool InRange(double v, double low, double high) {
  return std::isfinite(v) && v >= low && v <= high;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pella::host;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  JobFile job;
  std::string error;
  if (!ParseJobFile(text, &job, &error)) {
    Require(!error.empty());
    return 0;
  }
  Require(job.pages.size() <= kMaxPages);
  for (const JobPage& page : job.pages) {
    for (const DrawItem& item : page.items) {
      Require(!item.where.empty());
      switch (item.kind) {
        case DrawKind::kText:
          Require(!item.font.empty() && InRange(item.height, 0.01, 1000));
          Require(InRange(item.x, -kMaxCoordinate, kMaxCoordinate) &&
                  InRange(item.y, -kMaxCoordinate, kMaxCoordinate));
          break;
        case DrawKind::kLine:
        case DrawKind::kRect:
        case DrawKind::kEllipse:
          for (double v : item.shape) Require(InRange(v, -kMaxCoordinate, kMaxCoordinate));
          Require(InRange(item.width, 0, 100));
          if (item.kind != DrawKind::kLine) Require(item.shape[2] > 0 && item.shape[3] > 0);
          break;
        case DrawKind::kImage:
          Require(!item.image.empty() && item.w >= 0 && item.h >= 0);
          break;
        case DrawKind::kPassthrough:
          Require(item.text.size() <= kMaxPassthroughBytes);
          break;
        case DrawKind::kCommand:
          Require(item.code >= -32768 && item.code <= 32767);
          Require(item.payload.size() <= kMaxCommandPayload);
          break;
        case DrawKind::kInvert:
          for (double v : item.shape) Require(InRange(v, -kMaxCoordinate, kMaxCoordinate));
          break;
        case DrawKind::kBarcode:
          Require(job.application && IsBarcodeItemSymbology(item.barcode.id));
          Require(!item.text.empty() && item.text.size() <= kMaxBarcodeData);
          Require(item.barcode.rotation >= 0 && item.barcode.rotation <= 3);
          break;
      }
    }
  }
  return 0;
}
