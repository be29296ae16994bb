#include "config/sheets/binding_tables.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "common/definitions/device_mode.h"
#include "common/definitions/vocabulary.h"
#include "common/util/text.h"
#include "config/sheets/options_page.h"
#include "config/sheets/page_toolkit.h"

namespace pella::config {
namespace {

// Job settings are read and written in the device mode; other parameters are printer constants.
constexpr int kFirstJobSetting = 300;
constexpr int kLastJobSetting = 406;

bool IsJobSetting(int parameter) {
  return parameter >= kFirstJobSetting && parameter <= kLastJobSetting;
}

// Disabling rules of the pages by printer constant or job setting.
const ValueRuleRow kValueRuleRows[] = {
    {-1, 0, 0, 0},
    // No cutter: the cutter controls are disabled.
    {200, 301, kParamCutValue, 0},
    {200, 302, kParamCutValue, 0},
    {200, 304, kParamCutValue, 0},
    // A printer whose print mode is its own: the choice of output without a cut is off.
    {200, 1204, kParamConstPar7, 0},
    {200, 172, kParamConstPar7, 0},
    {200, 173, kParamConstPar7, 0},
    // No ribbon saver: its controls are disabled.
    {200, 170, kParamUseRibbonSaver, 0},
    {200, 121, kParamUseRibbonSaver, 0},
    {200, 122, kParamUseRibbonSaver, 0},
    {200, 123, kParamUseRibbonSaver, 0},
    {200, 124, kParamUseRibbonSaver, 0},
    // Printers without draw mode choice.
    {203, 130, kParamUseDrawMode, 1},
    {203, 110, kParamUseDrawMode, 1},
    {203, 124, kParamUseDrawMode, 1},
    {203, 133, kParamUseDrawMode, 1},
    {203, 125, kParamUseDrawMode, 1},
    // No fine darkness: the buffer scroll bars and their labels (16-bit label ids) are disabled.
    {206, 113, kParamDarknessFine, 0},
    {206, 114, kParamDarknessFine, 0},
    {206, 116, kParamDarknessFine, 0},
    {206, 117, kParamDarknessFine, 0},
    {206, -2, kParamDarknessFine, 0},
    {206, -3, kParamDarknessFine, 0},
};

// Enabling rules between the controls of a page.
const ControlRuleRow kControlRuleRows[] = {
    {-1, 0, 0, 0, 0},
    // Darkness and speed from the printer (316): the printer keeps its own settings, so the
    // page's print mode, media, sensor, cut and offset controls with their groups are off.
    {201, 316, 1201, 1, 0}, {201, 316, 101, 1, 0},  {201, 316, 102, 1, 0},  {201, 316, 103, 1, 0},
    {201, 316, 302, 1, 0},  {201, 316, 105, 1, 0},  {201, 316, 155, 1, 0},  {201, 316, 1304, 1, 0},
    {201, 316, 304, 1, 0},  {201, 316, 312, 1, 0},  {201, 316, 1202, 1, 0}, {201, 316, 150, 1, 0},
    {201, 316, 106, 1, 0},  {201, 316, 111, 1, 0},  {201, 316, 1203, 1, 0}, {201, 316, 108, 1, 0},
    {201, 316, 109, 1, 0},  {201, 316, 127, 1, 0},  {201, 316, 114, 1, 0},  {201, 316, 123, 1, 0},
    {201, 316, 124, 1, 0},  {201, 316, 110, 1, 0},  {201, 316, 154, 1, 0},  {201, 316, 153, 1, 0},
    {201, 316, 126, 1, 0},  {201, 316, 149, 1, 0},
    // The cab page's cut count is off while the labels are not cut.
    {213, 302, 304, 0, 0},
    {201, 302, 119, 1, 0}, {201, 302, 120, 1, 0}, {201, 302, 121, 1, 0},
    {201, 302, 122, 1, 0}, {201, 302, 107, 1, 0}, {201, 302, 304, 0, 0}, {202, 146, 113, 2, 1},
    {202, 146, 148, 2, 2}, {203, 131, 141, 0, 1}, {203, 131, 127, 0, 1}, {203, 131, 134, 0, 1},
    {203, 131, 128, 0, 1}, {235, 131, 141, 0, 1}, {235, 131, 127, 0, 1}, {235, 131, 134, 0, 1},
    {235, 131, 128, 0, 1}, {239, 131, 141, 0, 1}, {239, 131, 127, 0, 1}, {239, 131, 134, 0, 1},
    {239, 131, 128, 0, 1},
};

const ScrollBarRow kScrollBarRows[] = {
    {-1, 0, 0, 0, 0},
    {206, 113, kParamRibbonSaver, 0, 400},
    {206, 114, kParamDualBuffer, 0, 6000},
    {273, 502, kParamSwitch6, 0, 255},
};

const ComboFieldRow kComboFieldRows[] = {
    {-1, 0, 0, 0},
    {202, 146, kParamSwitch3, 3},
    {203, 131, kParamSensorType, 1},
    {209, 116, kParamContinuousForm, 1},
    {210, 133, kParamSensorType, 3},
    {210, 123, kParamSwitch1, 8},
    {211, 112, kParamSensorType, 2},
    {211, 119, kParamCutterTime, 10},
    {214, 102, kParamMediaType, 1},
    {216, 112, kParamSensorType, 8},
    {216, 111, kParamMediaType, 4},
    {216, 119, kParamCutterTime, 10},
    {221, 106, kParamSwitch3, 1},
    {222, 106, kParamDualBuffer, 1},
    {224, 112, kParamDualBuffer, 1},
    {226, 112, kParamSensorType, 2},
    {226, 120, kParamContinuousForm, 8},
    {227, 115, kParamSwitch5, 1},
    {227, 113, kParamPauseLabel, 2},
    {230, 112, kParamCutterTime, 2},
    {230, 113, kParamDualBuffer, 3},
    {230, 121, kParamSwitch3, 5},
    {234, 104, kParamDualBuffer, 1},
    {235, 131, kParamSensorType, 1},
    {235, 139, kParamSwitch10, 2},
    {237, 106, kParamSwitch1, 1},
    {237, 107, kParamSwitch2, 1},
    {237, 108, kParamSwitch3, 1},
    {237, 109, kParamSwitch4, 1},
    {237, 111, kParamSwitch6, 1},
    {239, 131, kParamSensorType, 1},
    {243, 111, kParamSwitch1, 1},
    {243, 112, kParamSwitch2, 1},
    {243, 113, kParamSwitch3, 1},
    {244, 125, kParamDualBuffer, 1},
    {245, 123, kParamSwitch1, 1},
    {245, 122, kParamSwitch2, 1},
    {245, 121, kParamSwitch3, 1},
    {506, 103, kParamSensorType, 1},
    {255, 200, kParamSensorType, 5},
    {255, 115, kParamSwitch5, 7},
    {255, 202, kParamSwitch6, 12},
    {255, 205, kParamSwitch7, 8},
    {255, 206, kParamSwitch8, 9},
    {255, 207, kParamSwitch9, 11},
    {255, 113, kParamPauseLabel, 10},
    {260, 120, kParamPrintMode, 1},
    {295, 132, kParamSwitch4, 2},
    {554, 111, kParamSwitch2, 1},
    {554, 112, kParamSwitch3, 1},
};

const IntFieldRow kIntFieldRows[] = {
    {-1, 0, 0, 0, 0, 0},
    {200, 124, kParamGroupCount, 1, 0, 32},
    {200, 171, kParamSwitch4, 1, 1, 999},
    {201, 304, kParamCutter, 0, 0, 0},
    {202, 112, kParamCutterTime, 1, 0, 999},
    {203, 304, kParamSwitch4, 0, 0, 0},
    {204, 304, kParamCutter, 0, 0, 0},
    {205, 171, kParamSwitch4, 1, 1, 999},
    {206, 171, kParamSwitch4, 1, 1, 99},
    {207, 302, kParamCutter, 0, 0, 0},
    {210, 107, kParamImmediatePrint, 1, 0, 999},
    {210, 121, kParamSlashedZero, 1, 0, 10},
    {213, 132, kParamSwitch4, 1, 0, 10},
    {216, 115, kParamSlashedZero, 1, 50, 115},
    {216, 116, kParamGroupCount, 1, 10, 50},
    {217, 304, kParamCutter, 0, 0, 0},
    {217, 171, kParamSwitch4, 1, 1, 999},
    {218, 304, kParamCutter, 1, 0, 127},
    {220, 302, kParamCutter, 0, 0, 0},
    {223, 304, kParamCutter, 0, 0, 0},
    {223, 124, kParamGroupCount, 1, 0, 32},
    {223, 171, kParamSwitch4, 1, 1, 999},
    {224, 120, kParamGroupCount, 0, 0, 0},
    {224, 304, kParamCutter, 0, 0, 0},
    {226, 304, kParamFormEdge, 0, 0, 0},
    {227, 110, kParamSwitch4, 1, 0, 999},
    {231, 119, kParamSwitch4, 1, 1, 999},
    {231, 114, kParamSwitch5, 1, 1, 999},
    {232, 304, kParamCutter, 0, 0, 0},
    {237, 304, kParamCutterTime, 0, 0, 0},
    {237, 144, kParamSwitch7, 1, 1, 63},
    {238, 129, kParamCutterTime, 1, 0, 999},
    {239, 304, kParamSwitch4, 0, 0, 0},
    {241, 304, kParamCutter, 0, 0, 0},
    {242, 304, kParamCutter, 0, 0, 0},
    {242, 107, kParamCutterTime, 0, 0, 0},
    {243, 304, kParamCutter, 1, 1, 9},
    {244, 106, kParamCutterTime, 1, 0, 65535},
    {244, 122, kParamPauseLabel, 1, 0, 8300},
    {245, 304, kParamCutter, 1, 1, 9},
    {246, 304, kParamCutter, 0, 0, 0},
    {247, 101, kParamSwitch1, 1, 20, 35},
    {247, 107, kParamSwitch2, 1, 170, 500},
    {248, 159, kParamSwitch2, 1, 0, 30},
    {500, 114, kParamCutterTime, 1, 0, 9999},
    {500, 107, kParamSwitch3, 1, 0, 99},
    {500, 110, kParamSwitch4, 1, 0, 99},
    {501, 304, kParamCutterTime, 0, 0, 0},
    {504, 304, kParamCutter, 0, 0, 0},
    {505, 304, kParamCutter, 0, 0, 0},
    {505, 171, kParamSwitch4, 1, 1, 999},
    {506, 304, kParamSwitch4, 0, 0, 0},
    {508, 304, kParamCutter, 0, 0, 0},
    {510, 105, kParamSwitch1, 1, 0, 3000},
    {251, 107, kParamCutterTime, 0, 0, 0},
    {255, 110, kParamSwitch10, 1, 0, 999},
    {259, 546, kParamSwitch13, 1, 0, 65000},
    {260, 137, kParamSwitch6, 1, 1, 99},
    {270, 118, kParamSwitch5, 1, 0, 999999},
    {270, 131, kParamSwitch6, 1, 0, 999},
    {270, 139, kParamSwitch7, 1, 0, 999},
    {558, 107, kParamCutterTime, 0, 0, 0},
    {320, 142, kParamSwitch5, 1, 0, 999},
    {320, 131, kParamSwitch6, 1, 0, 999},
    {320, 143, kParamSwitch7, 1, 0, 999},
    {608, 199, kParamSwitch15, 1, 0, 300},
};

MeasureFieldRow kMeasureFieldRows[] = {
    {-1, 0, 0, 0, 0, 0, 0},
    {200, 118, kParamXOffset, 127, 2, 0, 999},
    {200, 119, kParamYOffset, 128, 3, 0, 999},
    {201, 123, kParamFormEdge, 114, 1, -100, 100},
    {201, 110, kParamPaperOut, 124, 1, -100, 100},
    {201, 153, kParamUnit1, 154, 1, -9999, 9999},
    {202, 113, kParamPeelOff, 115, 1, 0, 25400},
    {202, 111, kParamPaperOut, 116, 1, 0, 25400},
    {202, 119, kParamGapOffset, 117, 0, 0, 0},
    {202, 148, kParamYOffset, 150, 1, 0, 25400},
    {202, 151, kParamFormEdge, 153, 1, 0, 25400},
    {203, 105, kParamGapLen, 108, 0, 0, 0},
    {203, 106, kParamGapOffset, 109, 0, 0, 0},
    {203, 116, kParamFormEdge, 117, 3, -30, 30},
    {203, 124, kParamUnit1, 125, 1, 0, 500},
    {203, 127, kParamUnit2, 128, 1, 0, 500},
    {204, 109, kParamGapLen, 105, 1, 0, 200},
    {204, 113, kParamPeelOff, 116, 1, -95, 95},
    {204, 117, kParamFormEdge, 114, 1, -500, 500},
    {204, 118, kParamPaperOut, 121, 1, -500, 500},
    {204, 115, kParamXOffset, 119, 1, 30, 1999},
    {205, 100, kParamFormEdge, 127, 1, -500, 500},
    {205, 175, kParamXOffset, 128, 1, -999, 999},
    {205, 174, kParamYOffset, 129, 1, -2398, 2398},
    {206, 120, kParamGapOffset, 127, 1, 0, 250},
    {207, 110, kParamFormEdge, 114, 0, 0, 0},
    {207, 113, kParamPeelOff, 115, 0, 0, 0},
    {207, 111, kParamPaperOut, 116, 0, 0, 0},
    {209, 103, kParamGapOffset, 104, 0, 0, 0},
    {209, 139, kParamPaperOut, 138, 1, -300, 200},
    {209, 105, kParamGapLen, 106, 0, 0, 0},
    {210, 100, kParamFormEdge, 114, 3, 0, 9999},
    {210, 109, kParamGapLen, 117, 3, 0, 399},
    {211, 105, kParamGapLen, 106, 0, 0, 0},
    {211, 107, kParamGapOffset, 108, 0, 0, 0},
    {212, 125, kParamGapLen, 129, 3, -400, 400},
    {212, 126, kParamGapOffset, 130, 3, -99, 99},
    {213, 111, kParamGapLen, 113, 0, 0, 0},
    {213, 112, kParamGapOffset, 114, 0, 0, 0},
    {213, 124, kParamPaperOut, 123, 1, 0, 300},
    {213, 142, kParamUnit2, 147, 1, -99, 99},
    {213, 143, kParamUnit3, 146, 1, -99, 99},
    {213, 144, kParamUnit4, 145, 1, -99, 99},
    {214, 100, kParamGapLen, 101, 0, 0, 0},
    {215, 105, kParamGapLen, 108, 1, 0, 999},
    {215, 113, kParamFormEdge, 109, 1, 0, 999},
    {216, 105, kParamGapLen, 106, 0, 0, 0},
    {216, 107, kParamGapOffset, 108, 0, 0, 0},
    {217, 118, kParamXOffset, 127, 2, -999, 999},
    {217, 119, kParamYOffset, 128, 3, -999, 999},
    {217, 136, kParamGapOffset, 129, 3, -99, 99},
    {217, 120, kParamPeelOff, 130, 3, -99, 99},
    {218, 134, kParamPaperOut, 135, 1, -254, 254},
    {218, 108, kParamPeelOff, 119, 1, -254, 254},
    {219, 100, kParamXOffset, 101, 1, 0, 9999},
    {219, 102, kParamYOffset, 103, 1, 0, 1080},
    {220, 100, kParamGapLen, 101, 1, -999, 999},
    {220, 102, kParamGapOffset, 103, 1, 0, 999},
    {220, 104, kParamPeelOff, 105, 1, 0, 100},
    {221, 110, kParamGapOffset, 112, 1, 0, 520},
    {221, 116, kParamXOffset, 113, 1, -9000, 9000},
    {221, 115, kParamYOffset, 114, 1, -9000, 9000},
    {223, 118, kParamXOffset, 127, 2, -999, 999},
    {223, 119, kParamYOffset, 128, 3, -999, 999},
    {224, 115, kParamGapOffset, 121, 1, -63, 508},
    {226, 105, kParamGapLen, 106, 1, 0, 999},
    {226, 107, kParamGapOffset, 108, 0, 0, 0},
    {227, 174, kParamGapLen, 130, 3, -999, 999},
    {227, 175, kParamGapOffset, 129, 2, -299, 299},
    {227, 172, kParamXOffset, 131, 3, -99, 99},
    {227, 173, kParamYOffset, 112, 3, -99, 99},
    {227, 171, kParamUnit1, 114, 3, -99, 99},
    {228, 106, kParamPeelOff, 107, 3, -127, 127},
    {228, 109, kParamGapOffset, 108, 1, -60, 250},
    {229, 104, kParamGapOffset, 119, 0, 0, 0},
    {229, 112, kParamXOffset, 120, 0, 0, 0},
    {230, 107, kParamPeelOff, 109, 1, 0, 500},
    {230, 119, kParamPaperOut, 120, 1, 0, 500},
    {231, 115, kParamGapOffset, 109, 0, 0, 0},
    {231, 108, kParamGapLen, 110, 0, 0, 0},
    {232, 110, kParamPaperOut, 107, 1, -999, 999},
    {232, 102, kParamGapOffset, 103, 1, -999, 999},
    {232, 114, kParamFormLength, 123, 1, -999, 999},
    {232, 115, kParamFormEdge, 122, 1, -999, 999},
    {233, 117, kParamGapLen, 107, 0, 0, 0},
    {234, 109, kParamGapLen, 103, 3, 0, 255},
    {234, 108, kParamGapOffset, 102, 3, 0, 255},
    {234, 107, kParamFormEdge, 101, 3, 0, 255},
    {234, 106, kParamPaperOut, 100, 3, 0, 255},
    {235, 105, kParamGapLen, 108, 0, 0, 0},
    {235, 106, kParamGapOffset, 109, 0, 0, 0},
    {235, 116, kParamFormEdge, 117, 3, -30, 30},
    {235, 124, kParamUnit1, 125, 1, 0, 500},
    {235, 127, kParamUnit2, 128, 1, 0, 500},
    {236, 101, kParamGapOffset, 119, 1, 0, 25000},
    {236, 106, kParamGapLen, 118, 1, 0, 25000},
    {236, 131, kParamUnit2, 127, 1, 0, 25000},
    {236, 150, kParamUnit1, 141, 1, 0, 25000},
    {236, 104, kParamXOffset, 116, 1, 0, 25000},
    {236, 105, kParamYOffset, 117, 1, 0, 25000},
    {237, 103, kParamGapOffset, 104, 2, -1200, 1200},
    {237, 102, kParamGapLen, 105, 2, -1200, 1200},
    {237, 101, kParamUnit1, 129, 2, -120, 120},
    {237, 124, kParamUnit2, 130, 2, -120, 120},
    {237, 125, kParamUnit3, 131, 2, -120, 120},
    {237, 126, kParamUnit4, 132, 2, -120, 120},
    {237, 128, kParamUnit5, 134, 2, -120, 120},
    {238, 106, kParamGapLen, 156, 1, 0, 25000},
    {238, 104, kParamXOffset, 118, 1, 0, 25000},
    {238, 105, kParamYOffset, 127, 1, 0, 25000},
    {238, 128, kParamPaperOut, 116, 1, 0, 25000},
    {238, 131, kParamGapOffset, 117, 1, 0, 25000},
    {239, 105, kParamGapLen, 108, 0, 0, 0},
    {239, 106, kParamGapOffset, 109, 0, 0, 0},
    {239, 116, kParamFormEdge, 117, 3, -30, 30},
    {239, 124, kParamUnit1, 125, 1, 0, 500},
    {239, 127, kParamUnit2, 128, 1, 0, 500},
    {240, 110, kParamFormEdge, 114, 1, 0, 25400},
    {240, 113, kParamPeelOff, 115, 1, 0, 25400},
    {240, 111, kParamPaperOut, 116, 1, 0, 25400},
    {240, 119, kParamGapOffset, 117, 0, 0, 0},
    {241, 101, kParamXOffset, 107, 2, -99, 99},
    {241, 102, kParamYOffset, 106, 3, -99, 99},
    {241, 109, kParamGapOffset, 105, 3, -300, 300},
    {242, 123, kParamFormEdge, 114, 1, -100, 100},
    {242, 110, kParamPaperOut, 124, 1, -100, 100},
    {243, 110, kParamGapOffset, 107, 1, 0, 3000},
    {243, 124, kParamGapLen, 108, 1, -99, 99},
    {243, 118, kParamUnit1, 101, 1, -99, 99},
    {243, 119, kParamUnit2, 102, 1, -99, 99},
    {243, 120, kParamUnit3, 103, 1, -99, 99},
    {243, 121, kParamUnit4, 104, 1, -99, 99},
    {243, 122, kParamUnit5, 105, 1, -99, 99},
    {243, 123, kParamUnit6, 106, 1, -99, 99},
    {245, 144, kParamGapOffset, 145, 1, 0, 2500},
    {246, 103, kParamXOffset, 106, 1, -999, 999},
    {246, 104, kParamYOffset, 107, 1, -999, 999},
    {246, 105, kParamPaperOut, 108, 1, -999, 999},
    {246, 115, kParamGapOffset, 117, 1, 0, 999},
    {247, 106, kParamYOffset, 105, 1, 0, 999},
    {248, 111, kParamXOffset, 116, 1, 0, 999},
    {248, 112, kParamYOffset, 117, 1, 0, 999},
    {249, 123, kParamFormEdge, 114, 1, 0, 32000},
    {249, 156, kParamUnit2, 124, 1, 0, 32000},
    {249, 171, kParamUnit3, 154, 1, 0, 32000},
    {501, 114, kParamFormEdge, 119, 3, -99, 99},
    {501, 116, kParamPaperOut, 120, 3, -99, 99},
    {504, 109, kParamGapLen, 105, 1, 0, 200},
    {504, 113, kParamPeelOff, 116, 1, -95, 95},
    {504, 117, kParamFormEdge, 114, 1, -500, 500},
    {504, 118, kParamPaperOut, 121, 1, -500, 500},
    {504, 115, kParamXOffset, 119, 1, 30, 1999},
    {505, 118, kParamXOffset, 127, 2, 0, 999},
    {505, 119, kParamYOffset, 128, 3, 0, 999},
    {506, 107, kParamGapLen, 108, 0, 0, 0},
    {506, 109, kParamGapOffset, 110, 0, 0, 0},
    {506, 112, kParamFormEdge, 113, 3, -30, 30},
    {508, 123, kParamFormEdge, 114, 1, -100, 100},
    {508, 110, kParamPaperOut, 124, 1, -100, 100},
    {508, 153, kParamUnit1, 154, 1, -9999, 9999},
    {510, 103, kParamXOffset, 109, 1, 0, 1070},
    {510, 107, kParamYOffset, 110, 1, 0, 1070},
    {254, 126, kParamUnit1, 116, 1, -9999, 9999},
    {255, 175, kParamUnit5, 127, 2, -299, 299},
    {255, 174, kParamUnit6, 128, 3, -999, 999},
    {255, 209, kParamUnit7, 129, 3, 0, 64},
    {255, 171, kParamUnit1, 130, 3, -99, 99},
    {255, 173, kParamUnit2, 131, 3, -99, 99},
    {255, 172, kParamUnit3, 112, 3, -99, 99},
    {255, 210, kParamUnit4, 114, 3, -99, 99},
    {259, 125, kParamUnit1, 126, 1, 0, 30000},
    {260, 101, kParamGapOffset, 115, 3, -10, 4000},
    {260, 102, kParamPeelOff, 116, 3, -30, 30},
    {260, 119, kParamFormLength, 118, 3, 100, 4800},
    {263, 107, kParamPeelOff, 115, 1, -250, 250},
    {263, 119, kParamFormEdge, 120, 1, -99, 99},
    {263, 135, kParamUnit1, 140, 1, -99, 99},
    {268, 118, kParamGapOffset, 107, 0, 0, 0},
    {268, 117, kParamGapLen, 105, 0, 0, 0},
    {268, 112, kParamXOffset, 109, 0, 0, 0},
    {268, 110, kParamYOffset, 111, 0, 0, 0},
    {270, 119, kParamUnit1, 120, 1, 0, 999},
    {270, 121, kParamUnit2, 123, 1, 0, 999},
    {270, 122, kParamUnit3, 124, 1, 0, 999},
    {270, 130, kParamUnit4, 125, 1, 0, 999},
    {270, 132, kParamUnit5, 126, 1, 0, 999},
    {270, 133, kParamUnit6, 127, 1, 0, 999},
    {270, 134, kParamUnit7, 128, 1, 0, 999},
    {270, 135, kParamUnit8, 129, 1, 0, 999},
    {273, 136, kParamGapOffset, 135, 3, -99, 99},
    {282, 124, kParamPeelOff, 117, 1, 0, 800},
    {282, 121, kParamGapLen, 118, 1, 0, 999},
    {282, 119, kParamUnit1, 120, 1, 0, 999},
    {291, 121, kParamPeelOff, 108, 2, 10, 200},
    {291, 122, kParamFormEdge, 123, 2, 50, 200},
    {293, 128, kParamPeelOff, 109, 1, 0, 3000},
    {295, 138, kParamPeelOff, 137, 1, 0, 3000},
    {554, 118, kParamUnit1, 129, 1, -20, 20},
    {554, 119, kParamUnit2, 130, 1, -20, 20},
    {554, 120, kParamUnit3, 131, 1, -20, 20},
    {554, 121, kParamUnit4, 132, 1, -20, 20},
    {320, 141, kParamUnit1, 125, 1, 0, 999},
    {608, 212, kParamUnit2, 211, 1, 20, 90},
    {608, 200, kParamUnit3, 201, 1, 0, 10230},
    {608, 198, kParamUnit4, 184, 1, 0, 600},
    {608, 197, kParamUnit5, 182, 1, 0, 2550},
    {608, 196, kParamUnit6, 181, 1, 0, 2550},
};

const ButtonValueRow kButtonValueRows[] = {
    {-1, 0, 0, 0},
    {200, 102, kParamSensorType, 0},
    {200, 103, kParamSensorType, 1},
    {200, 104, kParamSensorType, 2},
    {200, 302, kParamCutEnabled, 1},
    {200, 303, kParamCutEnabled, 0},
    {200, 107, kParamImmediatePrint, 1},
    {200, 170, kParamPauseLabel, 1},
    {200, 167, kParamSlashedZero, 1},
    {200, 172, kParamSwitch3, 0},
    {200, 173, kParamSwitch3, 1},
    {200, 177, kParamSwitch5, 1},
    {200, 179, kParamSwitch6, 1},
    {201, 101, kParamPrintMode, 0},
    {201, 102, kParamPrintMode, 1},
    {201, 103, kParamPrintMode, 2},
    {201, 302, kParamPrintMode, 3},
    {201, 105, kParamPrintMode, 4},
    {201, 155, kParamPrintMode, 5},
    {201, 150, kParamMediaType, 0},
    {201, 106, kParamMediaType, 1},
    {201, 111, kParamMediaType, 2},
    {201, 109, kParamSensorType, 1},
    {201, 108, kParamSensorType, 0},
    {201, 127, kParamSensorType, 2},
    {201, 126, kParamSwitch5, 1},
    {201, 149, kParamSwitch10, 1},
    {201, 316, kParamSwitch6, 1},
    {202, 109, kParamSensorType, 0},
    {202, 108, kParamSensorType, 1},
    {202, 107, kParamSensorType, 3},
    {202, 121, kParamGroupCount, 1},
    {202, 316, kParamSwitch6, 1},
    {203, 110, kParamContinuousForm, 1},
    {203, 115, kParamMediaType, 1},
    {203, 114, kParamMediaType, 0},
    {203, 142, kParamGroupCount, 0},
    {203, 130, kParamGroupCount, 1},
    {203, 118, kParamGroupCount, 2},
    {203, 121, kParamSwitch1, 1},
    {203, 141, kParamSwitch2, 1},
    {203, 302, kParamSwitch5, 1},
    {203, 303, kParamSwitch5, 0},
    {204, 103, kParamMediaType, 1},
    {204, 102, kParamRibbonSaver, 1},
    {204, 122, kParamNativeGr, 1},
    {204, 104, kParamSensorType, 0},
    {204, 106, kParamSensorType, 1},
    {204, 108, kParamSensorType, 2},
    {204, 112, kParamSensorType, 3},
    {204, 110, kParamPrintMode, 0},
    {204, 111, kParamPrintMode, 1},
    {204, 307, kParamDrawMode, 3},
    {204, 107, kParamSwitch1, 1},
    {205, 102, kParamSensorType, 0},
    {205, 103, kParamSensorType, 1},
    {205, 104, kParamSensorType, 2},
    {205, 167, kParamSlashedZero, 1},
    {205, 172, kParamSwitch3, 0},
    {205, 173, kParamSwitch3, 1},
    {205, 177, kParamSwitch5, 1},
    {205, 182, kParamSwitch2, 1},
    {206, 109, kParamMediaType, 0},
    {206, 108, kParamMediaType, 1},
    {206, 115, kParamContinuousForm, 1},
    {206, 176, kParamSwitch1, 1},
    {206, 177, kParamSwitch5, 1},
    {206, 172, kParamSwitch3, 0},
    {206, 173, kParamSwitch3, 1},
    {207, 103, kParamSlashedZero, 1},
    {207, 104, kParamDrawMode, 1},
    {207, 118, kParamPauseLabel, 1},
    {207, 109, kParamSensorType, 0},
    {207, 108, kParamSensorType, 1},
    {207, 107, kParamSensorType, 2},
    {207, 120, kParamContinuousForm, 1},
    {208, 104, kParamSensorType, 0},
    {208, 108, kParamSensorType, 2},
    {209, 137, kParamSwitch9, 1},
    {209, 140, kParamSwitch10, 1},
    {209, 101, kParamSensorType, 0},
    {209, 102, kParamSensorType, 1},
    {209, 117, kParamSensorType, 2},
    {209, 118, kParamSensorType, 3},
    {209, 127, kParamSensorType, 4},
    {209, 128, kParamSensorType, 5},
    {209, 129, kParamSensorType, 6},
    {209, 303, kParamRibbonSaver, 0},
    {209, 301, kParamRibbonSaver, 1},
    {209, 302, kParamRibbonSaver, 2},
    {209, 112, kParamPrintMode, 0},
    {209, 113, kParamPrintMode, 1},
    {209, 114, kParamPrintMode, 2},
    {209, 119, kParamSwitch1, 0},
    {209, 120, kParamSwitch1, 1},
    {209, 121, kParamSwitch1, 2},
    {209, 122, kParamSwitch1, 3},
    {209, 124, kParamSwitch3, 1},
    {210, 103, kParamSwitch4, 0},
    {210, 106, kParamSwitch4, 1},
    {210, 108, kParamCutter, 1},
    {210, 113, kParamContinuousForm, 1},
    {210, 122, kParamPauseLabel, 1},
    {210, 126, kParamSwitch2, 1},
    {210, 127, kParamSwitch3, 1},
    {211, 134, kParamPauseLabel, 0},
    {211, 127, kParamPauseLabel, 3},
    {211, 128, kParamPauseLabel, 5},
    {211, 133, kParamPauseLabel, 1},
    {211, 132, kParamPauseLabel, 2},
    {211, 109, kParamContinuousForm, 1},
    {211, 114, kParamPrintMode, 0},
    {211, 113, kParamPrintMode, 1},
    {211, 126, kParamNativeGr, 1},
    {211, 123, kParamSwitch1, 1},
    {211, 121, kParamRibbonSaver, 1},
    {211, 139, kParamSwitch3, 1},
    {212, 100, kParamMediaType, 0},
    {212, 101, kParamMediaType, 1},
    {212, 102, kParamSensorType, 1},
    {212, 103, kParamSensorType, 2},
    {212, 104, kParamSensorType, 3},
    {212, 105, kParamSensorType, 4},
    {212, 106, kParamCutterTime, 1},
    {212, 107, kParamImmediatePrint, 1},
    {213, 100, kParamSensorType, 0},
    {213, 103, kParamSensorType, 2},
    {213, 101, kParamSensorType, 1},
    {213, 102, kParamSensorType, 3},
    {213, 105, kParamPrintMode, 1},
    {213, 106, kParamRibbonSaver, 1},
    {213, 109, kParamSlashedZero, 1},
    {213, 108, kParamPauseLabel, 1},
    {213, 104, kParamDrawMode, 3},
    {213, 302, kParamCutEnabled, 1},
    {213, 303, kParamCutEnabled, 0},
    {213, 128, kParamSwitch3, 1},
    {213, 134, kParamSwitch5, 1},
    {213, 133, kParamSwitch6, 1},
    {213, 141, kParamSwitch11, 1},
    {216, 121, kParamRibbonSaver, 1},
    {216, 134, kParamPauseLabel, 0},
    {216, 127, kParamPauseLabel, 3},
    {216, 128, kParamPauseLabel, 5},
    {216, 133, kParamPauseLabel, 1},
    {216, 132, kParamPauseLabel, 2},
    {216, 109, kParamContinuousForm, 1},
    {216, 114, kParamPrintMode, 0},
    {216, 113, kParamPrintMode, 1},
    {216, 123, kParamSwitch1, 1},
    {216, 139, kParamSwitch3, 1},
    {217, 141, kParamSensorType, 0},
    {217, 140, kParamSensorType, 1},
    {217, 139, kParamSensorType, 2},
    {217, 109, kParamGroupCount, 0},
    {217, 108, kParamGroupCount, 1},
    {218, 100, kParamSensorType, 0},
    {218, 101, kParamSensorType, 1},
    {218, 102, kParamSensorType, 2},
    {218, 303, kParamPrintMode, 0},
    {218, 126, kParamPrintMode, 1},
    {218, 302, kParamPrintMode, 2},
    {218, 301, kParamPrintMode, 3},
    {218, 131, kParamPrintMode, 4},
    {218, 132, kParamPaperOut, 1},
    {218, 120, kParamImmediatePrint, 0},
    {218, 121, kParamImmediatePrint, 1},
    {218, 123, kParamNativeGr, 0},
    {218, 124, kParamNativeGr, 1},
    {218, 130, kParamMediaType, 0},
    {218, 128, kParamMediaType, 1},
    {218, 129, kParamMediaType, 2},
    {219, 104, kParamPrintMode, 0},
    {219, 105, kParamPrintMode, 2},
    {220, 106, kParamPrintMode, 0},
    {220, 107, kParamPrintMode, 1},
    {220, 108, kParamPrintMode, 2},
    {220, 109, kParamPrintMode, 3},
    {220, 110, kParamContinuousForm, 1},
    {220, 111, kParamMediaType, 1},
    {220, 115, kParamImmediatePrint, 1},
    {220, 116, kParamDualBuffer, 1},
    {220, 113, kParamPauseLabel, 1},
    {220, 114, kParamSensorType, 1},
    {220, 117, kParamSwitch1, 1},
    {221, 109, kParamSwitch4, 1},
    {221, 102, kParamPrintMode, 1},
    {221, 103, kParamSwitch1, 1},
    {221, 105, kParamSwitch2, 1},
    {221, 120, kParamSwitch5, 1},
    {221, 119, kParamSwitch6, 1},
    {221, 121, kParamDrawMode, 3},
    {222, 102, kParamPrintMode, 1},
    {222, 103, kParamRibbonSaver, 1},
    {222, 104, kParamPauseLabel, 1},
    {223, 167, kParamSlashedZero, 1},
    {223, 170, kParamPauseLabel, 1},
    {223, 172, kParamSwitch3, 0},
    {223, 173, kParamSwitch3, 1},
    {223, 179, kParamSwitch6, 1},
    {223, 199, kParamSwitch9, 1},
    {224, 100, kParamSensorType, 0},
    {224, 101, kParamSensorType, 1},
    {224, 102, kParamSensorType, 2},
    {224, 124, kParamSensorType, 3},
    {224, 125, kParamSensorType, 4},
    {224, 104, kParamImmediatePrint, 1},
    {224, 108, kParamMediaType, 0},
    {224, 109, kParamMediaType, 1},
    {224, 110, kParamMediaType, 2},
    {224, 302, kParamMediaType, 3},
    {224, 114, kParamRibbonSaver, 1},
    {224, 105, kParamPrintMode, 0},
    {224, 106, kParamPrintMode, 1},
    {224, 118, kParamPauseLabel, 0},
    {224, 119, kParamPauseLabel, 1},
    {225, 100, kParamPrintMode, 0},
    {225, 101, kParamPrintMode, 1},
    {225, 102, kParamPrintMode, 2},
    {226, 124, kParamPauseLabel, 1},
    {226, 114, kParamPrintMode, 0},
    {226, 113, kParamPrintMode, 1},
    {226, 130, kParamDualBuffer, 1},
    {226, 131, kParamCutterTime, 1},
    {226, 128, kParamSwitch1, 1},
    {226, 126, kParamSwitch2, 1},
    {226, 127, kParamSwitch3, 1},
    {226, 132, kParamSwitch5, 1},
    {226, 132, kParamNativeGr, 1},
    {226, 303, kParamRibbonSaver, 0},
    {226, 301, kParamRibbonSaver, 1},
    {226, 302, kParamRibbonSaver, 2},
    {227, 178, kParamMediaType, 0},
    {227, 177, kParamMediaType, 1},
    {227, 176, kParamMediaType, 2},
    {227, 106, kParamSwitch1, 0},
    {227, 107, kParamSwitch1, 1},
    {227, 108, kParamSwitch1, 2},
    {227, 104, kParamSensorType, 0},
    {227, 105, kParamSensorType, 1},
    {227, 118, kParamSlashedZero, 1},
    {227, 116, kParamCutterTime, 1},
    {228, 101, kParamMediaType, 0},
    {228, 102, kParamMediaType, 1},
    {228, 103, kParamSensorType, 0},
    {228, 104, kParamSensorType, 1},
    {228, 100, kParamSensorType, 2},
    {228, 105, kParamPrintMode, 1},
    {229, 105, kParamSensorType, 0},
    {229, 103, kParamSensorType, 1},
    {229, 102, kParamSensorType, 2},
    {229, 101, kParamSensorType, 3},
    {229, 129, kParamSwitch3, 0},
    {229, 128, kParamSwitch3, 1},
    {229, 127, kParamSwitch3, 2},
    {229, 125, kParamImmediatePrint, 1},
    {229, 126, kParamImmediatePrint, 0},
    {230, 101, kParamPrintMode, 0},
    {230, 111, kParamPrintMode, 1},
    {230, 102, kParamSensorType, 0},
    {230, 103, kParamSensorType, 1},
    {230, 104, kParamSensorType, 2},
    {230, 106, kParamMediaType, 1},
    {230, 110, kParamPauseLabel, 1},
    {230, 105, kParamRibbonSaver, 1},
    {230, 114, kParamSwitch1, 0},
    {230, 115, kParamSwitch1, 1},
    {230, 117, kParamNativeGr, 0},
    {230, 118, kParamNativeGr, 1},
    {230, 108, kParamSwitch2, 1},
    {231, 101, kParamPauseLabel, 3},
    {231, 111, kParamPauseLabel, 2},
    {231, 113, kParamPauseLabel, 1},
    {231, 112, kParamPauseLabel, 0},
    {231, 104, kParamSlashedZero, 2},
    {231, 103, kParamSlashedZero, 1},
    {231, 102, kParamSlashedZero, 0},
    {231, 116, kParamDualBuffer, 1},
    {231, 123, kParamDualBuffer, 0},
    {231, 105, kParamMediaType, 0},
    {231, 106, kParamMediaType, 1},
    {231, 117, kParamMediaType, 2},
    {231, 107, kParamSwitch1, 1},
    {232, 101, kParamPrintMode, 0},
    {232, 108, kParamPrintMode, 1},
    {232, 109, kParamMediaType, 0},
    {232, 112, kParamMediaType, 1},
    {232, 113, kParamMediaType, 2},
    {232, 125, kParamImmediatePrint, 1},
    {232, 126, kParamImmediatePrint, 0},
    {233, 122, kParamSensorType, 0},
    {233, 102, kParamSensorType, 1},
    {235, 138, kParamPrintMode, 1},
    {235, 110, kParamContinuousForm, 1},
    {235, 307, kParamDrawMode, 3},
    {235, 115, kParamMediaType, 1},
    {235, 114, kParamMediaType, 0},
    {235, 130, kParamGroupCount, 1},
    {235, 118, kParamGroupCount, 2},
    {235, 121, kParamSwitch1, 1},
    {235, 141, kParamSwitch2, 1},
    {236, 115, kParamMediaType, 0},
    {236, 114, kParamMediaType, 1},
    {236, 113, kParamMediaType, 2},
    {236, 112, kParamMediaType, 3},
    {236, 111, kParamMediaType, 4},
    {236, 132, kParamMediaType, 5},
    {236, 132, kParamSwitch1, 1},
    {236, 153, kParamPrintMode, 0},
    {236, 130, kParamPrintMode, 1},
    {236, 107, kParamPrintMode, 3},
    {236, 152, kParamPrintMode, 2},
    {236, 110, kParamPauseLabel, 1},
    {236, 102, kParamContinuousForm, 1},
    {236, 103, kParamDrawMode, 1},
    {237, 145, kParamGroupCount, 1},
    {238, 152, kParamMediaType, 0},
    {238, 153, kParamMediaType, 2},
    {238, 107, kParamMediaType, 1},
    {238, 130, kParamMediaType, 3},
    {238, 115, kParamPrintMode, 0},
    {238, 112, kParamPrintMode, 3},
    {238, 138, kParamPrintMode, 5},
    {238, 114, kParamPrintMode, 4},
    {238, 132, kParamSwitch1, 1},
    {238, 137, kParamSwitch4, 3},
    {238, 133, kParamNativeGr, 1},
    {239, 115, kParamMediaType, 1},
    {239, 114, kParamMediaType, 0},
    {239, 140, kParamSwitch6, 1},
    {239, 302, kParamSwitch5, 1},
    {239, 303, kParamSwitch5, 0},
    {239, 141, kParamSwitch2, 1},
    {239, 110, kParamContinuousForm, 1},
    {240, 131, kParamPrintMode, 0},
    {240, 132, kParamPrintMode, 1},
    {240, 104, kParamDrawMode, 1},
    {240, 118, kParamPauseLabel, 1},
    {240, 109, kParamSensorType, 0},
    {240, 108, kParamSensorType, 1},
    {240, 107, kParamSensorType, 3},
    {240, 137, kParamSensorType, 4},
    {240, 121, kParamGroupCount, 1},
    {240, 128, kParamMediaType, 1},
    {240, 134, kParamEnableExpandedHeight, 1},
    {240, 135, kParamSwitch1, 1},
    {241, 112, kParamMediaType, 0},
    {241, 117, kParamMediaType, 1},
    {241, 103, kParamMediaType, 2},
    {241, 116, kParamMediaType, 3},
    {241, 114, kParamPrintMode, 0},
    {241, 115, kParamPrintMode, 1},
    {241, 113, kParamPrintMode, 2},
    {241, 110, kParamSensorType, 0},
    {241, 111, kParamSensorType, 1},
    {242, 101, kParamPrintMode, 0},
    {242, 102, kParamPrintMode, 1},
    {242, 103, kParamPrintMode, 2},
    {242, 302, kParamPrintMode, 3},
    {242, 105, kParamPrintMode, 4},
    {242, 150, kParamMediaType, 0},
    {242, 106, kParamMediaType, 1},
    {242, 111, kParamMediaType, 2},
    {242, 109, kParamSensorType, 1},
    {242, 108, kParamSensorType, 0},
    {242, 127, kParamSensorType, 2},
    {242, 126, kParamSwitch5, 1},
    {242, 119, kParamPauseLabel, 0},
    {242, 120, kParamPauseLabel, 2},
    {242, 121, kParamPauseLabel, 1},
    {242, 122, kParamPauseLabel, 3},
    {243, 125, kParamMediaType, 0},
    {243, 126, kParamMediaType, 2},
    {243, 127, kParamPaperOut, 1},
    {244, 102, kParamPrintMode, 1},
    {244, 103, kParamSwitch2, 1},
    {244, 104, kParamSensorType, 1},
    {244, 118, kParamSwitch1, 1},
    {244, 119, kParamSwitch3, 1},
    {244, 120, kParamSwitch4, 1},
    {244, 116, kParamSwitch5, 0},
    {244, 117, kParamSwitch5, 1},
    {245, 103, kParamSensorType, 0},
    {245, 104, kParamSensorType, 1},
    {245, 106, kParamSensorType, 2},
    {245, 105, kParamSensorType, 3},
    {245, 112, kParamPrintMode, 0},
    {245, 111, kParamPrintMode, 1},
    {245, 110, kParamPrintMode, 2},
    {245, 101, kParamPrintMode, 3},
    {245, 109, kParamPrintMode, 4},
    {245, 108, kParamPrintMode, 5},
    {245, 107, kParamPrintMode, 6},
    {245, 102, kParamPrintMode, 7},
    {245, 133, kParamSwitch5, 1},
    {246, 303, kParamSwitch1, 0},
    {246, 302, kParamSwitch1, 5},
    {246, 301, kParamSwitch1, 6},
    {246, 101, kParamPrintMode, 0},
    {246, 102, kParamPrintMode, 1},
    {246, 120, kParamMediaType, 0},
    {246, 121, kParamMediaType, 1},
    {246, 122, kParamMediaType, 4},
    {246, 125, kParamContinuousForm, 1},
    {246, 124, kParamContinuousForm, 0},
    {248, 104, kParamPrintMode, 0},
    {248, 103, kParamPrintMode, 1},
    {248, 108, kParamSensorType, 1},
    {248, 107, kParamSensorType, 2},
    {248, 106, kParamSensorType, 0},
    {248, 109, kParamImmediatePrint, 0},
    {248, 110, kParamImmediatePrint, 1},
    {248, 118, kParamSwitch1, 1},
    {249, 169, kParamSwitch8, 0},
    {249, 170, kParamSwitch8, 1},
    {500, 102, kParamPrintMode, 1},
    {500, 105, kParamSwitch1, 0},
    {500, 106, kParamSwitch1, 1},
    {500, 104, kParamSwitch1, 2},
    {500, 112, kParamSwitch2, 0},
    {500, 109, kParamSwitch2, 1},
    {500, 111, kParamSwitch2, 2},
    {501, 101, kParamMediaType, 0},
    {501, 102, kParamMediaType, 1},
    {501, 103, kParamMediaType, 2},
    {501, 104, kParamSensorType, 0},
    {501, 105, kParamSensorType, 1},
    {501, 106, kParamSensorType, 2},
    {501, 107, kParamSensorType, 3},
    {501, 128, kParamPrintMode, 0},
    {501, 109, kParamPrintMode, 1},
    {501, 110, kParamPrintMode, 2},
    {501, 111, kParamPrintMode, 3},
    {501, 112, kParamPrintMode, 4},
    {501, 113, kParamPrintMode, 5},
    {501, 115, kParamSwitch2, 1},
    {501, 117, kParamSwitch3, 1},
    {501, 302, kParamCutter, 1},
    {502, 447, kParamPrintMode, 0},
    {502, 446, kParamPrintMode, 1},
    {503, 101, kParamSwitch1, 1},
    {504, 103, kParamMediaType, 1},
    {504, 102, kParamRibbonSaver, 1},
    {504, 122, kParamNativeGr, 1},
    {504, 104, kParamSensorType, 0},
    {504, 106, kParamSensorType, 1},
    {504, 108, kParamSensorType, 2},
    {504, 112, kParamSensorType, 3},
    {504, 110, kParamPrintMode, 0},
    {504, 111, kParamPrintMode, 1},
    {504, 307, kParamDrawMode, 3},
    {504, 107, kParamSwitch1, 1},
    {505, 167, kParamSlashedZero, 1},
    {505, 179, kParamSwitch6, 1},
    {505, 199, kParamSwitch9, 1},
    {505, 107, kParamImmediatePrint, 1},
    {505, 177, kParamSwitch5, 1},
    {505, 146, kParamSwitch1, 1},
    {505, 147, kParamSwitch1, 0},
    {506, 101, kParamMediaType, 0},
    {506, 102, kParamMediaType, 1},
    {506, 104, kParamGroupCount, 0},
    {506, 105, kParamGroupCount, 1},
    {506, 106, kParamGroupCount, 2},
    {506, 116, kParamImmediatePrint, 0},
    {506, 115, kParamImmediatePrint, 1},
    {506, 303, kParamSwitch5, 0},
    {506, 302, kParamSwitch5, 1},
    {506, 303, kParamSwitch5, 0},
    {507, 103, kParamMediaType, 1},
    {507, 104, kParamMediaType, 0},
    {507, 106, kParamContinuousForm, 1},
    {508, 111, kParamMediaType, 2},
    {508, 109, kParamSensorType, 1},
    {508, 108, kParamSensorType, 0},
    {508, 127, kParamSensorType, 2},
    {508, 214, kParamSensorType, 3},
    {508, 126, kParamSwitch5, 1},
    {508, 149, kParamSwitch10, 1},
    {508, 316, kParamSwitch6, 1},
    {509, 101, kParamPrintMode, 1},
    {510, 108, kParamSwitch2, 1},
    {510, 112, kParamSwitch3, 1},
    {251, 119, kParamPauseLabel, 0},
    {251, 120, kParamPauseLabel, 2},
    {251, 121, kParamPauseLabel, 1},
    {251, 122, kParamPauseLabel, 3},
    {251, 115, kParamSwitch1, 0},
    {251, 116, kParamSwitch1, 1},
    {251, 117, kParamSwitch1, 2},
    {251, 118, kParamSwitch1, 3},
    {251, 307, kParamDrawMode, 3},
    {251, 151, kParamNativeGr, 1},
    {251, 173, kParamSwitch7, 1},
    {251, 109, kParamSwitch3, 1},
    {251, 316, kParamSwitch6, 1},
    {252, 133, kParamImmediatePrint, 1},
    {252, 101, kParamDualBuffer, 1},
    {252, 102, kParamRibbonSaver, 1},
    {252, 103, kParamSlashedZero, 1},
    {252, 104, kParamDrawMode, 1},
    {252, 118, kParamPauseLabel, 1},
    {252, 128, kParamMediaType, 1},
    {252, 134, kParamEnableExpandedHeight, 1},
    {252, 105, kParamNativeGr, 1},
    {252, 106, kParamNativeGr, 0},
    {252, 138, kParamSwitch2, 0},
    {252, 139, kParamSwitch2, 1},
    {252, 156, kParamSwitch4, 0},
    {252, 131, kParamSwitch4, 1},
    {252, 132, kParamSwitch4, 2},
    {252, 316, kParamSwitch6, 1},
    {253, 123, kParamImmediatePrint, 0},
    {253, 122, kParamImmediatePrint, 1},
    {253, 120, kParamDualBuffer, 1},
    {253, 135, kParamSwitch3, 1},
    {253, 143, kParamSwitch11, 1},
    {253, 307, kParamDrawMode, 3},
    {253, 173, kParamSwitch7, 1},
    {254, 128, kParamSwitch2, 1},
    {254, 130, kParamSwitch3, 0},
    {254, 129, kParamSwitch3, 1},
    {254, 124, kParamSwitch3, 2},
    {256, 154, kParamSensorType, 0},
    {256, 155, kParamSensorType, 1},
    {256, 156, kParamSensorType, 2},
    {259, 107, kParamDrawMode, 3},
    {259, 108, kParamImmediatePrint, 0},
    {259, 109, kParamImmediatePrint, 1},
    {259, 123, kParamImmediatePrint, 2},
    {259, 110, kParamPauseLabel, 1},
    {259, 111, kParamSlashedZero, 1},
    {259, 115, kParamDualBuffer, 1},
    {259, 131, kParamSwitch8, 1},
    {259, 135, kParamSwitch5, 1},
    {259, 136, kParamMediaType, 1},
    {259, 133, kParamGroupCount, 1},
    {259, 134, kParamGroupCount, 0},
    {259, 544, kParamSwitch11, 1},
    {259, 545, kParamSwitch11, 0},
    {259, 547, kParamSwitch12, 1},
    {260, 128, kParamGroupCount, 1},
    {260, 129, kParamSwitch5, 1},
    {260, 134, kParamNativeGr, 1},
    {260, 104, kParamDualBuffer, 1},
    {260, 105, kParamRibbonSaver, 1},
    {260, 138, kParamSwitch7, 1},
    {261, 126, kParamNativeGr, 1},
    {261, 135, kParamSwitch2, 1},
    {261, 136, kParamSwitch4, 1},
    {261, 140, kParamSwitch5, 1},
    {263, 110, kParamSwitch2, 0},
    {263, 117, kParamSwitch2, 1},
    {263, 121, kParamSwitch2, 2},
    {263, 125, kParamNativeGr, 1},
    {263, 126, kParamNativeGr, 0},
    {263, 116, kParamSwitch1, 0},
    {263, 118, kParamSwitch1, 1},
    {263, 122, kParamSwitch1, 2},
    {263, 136, kParamSwitch7, 1},
    {263, 137, kParamSwitch8, 1},
    {263, 138, kParamSwitch9, 1},
    {263, 139, kParamSwitch10, 1},
    {263, 150, kParamDualBuffer, 0},
    {263, 148, kParamDualBuffer, 1},
    {263, 149, kParamDualBuffer, 2},
    {266, 126, kParamNativeGr, 1},
    {266, 135, kParamSwitch2, 1},
    {266, 136, kParamSwitch4, 1},
    {266, 171, kParamSwitch5, 1},
    {267, 107, kParamImmediatePrint, 1},
    {267, 177, kParamSwitch5, 1},
    {267, 179, kParamSwitch6, 1},
    {267, 167, kParamSlashedZero, 1},
    {267, 137, kParamContinuousForm, 1},
    {267, 138, kParamContinuousForm, 0},
    {267, 148, kParamMediaType, 0},
    {267, 144, kParamMediaType, 1},
    {267, 145, kParamMediaType, 2},
    {267, 146, kParamMediaType, 3},
    {267, 147, kParamMediaType, 4},
    {267, 508, kParamMediaType, 5},
    {268, 104, kParamSlashedZero, 1},
    {270, 136, kParamSwitch2, 1},
    {270, 137, kParamSwitch3, 1},
    {270, 138, kParamSwitch4, 1},
    {273, 198, kParamSwitch8, 1},
    {273, 107, kParamImmediatePrint, 1},
    {273, 177, kParamSwitch5, 1},
    {273, 141, kParamSensorType, 0},
    {273, 140, kParamSensorType, 1},
    {273, 139, kParamSensorType, 2},
    {273, 142, kParamSensorType, 3},
    {273, 108, kParamSwitch7, 1},
    {273, 146, kParamSwitch1, 1},
    {273, 147, kParamSwitch1, 0},
    {281, 173, kParamSwitch7, 1},
    {282, 105, kParamPauseLabel, 1},
    {285, 123, kParamImmediatePrint, 0},
    {285, 122, kParamImmediatePrint, 1},
    {285, 120, kParamDualBuffer, 1},
    {285, 137, kParamEnableExpandedHeight, 1},
    {285, 135, kParamSwitch3, 1},
    {289, 123, kParamImmediatePrint, 0},
    {289, 122, kParamImmediatePrint, 1},
    {289, 120, kParamDualBuffer, 1},
    {289, 137, kParamEnableExpandedHeight, 1},
    {289, 307, kParamDrawMode, 3},
    {291, 124, kParamPaperOut, 1},
    {291, 126, kParamDualBuffer, 0},
    {291, 125, kParamDualBuffer, 1},
    {291, 127, kParamDualBuffer, 2},
    {293, 129, kParamEnableExpandedHeight, 1},
    {295, 135, kParamImmediatePrint, 0},
    {295, 136, kParamImmediatePrint, 1},
    {295, 130, kParamGroupCount, 1},
    {295, 126, kParamPauseLabel, 0},
    {295, 127, kParamPauseLabel, 1},
    {295, 128, kParamPauseLabel, 2},
    {295, 129, kParamPauseLabel, 3},
    {558, 119, kParamPauseLabel, 0},
    {558, 120, kParamPauseLabel, 2},
    {558, 121, kParamPauseLabel, 1},
    {558, 122, kParamPauseLabel, 3},
    {558, 115, kParamSwitch1, 0},
    {558, 116, kParamSwitch1, 1},
    {558, 117, kParamSwitch1, 2},
    {558, 118, kParamSwitch1, 3},
    {558, 307, kParamDrawMode, 3},
    {558, 151, kParamNativeGr, 1},
    {558, 173, kParamSwitch7, 1},
    {558, 109, kParamSwitch3, 1},
    {558, 316, kParamSwitch6, 1},
    {301, 141, kParamRibbonSaver, 0},
    {301, 133, kParamRibbonSaver, 1},
    {301, 138, kParamRibbonSaver, 2},
    {301, 137, kParamContinuousForm, 0},
    {301, 136, kParamContinuousForm, 1},
    {301, 128, kParamContinuousForm, 2},
    {301, 135, kParamContinuousForm, 3},
    {301, 129, kParamContinuousForm, 4},
    {301, 134, kParamSlashedZero, 0},
    {301, 130, kParamSlashedZero, 1},
    {301, 131, kParamImmediatePrint, 0},
    {301, 132, kParamImmediatePrint, 1},
    {301, 139, kParamDualBuffer, 1},
    {301, 140, kParamGroupCount, 1},
    {320, 136, kParamSwitch2, 1},
    {320, 137, kParamSwitch3, 1},
    {344, 102, kParamSwitch6, 0},
    {344, 103, kParamSwitch6, 1},
    {344, 104, kParamSwitch6, 2},
    {344, 106, kParamSwitch7, 0},
    {344, 107, kParamSwitch7, 1},
    {344, 108, kParamSwitch7, 2},
    {344, 109, kParamSwitch7, 3},
    {344, 110, kParamSwitch7, 4},
    {344, 111, kParamSwitch7, 5},
    {344, 112, kParamSwitch7, 6},
    {344, 114, kParamSwitch8, 0},
    {344, 115, kParamSwitch8, 1},
    {344, 116, kParamSwitch8, 2},
    {344, 117, kParamSwitch8, 3},
    {344, 118, kParamSwitch8, 4},
    {344, 119, kParamSwitch8, 5},
    {344, 120, kParamSwitch8, 6},
    {608, 210, kParamSwitch12, 2},
    {608, 209, kParamSwitch12, 1},
    {608, 208, kParamSwitch12, 0},
    {608, 207, kParamSwitch13, 0},
    {608, 205, kParamSwitch13, 2},
    {608, 206, kParamSwitch13, 1},
    {608, 204, kParamSwitch14, 2},
    {608, 202, kParamSwitch14, 1},
    {608, 203, kParamSwitch14, 0},
};
template <typename Row, std::size_t N>
int FindRow(const Row (&rows)[N], int start, int page) {
  for (int i = (start < 0 ? 0 : start) + 1; i < static_cast<int>(N); ++i)
    if (rows[i].page == page) return i;
  return 0;
}

HWND Control(HWND dialog, int id) {
  return GetDlgItem(dialog, static_cast<int>(static_cast<std::uint16_t>(id)));
}

std::int32_t SignedNumber(HWND dialog, int control) {
  return static_cast<std::int32_t>(GetDlgItemInt(dialog, control, nullptr, TRUE));
}

// A limit of a length field in 0.1 mm; kinds 2 and 3 hold dots of the device mode's resolution.
std::int32_t LimitInTenthMm(std::int32_t limit, int kind, const void* devmode) {
  if (kind != 2 && kind != 3) return limit;
  const std::int32_t dpi = GetDevModeSetting(devmode, kind == 2 ? kParamHDPI : kParamVDPI);
  if (dpi <= 0) return limit;
  return static_cast<std::int32_t>(std::lround(static_cast<double>(limit) * 254.0 / dpi));
}

// Limits that one dialog gives some of its measurement fields (SetDialogMeasureLimits).
struct DialogMeasureLimit {
  HWND dialog;
  std::int32_t control, minimum, maximum;
};
std::vector<DialogMeasureLimit>& DialogMeasureLimits() {
  static std::vector<DialogMeasureLimit> limits;
  return limits;
}
// The row's limits, or those the dialog gave the field in their place.
void FieldLimits(HWND dialog, const MeasureFieldRow& row, std::int32_t* minimum,
                 std::int32_t* maximum) {
  *minimum = row.minimum;
  *maximum = row.maximum;
  for (const DialogMeasureLimit& limit : DialogMeasureLimits()) {
    if (limit.dialog != dialog || limit.control != row.control) continue;
    *minimum = limit.minimum;
    *maximum = limit.maximum;
  }
}

constexpr int kPageWithWideYOffset = 205;
constexpr int kWideYOffsetControl = 174;
constexpr std::int32_t kWideYOffsetLimit = 3003;
constexpr int kMediaPage = 226;
constexpr int kPrintModePage = 203;
constexpr int kPrintModePage2 = 239;
constexpr int kConstPar1Family = 210;
constexpr int kConstPar1Control = 137;
constexpr std::int32_t kAltMediaConstPar5 = 1;
constexpr int kScrollToPosition = 4;  // SB_THUMBPOSITION

// The controls of a switched list.
struct SwitchedList {
  int first_button, second_button, combo;
  int details[4];  // 0 ends
};
constexpr SwitchedList kSwitchedList211{113, 114, 111, {115, 116, 138, 137}};
constexpr SwitchedList kSwitchedList210{106, 103, 124, {107, 130, 0, 0}};
constexpr int kFirstListNumber = 4;  // String4 with the first button, else String6
constexpr int kSecondListNumber = 6;
constexpr int kFirstDetailsList = 5;  // String5 with the first button, else String7
constexpr int kSecondDetailsList = 7;
constexpr int kFixedPairList = 9;     // String9: pairs of lengths
constexpr int kPreferredItem211 = 5;  // 211 with Switch7 0 and the second list
constexpr int kMediaPairCombo = 120;
constexpr int kMediaPairFirst = 105;
constexpr int kMediaPairSecond = 107;
constexpr int kMediaPairManual = 130;
constexpr int kMediaPairRadios[] = {134, 127, 128, 133, 132};
constexpr int kMediaPairToggle = 123;

const SwitchedList& SwitchedListOf(const PrinterDefinition* definition) {
  return IsTemplate210(definition) ? kSwitchedList210 : kSwitchedList211;
}

std::int32_t AdvancedDlgOf(const PrinterDefinition* definition) {
  return definition ? GetPrinterConstant(definition, kParamAdvancedDlg) : 0;
}

// A printer that prints only directly: the first button cleared, the second checked, both fixed.
void ApplyDirectPrintOnly(HWND dialog, const PrinterDefinition* definition, int first, int second) {
  if (!definition || GetPrinterConstant(definition, kParamDirectPrintOnly) == 0) return;
  SetCheckBox(dialog, first, BST_UNCHECKED);
  SetCheckBox(dialog, second, BST_CHECKED);
  EnableControl(dialog, first, false);
  EnableControl(dialog, second, false);
}

LRESULT ComboSelection(HWND dialog, int combo) {
  return SendDlgItemMessageW(dialog, combo, CB_GETCURSEL, 0, 0);
}

// Shows fields 2a + 1 and 2a + 2 of String9 (lengths in 0.1 mm) in the pair's two fields.
void ShowLengthPair(HWND dialog, const void* devmode, const PrinterDefinition* definition, int a) {
  char field[64];
  const int fields[] = {kMediaPairFirst, kMediaPairSecond};
  for (int k = 0; k < 2; ++k) {
    GetStringListField(definition, kFixedPairList, 2 * a + 1 + k, field, sizeof field);
    ShowMeasurement(dialog, devmode, fields[k], ParseDecimal(field));
  }
}

}  // namespace

bool IsTemplate211Or216(const PrinterDefinition* definition) {
  const std::int32_t id = AdvancedDlgOf(definition);
  return id == 211 || id == 216;
}
bool IsTemplate210(const PrinterDefinition* definition) {
  return AdvancedDlgOf(definition) == 210;
}
bool IsTemplate226(const PrinterDefinition* definition) {
  return AdvancedDlgOf(definition) == kMediaPage;
}

void FillSwitchedList(HWND dialog, const void* devmode, const PrinterDefinition* definition,
                      bool select) {
  const SwitchedList& list = SwitchedListOf(definition);
  ApplyDirectPrintOnly(dialog, definition, list.first_button, list.second_button);
  const bool first = GetCheckBox(dialog, list.first_button) == BST_CHECKED;
  SendDlgItemMessageW(dialog, list.combo, CB_RESETCONTENT, 0, 0);
  char field[256];
  for (int n = 1; definition; ++n) {
    GetStringListField(definition, first ? kFirstListNumber : kSecondListNumber, n, field,
                       sizeof field);
    if (field[0] == '\0') break;
    AddComboText(dialog, list.combo, field);
  }
  if (!select) return;
  WPARAM item = 0;
  if (!first && AdvancedDlgOf(definition) == 211 && GetDevModeSetting(devmode, kParamSwitch7) == 0)
    item = kPreferredItem211;
  SendDlgItemMessageW(dialog, list.combo, CB_SETCURSEL, item, 0);
  ShowSwitchedListDetails(dialog, definition);
}

void SelectSwitchedListItem(HWND dialog, const void* devmode, const PrinterDefinition* definition) {
  SendDlgItemMessageW(dialog, SwitchedListOf(definition).combo, CB_SETCURSEL,
                      static_cast<WPARAM>(GetDevModeSetting(devmode, kParamMediaType)), 0);
}

void ShowSwitchedListDetails(HWND dialog, const PrinterDefinition* definition) {
  const SwitchedList& list = SwitchedListOf(definition);
  const LRESULT selection = ComboSelection(dialog, list.combo);
  const bool shown = selection >= 1;
  for (int control : list.details) {
    if (control == 0) break;
    EnableControl(dialog, control, selection == 1);
    if (HWND window = Control(dialog, control)) ShowWindow(window, shown ? SW_SHOW : SW_HIDE);
  }
  if (selection < 2) return;
  const int details = GetCheckBox(dialog, list.first_button) == BST_CHECKED ? kFirstDetailsList
                                                                            : kSecondDetailsList;
  const int s = static_cast<int>(selection);
  char field[256];
  if (IsTemplate210(definition)) {
    GetStringListField(definition, details, s + 1, field, sizeof field);
    SetDlgItemTextA(dialog, list.details[0], field);
    return;
  }
  for (int k = 0; k < 2; ++k) {
    GetStringListField(definition, details, 2 * s + 1 + k, field, sizeof field);
    SetDlgItemTextA(dialog, list.details[k], field);
  }
}

void UpdateMediaChoice(HWND dialog, const void* devmode, const PrinterDefinition* definition,
                       bool select) {
  ApplyDirectPrintOnly(dialog, definition, kSwitchedList211.first_button,
                       kSwitchedList211.second_button);
  if (select) ApplyMediaPair(dialog, devmode, definition);
}

void ApplyMediaPair(HWND dialog, const void* devmode, const PrinterDefinition* definition) {
  const LRESULT selection = ComboSelection(dialog, kMediaPairCombo);
  ShowLengthPair(dialog, devmode, definition, selection < 0 ? 0 : static_cast<int>(selection));
}

void ApplyMediaRadioPair(HWND dialog, const void* devmode, const PrinterDefinition* definition) {
  int a = 0;
  for (int k = 0; k < static_cast<int>(std::size(kMediaPairRadios)); ++k)
    if (GetCheckBox(dialog, kMediaPairRadios[k]) == BST_CHECKED) {
      a = k;
      break;
    }
  ShowLengthPair(dialog, devmode, definition, a);
}

void OnPageCommand(UiData* ui, HWND dialog, int page, int control, WPARAM wparam) {
  void* devmode = ui->working_devmode;
  const PrinterDefinition* definition = ui->definition;
  const int code = static_cast<int>((wparam >> 16) & 0xFFFF);
  if (page == kMediaPage) {
    if ((control == 113 || control == 114) && code == BN_CLICKED)
      UpdateMediaChoice(dialog, devmode, definition, true);
    else if ((control == kMediaPairCombo && code == CBN_SELCHANGE) ||
             (control == kMediaPairManual && GetCheckBox(dialog, control) != BST_CHECKED))
      ApplyMediaPair(dialog, devmode, definition);
  } else if (page == 211 || page == 216) {
    if ((control == 113 || control == 114) && code == BN_CLICKED)
      FillSwitchedList(dialog, devmode, definition, true);
    else if (control == kSwitchedList211.combo && code == CBN_SELCHANGE)
      ShowSwitchedListDetails(dialog, definition);
    else if (((control == 127 || control == 128 || control == 132 || control == 133 ||
               control == 134) &&
              code == BN_CLICKED) ||
             (control == kMediaPairToggle && GetCheckBox(dialog, control) == BST_CHECKED))
      ApplyMediaRadioPair(dialog, devmode, definition);
  } else if (page == 210) {
    if ((control == 106 || control == 103) && code == BN_CLICKED)
      FillSwitchedList(dialog, devmode, definition, true);
    else if (control == kSwitchedList210.combo && code == CBN_SELCHANGE)
      ShowSwitchedListDetails(dialog, definition);
  }
  // The media choice picked: the print modes of that media.
  const bool media_combos =
      page == 217 || (page == 223 && definition &&
                      GetPrinterConstant(definition, kParamConstPar5) == kAltMediaConstPar5);
  if (media_combos && control == kMediaChoiceCombo && code == CBN_SELCHANGE)
    FillPrintModeCombo(dialog, ui);
  ReadRadioSettings(dialog, page, devmode, definition, control);
  if (code == EN_KILLFOCUS) ClampPageValues(dialog, page, devmode, definition, control);
  NotifyPageChanged(dialog);
}

int CountValueRules() {
  return static_cast<int>(std::size(kValueRuleRows));
}
int CountMeasureFields() {
  return static_cast<int>(std::size(kMeasureFieldRows));
}
int CountIntFields() {
  return static_cast<int>(std::size(kIntFieldRows));
}
int CountButtonValues() {
  return static_cast<int>(std::size(kButtonValueRows));
}
int CountComboFields() {
  return static_cast<int>(std::size(kComboFieldRows));
}
int CountScrollBars() {
  return static_cast<int>(std::size(kScrollBarRows));
}
int CountControlRules() {
  return static_cast<int>(std::size(kControlRuleRows));
}

int FindValueRule(int start, int page) {
  return FindRow(kValueRuleRows, start, page);
}
int FindMeasureField(int start, int page) {
  return FindRow(kMeasureFieldRows, start, page);
}
int FindIntField(int start, int page) {
  return FindRow(kIntFieldRows, start, page);
}
int FindButtonValue(int start, int page) {
  return FindRow(kButtonValueRows, start, page);
}
int FindComboField(int start, int page) {
  return FindRow(kComboFieldRows, start, page);
}
int FindScrollBar(int start, int page) {
  return FindRow(kScrollBarRows, start, page);
}
int FindControlRule(int start, int page) {
  return FindRow(kControlRuleRows, start, page);
}

const ValueRuleRow& ValueRuleAt(int index) {
  return kValueRuleRows[index];
}
MeasureFieldRow& MeasureFieldAt(int index) {
  return kMeasureFieldRows[index];
}
const IntFieldRow& IntFieldAt(int index) {
  return kIntFieldRows[index];
}
const ButtonValueRow& ButtonValueAt(int index) {
  return kButtonValueRows[index];
}
const ComboFieldRow& ComboFieldAt(int index) {
  return kComboFieldRows[index];
}
const ScrollBarRow& ScrollBarAt(int index) {
  return kScrollBarRows[index];
}
const ControlRuleRow& ControlRuleAt(int index) {
  return kControlRuleRows[index];
}

void SetDialogMeasureLimits(HWND dialog, int control, std::int32_t minimum, std::int32_t maximum) {
  for (DialogMeasureLimit& limit : DialogMeasureLimits()) {
    if (limit.dialog != dialog || limit.control != control) continue;
    limit.minimum = minimum;
    limit.maximum = maximum;
    return;
  }
  DialogMeasureLimits().push_back({dialog, control, minimum, maximum});
}

void ClearDialogMeasureLimits(HWND dialog) {
  std::erase_if(DialogMeasureLimits(),
                [dialog](const DialogMeasureLimit& limit) { return limit.dialog == dialog; });
}

bool PagesTakeSetting(const PrinterDefinition* definition, int id, std::int64_t value,
                      std::string* range) {
  if (!definition || !IsJobSetting(id)) return true;
  const std::int32_t family = GetPrinterConstant(definition, kParamAdvancedDlg);
  bool bound = false;
  std::vector<std::int64_t> values;                      // buttons' and combos' values
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;  // fields' and bars' limits
  for (int offset : {0, 50, 100, 150}) {
    const int page = family + offset;
    for (int i = FindButtonValue(0, page); i != 0; i = FindButtonValue(i, page)) {
      if (kButtonValueRows[i].parameter != id) continue;
      bound = true;
      values.push_back(0);
      values.push_back(kButtonValueRows[i].value);
    }
    for (int i = FindComboField(0, page); i != 0; i = FindComboField(i, page)) {
      if (kComboFieldRows[i].parameter != id) continue;
      bound = true;
      char field[256];
      for (int n = 1;; ++n) {
        GetStringListField(definition, kComboFieldRows[i].list, n, field, sizeof field);
        if (field[0] == '\0') break;
        values.push_back(n - 1);
      }
    }
    for (int i = FindScrollBar(0, page); i != 0; i = FindScrollBar(i, page)) {
      if (kScrollBarRows[i].setting != id) continue;
      bound = true;
      spans.emplace_back(kScrollBarRows[i].minimum, kScrollBarRows[i].maximum);
    }
    for (int i = FindIntField(0, page); i != 0; i = FindIntField(i, page)) {
      const IntFieldRow& row = kIntFieldRows[i];
      if (row.setting != id) continue;
      if ((row.clamp & 0xFF) == 0) return true;  // the field stores what is typed
      bound = true;
      std::int64_t maximum = row.maximum;
      if (family == kConstPar1Family && row.control == kConstPar1Control)
        maximum = GetPrinterConstant(definition, kParamConstPar1);
      spans.emplace_back(row.minimum, maximum);
    }
  }
  if (!bound) return true;
  for (std::int64_t v : values)
    if (v == value) return true;
  for (const auto& [low, high] : spans)
    if (value >= low && value <= high) return true;
  if (range) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    std::string text;
    for (std::int64_t v : values) text += (text.empty() ? "" : ",") + std::to_string(v);
    for (const auto& [low, high] : spans)
      text += (text.empty() ? "" : ",") + std::to_string(low) + ".." + std::to_string(high);
    *range = text;
  }
  return false;
}

