// Numbered parameters on the job: GetJobValue, SetJobValue and the derived values.
#include "driver/core/job_values.h"

#include <cstring>

#include "common/definitions/device_mode.h"
#include "common/definitions/printer_definition.h"
#include "common/definitions/record_fields.h"
#include "common/definitions/vocabulary.h"
#include "driver/core/device_state.h"

namespace pella::driver {
namespace {

bool InRange(int id, int first, int last) {
  return id >= first && id <= last;
}

std::int32_t Constant(const DeviceState* state, int id) {
  return GetPrinterConstant(state->definition, id);
}

std::int32_t Setting(const DeviceState* state, int id) {
  return GetDevModeSetting(state->devmode, id);
}

std::int32_t ReadCounter(DeviceState* state, int id) {
  switch (id) {
    case kParamPageNum:
      return state->page_num;
    case kParamFreeMem:
      return state->free_mem;
    case kParamDefaultModule:
    case kParamMemorySize:
    case kParamOverlay:
      return Setting(state, id);
    case kParamUseOverlay:
      return FindDefinitionSlotByFlags(state->definition, 16) >= 0 ? 1 : 0;
    case kParamPassCount:
      return state->pass_index;
    case kParamNumElements:
      if (!IsTavoJob(state))
        state->num_elements = state->stored_element_count + state->element_count;
      return state->num_elements;
    case kParamBatchNum:
      return state->batch_num;
    case kParamPageNumInBatch:
      return state->page_num_in_batch;
    case kParamCurrentRecallModes:
      return LoadI16(state->form_job + kFormJobFlagsOffset);
    default:
      return 0;
  }
}

std::int32_t ReadPrinterConstant(DeviceState* state, int id) {
  // Evaluated on every read in the range: it may switch Download to 3 for good.
  std::int32_t download = EffectiveDownloadMode(state);
  if (id == kParamDownload && download != 0) return download;
  if (id == kParamInvertGr && EffectiveDownloadMode(state) != 0 &&
      Constant(state, kParamPrinterType) == 500)
    return 1;
  return Constant(state, id);
}

}  // namespace

std::int32_t GetJobValue(DeviceState* state, int id) {
  if (!state || !state->definition) return 0;
  if (InRange(id, kElementParameterFirst, kElementParameterLast))
    return state->element_params ? state->element_params[id - kElementParameterFirst] : kUnset;
  if (id == kParamOrientation) return EffectiveOrientation(state);
  if (InRange(id, kJobSettingFirst, kJobSettingLast)) return Setting(state, id);
  if (InRange(id, kJobCounterFirst, kJobCounterLast)) return ReadCounter(state, id);
  if (InRange(id, kCapabilityFirst, kCapabilityLast))
    return GetTavoCapability(state->definition, id);
  if (InRange(id, kPrinterConstantFirst, kPrinterConstantLast))
    return ReadPrinterConstant(state, id);
  return 0;
}

void SetJobValue(DeviceState* state, int id, std::int32_t value) {
  if (!state || !state->definition) return;
  if (InRange(id, kElementParameterFirst, kElementParameterLast)) {
    if (state->element_params) state->element_params[id - kElementParameterFirst] = value;
  } else if (InRange(id, kJobSettingFirst, kJobSettingLast)) {
    SetDevModeSetting(state->devmode, id, value);
  } else if (InRange(id, kPrinterConstantFirst, kPrinterConstantLast)) {
    SetPrinterConstant(state->definition, id, value);
  }
}

void SetPrinterConstant(PrinterDefinition* definition, int id, std::int32_t value) {
  if (!definition || !InRange(id, kPrinterConstantFirst, kPrinterConstantLast)) return;
  definition->resolution.printer_constants[id - kPrinterConstantFirst] = value;
}

std::int32_t EffectiveDownloadMode(DeviceState* state) {
  if (!state || !state->definition) return 0;
  std::int32_t override_download = Constant(state, kParamOverrideDownload);
  std::int32_t printer_type = Constant(state, kParamPrinterType);
  std::int32_t mode = 0;
  if (override_download != 0 &&
      (Setting(state, kParamNativeGr) != 0 ||
       (Setting(state, kParamImmediatePrint) != 0 && printer_type != 450)))
    mode = override_download;
  if (printer_type == 400 && state->export_mode) mode = Constant(state, kParamDownload);
  if (IsFormExportOnDialog223(state)) {
    SetJobValue(state, kParamDownload, 3);
    mode = Constant(state, kParamDownload);
  }
  if (printer_type == 970 && Setting(state, kParamDrawMode) == 0) return override_download;
  return mode;
}

std::int32_t EffectiveOrientation(DeviceState* state) {
  if (!state) return 0;
  bool rotated = LoadI16(state->devmode + kDevmodeRotationFlag) != 0;
  std::int32_t rotate_orient = state->definition ? Constant(state, kParamRotateOrient) : 0;
  if (LoadI16(state->devmode + kDmOrientation) == 2) {
    if (rotate_orient & 8) return rotated ? 1 : 3;
    return rotated ? 3 : 1;
  }
  if (rotate_orient & 4) return rotated ? 0 : 2;
  return rotated ? 2 : 0;
}

int GetJobStringConstant(DeviceState* state, char* buffer, int size, int id) {
  if (!CheckDeviceState(state) || !state->definition || !buffer || size <= 0) return 0;
  if (id == kParamData) {
    std::int32_t length = state->element_data_length;
    if (length <= 0 || length >= size || !state->element_data) return 0;
    std::memcpy(buffer, state->element_data, static_cast<std::size_t>(length));
    return length;
  }
  return GetStringConstant(state->definition, buffer, size, id);
}

bool IsFormExportOnDialog223(const DeviceState* state) {
  if (!state || !state->definition) return false;
  if (Constant(state, kParamAdvancedDlg) != 223 || !state->export_mode) return false;
  std::int16_t kind = LoadI16(state->export_job + kExportKindOffset);
  return kind == 1 || kind == 4;
}

bool IsDownloadMode3Or4(DeviceState* state) {
  std::int32_t download = GetJobValue(state, kParamDownload);
  return download == 3 || download == 4;
}

bool HasMinLength(const void* payload, int n) {
  return payload && LoadI16(static_cast<const std::uint8_t*>(payload)) >= n;
}

int ResetElementParameters(DeviceState* state) {
  if (!state || !state->definition) return 0;
  if (state->element_params)
    for (int i = 0; i < kElementParamCount; ++i) state->element_params[i] = kUnset;
  state->element_data = nullptr;
  state->element_data_length = 0;
  return 1;
}

}  // namespace pella::driver
