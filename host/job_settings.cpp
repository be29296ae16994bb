// Job settings checked against the printer's definition, and the job's device mode built from
// them. The driver takes what the device mode holds: a setting out of the printer's range would
// reach the printer as an invalid command, and a size or margin the device mode's 16-bit fields
// cannot hold would be clamped into another label, so they are refused here with a reason.
#include "host/job_settings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/setting_limits.h"
#include "common/definitions/stock_papers.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "win/standin.h"

namespace pella::host {
namespace {

constexpr std::int64_t kTenthsPerInch = 254;
constexpr std::int64_t kUnheldCopyCount = 32768;

// The value the job runs with: the job's own, else the printer's default.
std::int64_t Effective(const PrinterDefinition* d, const JobFile& job, int id) {
  std::int64_t value = GetDefaultSetting(d, id);
  for (const auto& [name, given] : job.settings)
    if (ParameterIdByName(name.c_str()) == id) value = given;
  return value;
}

// 0.1 mm to dots, rounded as the driver rounds.
std::int64_t Dots(std::int64_t tenths, std::int64_t dpi) {
  return (tenths * dpi + kTenthsPerInch / 2) / kTenthsPerInch;
}

// The label's size from the job's stock paper, or from its settings.
void LabelSize(const PrinterDefinition* d, const JobFile& job, std::int64_t* width,
               std::int64_t* height) {
  if (job.paper > 0 && job.paper <= d->stock_papers.paper_count) {
    *width = d->stock_papers.papers[job.paper - 1].width;
    *height = d->stock_papers.papers[job.paper - 1].height;
  } else {
    *width = Effective(d, job, kParamPageWidth);
    *height = Effective(d, job, kParamPageHeight);
  }
}

// The label less its margins must keep at least one band of rows: the driver sends nothing
// at all for a page lower than MinVBlockSize dots.
bool CheckPrintableArea(const PrinterDefinition* d, const JobFile& job, std::string* error) {
  std::int64_t width = 0, height = 0;
  LabelSize(d, job, &width, &height);
  std::int64_t left = Effective(d, job, kParamLeftMargin);
  std::int64_t right = Effective(d, job, kParamRightMargin);
  std::int64_t top = Effective(d, job, kParamTopMargin);
  std::int64_t bottom = Effective(d, job, kParamBottomMargin);
  std::int64_t across = Dots(width - left - right, GetDefaultSetting(d, kParamHDPI));
  std::int64_t down = Dots(height - top - bottom, GetDefaultSetting(d, kParamVDPI));
  // A landscape page (odd orientation, turned once more by RotateOrient) runs its rows across.
  bool landscape =
      ((Effective(d, job, kParamOrientation) ^ GetPrinterConstant(d, kParamRotateOrient)) & 1) != 0;
  std::int64_t least_rows = std::max<std::int64_t>(1, GetPrinterConstant(d, kParamMinVBlockSize));
  auto fail = [&](const char* extent, std::int64_t size, const char* first, std::int64_t a,
                  const char* second, std::int64_t b, std::int64_t dots, std::int64_t least) {
    *error = "settings: the margins leave no printable area: the label's " + std::string(extent) +
             " " + std::to_string(size) + " less " + first + " " + std::to_string(a) + " and " +
             second + " " + std::to_string(b) + " leaves " +
             std::to_string(std::max<std::int64_t>(dots, 0)) +
             " dots, and the printer prints nothing on fewer than " + std::to_string(least);
    return false;
  };
  std::int64_t least_across = landscape ? least_rows : 1;
  std::int64_t least_down = landscape ? 1 : least_rows;
  if (across < least_across)
    return fail("width", width, "LeftMargin", left, "RightMargin", right, across, least_across);
  if (down < least_down)
    return fail("height", height, "TopMargin", top, "BottomMargin", bottom, down, least_down);
  return true;
}

// Whether the picture list has a picture of this name (the part of a row before its "|").
bool HasPicture(const PictureList& pictures, const std::string& name) {
  for (std::int32_t i = 0; pictures.entries && i < pictures.count; ++i) {
    const DateTimePicture& row = pictures.entries[i];
    const std::string_view text(row.text, strnlen(row.text, sizeof row.text));
    if (text.substr(0, text.find('|')) == name && text.find('|') != std::string_view::npos)
      return true;
  }
  return false;
}

// A stored form needs a printer that keeps forms; a picture must be one of the printer's; every
// text of a variable reaches the printer in the label's code page.
bool CheckJobVariables(const PrinterDefinition* d, const JobFile& job, std::string* error) {
  if (!job.recall_form.empty()) {
    const char* recall = GetTemplateText(d, kTemplateRecallStart);
    if (!recall || !*recall) {
      *error = "recall_form: the printer keeps no stored forms to print into";
      return false;
    }
  }
  for (const JobPage& page : job.pages)
    for (const JobVariable& variable : page.variables) {
      if (variable.kind == 317) {
        const bool date = variable.format == 6;
        if (!HasPicture(date ? d->date_pictures : d->time_pictures, variable.value)) {
          *error = variable.where + (date ? ".date" : ".time") + ": \"" + variable.value +
                   "\" is none of the printer's " + (date ? "date" : "time") + " pictures";
          return false;
        }
      }
      std::string bytes;
      const char* lacking = !ToLabelCodePage(variable.name, &bytes)    ? "name"
                            : !ToLabelCodePage(variable.value, &bytes) ? "value"
                                                                       : nullptr;
      if (lacking) {
        *error = variable.where + "." + lacking + ": holds a character the label's code page lacks";
        return false;
      }
    }
  return true;
}

}  // namespace

bool ToLabelCodePage(const std::string& utf8, std::string* bytes) {
  bytes->clear();
  const std::u16string wide = platform::Utf8ToWide(utf8);
  if (wide.empty()) return utf8.empty();
  bytes->resize(wide.size() * 4);
  BOOL lacking = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, 0, reinterpret_cast<LPCWSTR>(wide.data()),
                                    static_cast<int>(wide.size()), bytes->data(),
                                    static_cast<int>(bytes->size()), nullptr, &lacking);
  if (n <= 0 || lacking) {
    bytes->clear();
    return false;
  }
  bytes->resize(static_cast<std::size_t>(n));
  return true;
}