std::int32_t GetBoundParameter(const void* devmode, const PrinterDefinition* definition,
                               int parameter) {
  if (IsJobSetting(parameter)) return GetDevModeSetting(devmode, parameter);
  return definition ? GetPrinterConstant(definition, parameter) : 0;
}

void FillPageControls(HWND dialog, int page, void* devmode, const PrinterDefinition* definition) {
  char unit[32] = {};
  LoadUnitName(devmode, unit, static_cast<int>(sizeof unit));
  for (int i = FindScrollBar(0, page); i != 0; i = FindScrollBar(i, page)) {
    const ScrollBarRow& row = kScrollBarRows[i];
    HWND bar = Control(dialog, row.control);
    if (!bar) continue;
    SetScrollRange(bar, SB_CTL, row.minimum, row.maximum, FALSE);
    // Position and its text, as the user's own move would set them.
    HandleScrollBar(dialog, bar, kScrollToPosition, GetDevModeSetting(devmode, row.setting));
  }
  for (int i = FindMeasureField(0, page); i != 0; i = FindMeasureField(i, page)) {
    const MeasureFieldRow& row = kMeasureFieldRows[i];
    ShowSettingMeasurement(dialog, devmode, row.control, row.setting);
    SetDlgItemTextA(dialog, row.unit_label, unit);
  }
  for (int i = FindIntField(0, page); i != 0; i = FindIntField(i, page))
    ShowSettingNumber(dialog, devmode, kIntFieldRows[i].control, kIntFieldRows[i].setting);
  for (int i = FindButtonValue(0, page); i != 0; i = FindButtonValue(i, page)) {
    const ButtonValueRow& row = kButtonValueRows[i];
    const bool on = GetBoundParameter(devmode, definition, row.parameter) == row.value;
    SetCheckBox(dialog, row.button, on ? BST_CHECKED : BST_UNCHECKED);
  }
  for (int i = FindComboField(0, page); i != 0; i = FindComboField(i, page)) {
    const ComboFieldRow& row = kComboFieldRows[i];
    if (!Control(dialog, row.combo)) continue;
    SendDlgItemMessageW(dialog, row.combo, CB_RESETCONTENT, 0, 0);
    char field[256];
    for (int n = 1; definition; ++n) {
      GetStringListField(definition, row.list, n, field, sizeof field);
      if (field[0] == '\0') break;
      AddComboText(dialog, row.combo, field);
    }
    const LRESULT count = SendDlgItemMessageW(dialog, row.combo, CB_GETCOUNT, 0, 0);
    const std::int32_t value = GetBoundParameter(devmode, definition, row.parameter);
    const WPARAM selection =
        value >= 0 && value < count ? static_cast<WPARAM>(value) : static_cast<WPARAM>(-1);
    SendDlgItemMessageW(dialog, row.combo, CB_SETCURSEL, selection, 0);
  }
  if (page == kPrintModePage || page == kPrintModePage2)
    SetDevModeSetting(devmode, kParamPrintMode, GetDevModeSetting(devmode, kParamCutter));
  if (page == 210 || page == 211 || page == 216) {
    FillSwitchedList(dialog, devmode, definition, false);
    SelectSwitchedListItem(dialog, devmode, definition);
    ShowSwitchedListDetails(dialog, definition);
  }
  ApplyControlRules(dialog, page, devmode, definition);
}