bool CheckJobSettings(const PrinterDefinition* d, const JobFile& job, std::string* error) {
  int papers = d->stock_papers.paper_count;
  if (job.paper > papers) {
    *error = "paper: " + std::to_string(job.paper) +
             " is not a stock paper of the printer (it has " + std::to_string(papers) + ")";
    return false;
  }
  for (const auto& [name, value] : job.settings) {
    int id = ParameterIdByName(name.c_str());
    if ((id == kParamPageWidth || id == kParamPageHeight) && job.paper > 0) {
      *error = "settings." + name + ": the job's paper sets the label's size";
      return false;
    }
    std::string range;
    if (JobSettingInRange(d, id, value, &range)) continue;
    if (id == kParamQuantity && value == kUnheldCopyCount)
      *error = "settings.Quantity: the device mode cannot hold a count of 32768 (" + range + ")";
    else
      *error = "settings." + name + ": " + std::to_string(value) +
               " lies outside what the printer takes (" + range + ")";
    return false;
  }
  return CheckPrintableArea(d, job, error) && CheckJobVariables(d, job, error);
}

void BuildJobDevMode(const PrinterDefinition* definition, const std::u16string& device_name,
                     const JobFile& job, DriverDevmode* devmode) {
  BuildDefaultDevMode(devmode->bytes, device_name.c_str(), definition);
  ApplyJobSettings(job, devmode);
}

void MarkLabelApplicationJob(DriverDevmode* devmode) {
  StoreU16(devmode->bytes + kPdmTrailerMode, static_cast<std::uint16_t>(kLabelAppModeFixed));
  StampDevModeChecksum(devmode->bytes);
}

void ApplyJobSettings(const JobFile& job, DriverDevmode* devmode) {
  for (const auto& [name, value] : job.settings)
    SetDevModeSetting(devmode->bytes, ParameterIdByName(name.c_str()), value);
  // Stock paper n has the paper code 256 + n; the driver takes its size from the paper.
  if (job.paper > 0) {
    StoreU16(devmode->bytes + kDmPaperSize,
             static_cast<std::uint32_t>(kUserDefinedPaperCode + job.paper));
    // Also over a device mode whose own size came from a form or its fields.
    StoreU32(devmode->bytes + kDmFields, LoadU32(devmode->bytes + kDmFields) | DM_PAPERSIZE);
  }
  // A job of the label application carries the application's mode in the trailer.
  if (job.application)
    StoreU16(devmode->bytes + kDriverDevModeSize - kTrailerMode,
             static_cast<std::uint16_t>(kLabelAppModeFixed));
  StampDevModeChecksum(devmode->bytes);
}

}  // namespace pella::host