void ClampPageValues(HWND dialog, int page, void* devmode, const PrinterDefinition* definition,
                     int control) {
  for (int i = FindMeasureField(0, page); i != 0; i = FindMeasureField(i, page)) {
    const MeasureFieldRow& row = kMeasureFieldRows[i];
    const int kind = row.clamp_kind & 0xFF;
    if ((control != -1 && row.control != control) || kind == 0) continue;
    if (!Control(dialog, row.control)) continue;
    StoreSettingMeasurement(dialog, devmode, row.control, row.setting);
    std::int32_t row_minimum = 0, row_maximum = 0;
    FieldLimits(dialog, row, &row_minimum, &row_maximum);
    std::int32_t minimum = LimitInTenthMm(row_minimum, kind, devmode);
    std::int32_t maximum = LimitInTenthMm(row_maximum, kind, devmode);
    if (page == kPageWithWideYOffset && row.control == kWideYOffsetControl &&
        GetDevModeSetting(devmode, kParamHDPI) < 300) {
      minimum = -kWideYOffsetLimit;
      maximum = kWideYOffsetLimit;
    }
    if (page == kMediaPage && GetDevModeSetting(devmode, kParamMediaType) > 0 &&
        (GetDevModeSetting(devmode, kParamMediaType) == 1 ||
         GetDevModeSetting(devmode, kParamSwitch3) == 1))
      minimum = -maximum;
    const std::int32_t value = GetDevModeSetting(devmode, row.setting);
    std::int32_t clamped = value < minimum ? minimum : value;
    if (clamped > maximum) clamped = maximum;
    if (clamped != value) {
      SetDevModeSetting(devmode, row.setting, clamped);
      ShowSettingMeasurement(dialog, devmode, row.control, row.setting);
    }
  }
  for (int i = FindIntField(0, page); i != 0; i = FindIntField(i, page)) {
    const IntFieldRow& row = kIntFieldRows[i];
    if ((control != -1 && row.control != control) || (row.clamp & 0xFF) == 0) continue;
    if (!Control(dialog, row.control)) continue;
    std::int32_t maximum = row.maximum;
    if (definition && GetPrinterConstant(definition, kParamAdvancedDlg) == kConstPar1Family &&
        row.control == kConstPar1Control)
      maximum = GetPrinterConstant(definition, kParamConstPar1);
    const std::int32_t value = SignedNumber(dialog, row.control);
    if (value > row.minimum && value <= maximum) continue;
    SetDevModeSetting(devmode, row.setting, value <= row.minimum ? row.minimum : maximum);
    ShowSettingNumber(dialog, devmode, row.control, row.setting);
  }
}

void ReadPageControls(HWND dialog, int page, void* devmode, const PrinterDefinition* definition) {
  ClampPageValues(dialog, page, devmode, definition, -1);
  for (int i = FindButtonValue(0, page); i != 0; i = FindButtonValue(i, page)) {
    const ButtonValueRow& row = kButtonValueRows[i];
    if (IsJobSetting(row.parameter) && Control(dialog, row.button))
      SetDevModeSetting(devmode, row.parameter, 0);
  }
  for (int i = FindButtonValue(0, page); i != 0; i = FindButtonValue(i, page)) {
    const ButtonValueRow& row = kButtonValueRows[i];
    if (IsJobSetting(row.parameter) && GetCheckBox(dialog, row.button) == BST_CHECKED)
      SetDevModeSetting(devmode, row.parameter, row.value);
  }
  for (int i = FindMeasureField(0, page); i != 0; i = FindMeasureField(i, page))
    if (Control(dialog, kMeasureFieldRows[i].control))
      StoreSettingMeasurement(dialog, devmode, kMeasureFieldRows[i].control,
                              kMeasureFieldRows[i].setting);
  for (int i = FindIntField(0, page); i != 0; i = FindIntField(i, page))
    if (Control(dialog, kIntFieldRows[i].control))
      SetDevModeSetting(devmode, kIntFieldRows[i].setting,
                        SignedNumber(dialog, kIntFieldRows[i].control));
  for (int i = FindComboField(0, page); i != 0; i = FindComboField(i, page)) {
    const ComboFieldRow& row = kComboFieldRows[i];
    if (!IsJobSetting(row.parameter) || !Control(dialog, row.combo)) continue;
    // A combo without a selection keeps the setting's value.
    const LRESULT selection = SendDlgItemMessageW(dialog, row.combo, CB_GETCURSEL, 0, 0);
    if (selection != CB_ERR)
      SetDevModeSetting(devmode, row.parameter, static_cast<std::int32_t>(selection));
  }
}

void ReadRadioSettings(HWND dialog, int page, void* devmode, const PrinterDefinition* definition,
                       int control) {
  for (int i = FindButtonValue(0, page); i != 0; i = FindButtonValue(i, page)) {
    const ButtonValueRow& row = kButtonValueRows[i];
    if (row.button != control || !IsJobSetting(row.parameter) || !Control(dialog, control))
      continue;
    SetDevModeSetting(devmode, row.parameter,
                      GetCheckBox(dialog, row.button) == BST_CHECKED ? row.value : 0);
  }
  ApplyControlRules(dialog, page, devmode, definition);
}

void ApplyControlRules(HWND dialog, int page, const void* devmode,
                       const PrinterDefinition* definition) {
  for (int i = FindControlRule(0, page); i != 0; i = FindControlRule(i, page))
    EnableControl(dialog, kControlRuleRows[i].target, true);
  for (int i = FindControlRule(0, page); i != 0; i = FindControlRule(i, page)) {
    const ControlRuleRow& row = kControlRuleRows[i];
    if (!Control(dialog, row.trigger)) continue;
    bool disable = false;
    if (row.kind == 0) {
      disable = static_cast<std::int32_t>(GetCheckBox(dialog, row.trigger)) == row.value;
    } else {
      const auto selection =
          static_cast<std::int32_t>(SendDlgItemMessageW(dialog, row.trigger, CB_GETCURSEL, 0, 0));
      disable = row.kind == 1 ? selection != row.value : selection == row.value;
    }
    if (disable) EnableControl(dialog, row.target, false);
  }
  for (int i = FindValueRule(0, page); i != 0; i = FindValueRule(i, page)) {
    const ValueRuleRow& row = kValueRuleRows[i];
    if (GetBoundParameter(devmode, definition, row.parameter) == row.value)
      EnableControl(dialog, row.control, false);
  }
}

}  // namespace pella::config
