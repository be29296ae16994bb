// The vocabulary of numbered parameters and command templates. Every setting, printer property,
// element parameter and job counter is addressed by a number, every printer command by a
// template id. The names are at the same time the keys of the printer definitions, the parameter
// names of the template language, the names of the printer's data values and the identifiers of
// the label application's queries, so neither a number nor a name may ever change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pella {

// ---- Ranges ----

// Read from any parameter, this value means "not set".
constexpr std::int32_t kUnsetValue = 0x7FFF;

// Element parameters: set for one element at a time, reset to unset before each element.
constexpr std::int32_t kElementParameterFirst = 100;
constexpr std::int32_t kElementParameterLast = 166;
// Job settings: the device mode's private part, defaults from the definition's `Defaults`.
constexpr std::int32_t kJobSettingFirst = 300;
constexpr std::int32_t kJobSettingLast = 406;
// Job counters and values derived from the job.
constexpr std::int32_t kJobCounterFirst = 450;
constexpr std::int32_t kJobCounterLast = 460;
// String constants of the definition's `ConstParams` (at most kStringConstantMaxLength chars).
constexpr std::int32_t kStringConstantFirst = 500;
constexpr std::int32_t kStringConstantLast = 508;
constexpr int kStringConstantMaxLength = 199;
// Label-application capabilities of the definition's `TavoInfo`.
constexpr std::int32_t kCapabilityFirst = 600;
constexpr std::int32_t kCapabilityLast = 668;
// The element data text, read like a string constant.
constexpr std::int32_t kElementDataParameter = 670;
// Override items of the settings-override file that are not parameters.
constexpr std::int32_t kOverrideItemFirst = 700;
constexpr std::int32_t kOverrideItemLast = 719;
// Keys of the `About` section of the settings-override file.
constexpr std::int32_t kAboutKeyLogo = 750;
constexpr std::int32_t kAboutKeyText1 = 751;
constexpr std::int32_t kAboutKeyText5 = 755;
constexpr std::int32_t kAboutKeyUrl = 766;
// Printer constants of the definition's `ConstParams`; 850 (`Version`) is not read from there.
constexpr std::int32_t kPrinterConstantFirst = 800;
constexpr std::int32_t kPrinterConstantLast = 900;

// Command templates 0-75; 0 (`Error`) also stands for an unknown name.
constexpr std::int32_t kTemplateFirst = 0;
constexpr std::int32_t kTemplateLast = 75;
constexpr int kTemplateCount = kTemplateLast - kTemplateFirst + 1;
// Barcode ids shared by the device mode, the definition's barcode list and element records.
constexpr std::int32_t kBarcodeFirst = 1;
constexpr std::int32_t kBarcodeLast = 70;

// ---- The names, as lists X(id, name) in id order ----
// Each list expands into the enumerators below and into the rows of the name tables, so an
// enumerator and its table row cannot disagree.

#define PELLA_ELEMENT_PARAMETERS(X) \
  X(100, x)                         \
  X(101, y)                         \
  X(102, width)                     \
  X(103, height)                    \
  X(104, Size)                      \
  X(105, ID)                        \
  X(106, Rot)                       \
  X(107, xExp)                      \
  X(108, yExp)                      \
  X(109, pitch)                     \
  X(110, CountStart)                \
  X(111, CountStep)                 \
  X(112, CountNum)                  \
  X(113, xThick)                    \
  X(114, yThick)                    \
  X(115, PDFsecurity)               \
  X(116, PDFcolumns)                \
  X(117, PDFrows)                   \
  X(118, PDFtruncated)              \
  X(119, Codepage)                  \
  X(120, Flag)                      \
  X(121, loRat)                     \
  X(122, hiRat)                     \
  X(123, MCID)                      \
  X(124, CharNum)                   \
  X(125, offset)                    \
  X(126, QRModel)                   \
  X(127, QRCorrection)              \
  X(128, QRMask)                    \
  X(129, DateTimeOffset1)           \
  X(130, DateTimeOffset2)           \
  X(131, DateTimeOffset3)           \
  X(132, LineStyle)                 \
  X(133, FillStyle)                 \
  X(134, Rounded)                   \
  X(135, LastFieldOffset)           \
  X(136, Repeated)                  \
  X(137, Side)                      \
  X(138, Color)                     \
  X(139, Locked)                    \
  X(140, RetryNum)                  \
  X(141, ReservedBlocks)            \
  X(142, RFIDFlags)                 \
  X(143, RFIDInfo)                  \
  X(144, TagsToStop)                \
  X(145, EPCfilter)                 \
  X(146, EPCpartition)              \
  X(147, RFIDBlockSize)             \
  X(148, RFIDElementFormat)         \
  X(149, RFIDElementStartByte)      \
  X(150, RFIDElementLen)            \
  X(151, Scale)                     \
  X(152, LineCount)                 \
  X(153, EpcEncodingType)           \
  X(154, RfidEpc)                   \
  X(155, RfidTid)                   \
  X(156, RfidAccessCode)            \
  X(157, RfidKillCode)              \
  X(158, Reason)                    \
  X(159, RFIDFieldType)             \
  X(160, RFIDStoreField)            \
  X(161, RFIDStoreFormat)           \
  X(162, DateTimeOffsetNum)         \
  X(163, BarcodeID)                 \
  X(164, RFIDNum)                   \
  X(165, OriginalPageWidth)         \
  X(166, OriginalPageHeight)

#define PELLA_JOB_SETTINGS(X)  \
  X(300, PageWidth)            \
  X(301, PageHeight)           \
  X(302, HDPI)                 \
  X(303, VDPI)                 \
  X(304, Orientation)          \
  X(305, Quantity)             \
  X(306, Cutter)               \
  X(307, BatchCut)             \
  X(308, Darkness)             \
  X(309, Speed)                \
  X(310, SensorType)           \
  X(311, GapLen)               \
  X(312, GapOffset)            \
  X(313, RibbonSaver)          \
  X(314, FormEdge)             \
  X(315, PaperOut)             \
  X(316, PeelOff)              \
  X(317, FormLength)           \
  X(318, ContinuousForm)       \
  X(319, DrawMode)             \
  X(320, SlashedZero)          \
  X(321, ImmediatePrint)       \
  X(322, XOffset)              \
  X(323, YOffset)              \
  X(324, UnitMM)               \
  X(325, MCSlotType1)          \
  X(326, MCSlotType2)          \
  X(327, MCSlotType3)          \
  X(328, MCSlotType4)          \
  X(329, MCSlotSize1)          \
  X(330, MCSlotSize2)          \
  X(331, MCSlotSize3)          \
  X(332, MCSlotSize4)          \
  X(333, CutterTime)           \
  X(334, DualBuffer)           \
  X(335, PrintMode)            \
  X(336, MediaType)            \
  X(337, PauseLabel)           \
  X(338, GroupCount)           \
  X(339, CPDefault)            \
  X(340, CPSel0)               \
  X(341, CPSel1)               \
  X(342, CPSel2)               \
  X(343, CPSel3)               \
  X(344, CPSel4)               \
  X(345, CPSel5)               \
  X(346, CPSel6)               \
  X(347, CPSel7)               \
  X(348, CPSel8)               \
  X(349, CPSel9)               \
  X(350, CPSel10)              \
  X(351, CPSel11)              \
  X(352, CPSel12)              \
  X(353, CPSel13)              \
  X(354, CPSel14)              \
  X(355, CPSel15)              \
  X(356, TCSel0)               \
  X(357, TCSel1)               \
  X(358, TCSel2)               \
  X(359, TCSel3)               \
  X(360, TCSel4)               \
  X(361, TCSel5)               \
  X(362, TCSel6)               \
  X(363, TCSel7)               \
  X(364, TCSel8)               \
  X(365, TCSel9)               \
  X(366, NativeGr)             \
  X(367, DitherType)           \
  X(368, DitherBright)         \
  X(369, DitherContrast)       \
  X(370, Switch1)              \
  X(371, Switch2)              \
  X(372, Switch3)              \
  X(373, Switch4)              \
  X(374, Switch5)              \
  X(375, Unit1)                \
  X(376, Unit2)                \
  X(377, Unit3)                \
  X(378, Unit4)                \
  X(379, Unit5)                \
  X(380, DefaultProduction)    \
  X(381, EnableExpandedHeight) \
  X(382, AdvancedCut)          \
  X(383, Switch6)              \
  X(384, Switch7)              \
  X(385, Switch8)              \
  X(386, LeftMargin)           \
  X(387, RightMargin)          \
  X(388, TopMargin)            \
  X(389, BottomMargin)         \
  X(390, CutterUsed)           \
  X(391, Unit6)                \
  X(392, Unit7)                \
  X(393, Unit8)                \
  X(394, Unit9)                \
  X(395, Switch9)              \
  X(396, Switch10)             \
  X(397, Switch11)             \
  X(398, Switch12)             \
  X(399, Switch13)             \
  X(400, Switch14)             \
  X(401, Switch15)             \
  X(402, Switch16)             \
  X(403, Switch17)             \
  X(404, Switch18)             \
  X(405, Switch19)             \
  X(406, Switch20)

#define PELLA_JOB_COUNTERS(X) \
  X(450, PageNum)             \
  X(451, FreeMem)             \
  X(452, DefaultModule)       \
  X(453, MemorySize)          \
  X(454, UseOverlay)          \
  X(455, Overlay)             \
  X(456, PassCount)           \
  X(457, NumElements)         \
  X(458, BatchNum)            \
  X(459, PageNumInBatch)      \
  X(460, CurrentRecallModes)

#define PELLA_PRINTER_CONSTANTS(X) \
  X(800, Pause)                    \
  X(801, MinWidth)                 \
  X(802, MaxWidth)                 \
  X(803, MinHeight)                \
  X(804, MaxHeight)                \
  X(805, MaxCopies)                \
  X(806, Download)                 \
  X(807, InvertGr)                 \
  X(808, Optimize)                 \
  X(809, TopDown)                  \
  X(810, FontTopPos)               \
  X(811, HWRotPage)                \
  X(812, HWRotGR)                  \
  X(813, HWRotFont)                \
  X(814, PageOffset)               \
  X(815, CutEnabled)               \
  X(816, CutValue)                 \
  X(817, CutMultiply)              \
  X(818, MinHBlockSize)            \
  X(819, MinVBlockSize)            \
  X(820, MaxHBlockNum)             \
  X(821, MaxVBlockNum)             \
  X(822, MinBuffer)                \
  X(823, FontBuffer)               \
  X(824, HumanBC)                  \
  X(825, AdvancedDlg)              \
  X(826, AboutDlg)                 \
  X(827, PrinterType)              \
  X(828, NumFonts)                 \
  X(829, HBoxRes)                  \
  X(830, HOffsetPoint)             \
  X(831, HOffsetIncrement)         \
  X(832, HOffsetDelta)             \
  X(833, HPixPerBox)               \
  X(834, VBoxRes)                  \
  X(835, VOffsetPoint)             \
  X(836, VOffsetIncrement)         \
  X(837, VOffsetDelta)             \
  X(838, VPixPerBox)               \
  X(839, UseDrawMode)              \
  X(840, UseRibbonSaver)           \
  X(841, UseBarDlg)                \
  X(842, HDPIRatio)                \
  X(843, VDPIRatio)                \
  X(844, UseVector)                \
  X(845, SubstLines)               \
  X(846, NumZeros)                 \
  X(847, SpoolMode)                \
  X(848, FontDivisor)              \
  X(849, RotateOrient)             \
  X(850, Version)                  \
  X(851, UseSameID)                \
  X(852, BiDir)                    \
  X(853, DirectPrintOnly)          \
  X(854, DeleteGr)                 \
  X(855, CPSupport)                \
  X(856, NumFontsCP)               \
  X(857, NumFontsNoCP)             \
  X(858, TCSupport)                \
  X(859, NativeGrSupport)          \
  X(860, SpeedFactor)              \
  X(861, CustomFonts)              \
  X(862, OverrideDownload)         \
  X(863, RFIDSupport)              \
  X(864, AutoProduction)           \
  X(865, OptimizeTextOutput)       \
  X(866, SendVariables)            \
  X(867, CustomOrder)              \
  X(868, PrinterSpecifics)         \
  X(869, ExpandedHeight)           \
  X(870, EscapingType)             \
  X(871, ConstPar1)                \
  X(872, ConstPar2)                \
  X(873, ConstPar3)                \
  X(874, ConstPar4)                \
  X(875, ConstPar5)                \
  X(876, ConstPar6)                \
  X(877, ConstPar7)                \
  X(878, ConstPar8)                \
  X(879, MaxMediaWidth)            \
  X(880, MaxMediaLength)           \
  X(881, PCXHexGraphics)           \
  X(882, NumColorsSide1)           \
  X(883, NumColorsSide2)           \
  X(884, PassesRequired)           \
  X(885, FixedHorzUA)              \
  X(886, FixedVertUA)              \
  X(887, HorzUAMode)               \
  X(888, VertUAMode)               \
  X(889, OppositeHanded)           \
  X(890, RFIDWritePos)             \
  X(891, PrintDirection)           \
  X(892, AdvNetwork)               \
  X(893, RFIDOptimize)             \
  X(894, RFIDReadPos)              \
  X(895, WebBrowser)               \
  X(896, DarknessFine)             \
  X(897, SupportSynchPrint)        \
  X(898, ForceDriverSettings)      \
  X(899, SendEmptyElements)        \
  X(900, MaxHeightSpecial)

#define PELLA_CAPABILITIES(X) \
  X(600, TransparentFill)     \
  X(601, LineStyleFlags)      \
  X(602, FillStyleFlags)      \
  X(603, IncEnabled)          \
  X(604, IncMaxStep)          \
  X(605, IncMaxCount)         \
  X(606, IncMaxElements)      \
  X(607, IncMaxLength)        \
  X(608, FntEnabled)          \
  X(609, FntHWInc)            \
  X(610, FntXYIndep)          \
  X(611, FntPitchExpands)     \
  X(612, BarEnabled)          \
  X(613, BarHWInc)            \
  X(614, BarMaxCount)         \
  X(615, BarTopPos)           \
  X(616, BoxEnabled)          \
  X(617, BoxMinWidth)         \
  X(618, BoxMinHeight)        \
  X(619, BoxMaxWidth)         \
  X(620, BoxMaxHeight)        \
  X(621, BoxMaxThickX)        \
  X(622, BoxMaxThickY)        \
  X(623, BoxSameThickness)    \
  X(624, BoxMinRounded)       \
  X(625, BoxMaxRounded)       \
  X(626, LnEnabled)           \
  X(627, LnMinWidth)          \
  X(628, LnMinHeight)         \
  X(629, LnMaxWidth)          \
  X(630, LnMaxHeight)         \
  X(631, LnMaxThick)          \
  X(632, InvEnabled)          \
  X(633, InvMinWidth)         \
  X(634, InvMinHeight)        \
  X(635, InvMaxWidth)         \
  X(636, InvMaxHeight)        \
  X(637, EllEnabled)          \
  X(638, EllMinWidth)         \
  X(639, EllMinHeight)        \
  X(640, EllMaxWidth)         \
  X(641, EllMaxHeight)        \
  X(642, EllMaxThick)         \
  X(643, GrEnabled)           \
  X(644, GrMaxCount)          \
  X(645, ClkEnabled)          \
  X(646, ExpEnabled)          \
  X(647, MCFontEnabled)       \
  X(648, MCGraphEnabled)      \
  X(649, MCFormEnabled)       \
  X(650, MCFontDel)           \
  X(651, MCGraphDel)          \
  X(652, MCFormDel)           \
  X(653, MCCharLower)         \
  X(654, MCCharUpper)         \
  X(655, MCMaxFonts)          \
  X(656, MCMaxGraphs)         \
  X(657, MCHasStatus)         \
  X(658, MCMaxExpansions)     \
  X(659, MCRotFlag)           \
  X(660, MCHMirror)           \
  X(661, MCVMirror)           \
  X(662, MCFntHWInc)          \
  X(663, MCFntXYIndep)        \
  X(664, MCFntPitchExpands)   \
  X(665, MCFntMinPitch)       \
  X(666, MCFntMaxPitch)       \
  X(667, ExportNameLenght)    \
  X(668, RecallModes)

#define PELLA_STRING_CONSTANTS(X) \
  X(500, DarknessLimits)          \
  X(501, SpeedLimits)             \
  X(502, SpeedUnit)               \
  X(503, MCXExp)                  \
  X(504, MCYExp)                  \
  X(505, DeviceName)              \
  X(506, WebBrowserPreffix)       \
  X(507, WebBrowserSuffix)        \
  X(508, MultiHeadDarkness)

#define PELLA_COMMAND_TEMPLATES(X) \
  X(0, Error)                      \
  X(1, StartDoc)                   \
  X(2, StartDoc2)                  \
  X(3, EndDoc)                     \
  X(4, StartPage)                  \
  X(5, EndPage)                    \
  X(6, MoveTo)                     \
  X(7, DlGrStart)                  \
  X(8, DlGrEnd)                    \
  X(9, DlGrRecall)                 \
  X(10, DlGrDelete)                \
  X(11, DlGrLine)                  \
  X(12, Inverse)                   \
  X(13, HorzLine)                  \
  X(14, VertLine)                  \
  X(15, Rect)                      \
  X(16, Ellipse)                   \
  X(17, PDF417)                    \
  X(18, Barcode)                   \
  X(19, Barcode2)                  \
  X(20, TextRFID)                  \
  X(21, Text)                      \
  X(22, Text2)                     \
  X(23, MCText)                    \
  X(24, BeforeGraphic)             \
  X(25, AfterGraphic)              \
  X(26, GrStart)                   \
  X(27, GrEnd)                     \
  X(28, GrLine)                    \
  X(29, GrLineExport)              \
  X(30, ClearPrinter)              \
  X(31, OverlayStart)              \
  X(32, OverlayEnd)                \
  X(33, OverlayRecall)             \
  X(34, MCFormat)                  \
  X(35, MCStatus)                  \
  X(36, DlFontStart)               \
  X(37, DlFontEnd)                 \
  X(38, DlFontDelete)              \
  X(39, DlCharHeader)              \
  X(40, DlCharData)                \
  X(41, DlCharLine)                \
  X(42, DlCharEnd)                 \
  X(43, TestPrint)                 \
  X(44, String1)                   \
  X(45, String2)                   \
  X(46, String3)                   \
  X(47, String4)                   \
  X(48, String5)                   \
  X(49, String6)                   \
  X(50, String7)                   \
  X(51, String8)                   \
  X(52, String9)                   \
  X(53, String10)                  \
  X(54, String11)                  \
  X(55, String12)                  \
  X(56, String13)                  \
  X(57, String14)                  \
  X(58, String15)                  \
  X(59, String16)                  \
  X(60, String17)                  \
  X(61, String18)                  \
  X(62, String19)                  \
  X(63, String20)                  \
  X(64, Variable)                  \
  X(65, RFIDStart)                 \
  X(66, RFIDBlock)                 \
  X(67, RFIDBlock2)                \
  X(68, RFIDBlockExp)              \
  X(69, RFIDReadData)              \
  X(70, RFIDReadStore)             \
  X(71, RFIDEnd)                   \
  X(72, RecallStart)               \
  X(73, RecallEnd)                 \
  X(74, RecallElement)             \
  X(75, RecallVariable)

// Every numbered parameter: kParam followed by its name exactly as the definitions spell it.
// clang-format off
enum ParameterId : std::int32_t {
#define PELLA_PARAMETER_ENUMERATOR(id, name) kParam##name = id,
  PELLA_ELEMENT_PARAMETERS(PELLA_PARAMETER_ENUMERATOR)
  PELLA_JOB_SETTINGS(PELLA_PARAMETER_ENUMERATOR)
  PELLA_JOB_COUNTERS(PELLA_PARAMETER_ENUMERATOR)
  PELLA_STRING_CONSTANTS(PELLA_PARAMETER_ENUMERATOR)
  PELLA_CAPABILITIES(PELLA_PARAMETER_ENUMERATOR)
  PELLA_PRINTER_CONSTANTS(PELLA_PARAMETER_ENUMERATOR)
#undef PELLA_PARAMETER_ENUMERATOR
  kParamData = kElementDataParameter,
};
// clang-format on

// Command-template ids: kTemplate followed by the template's name.
enum TemplateId : std::int32_t {
#define PELLA_TEMPLATE_ENUMERATOR(id, name) kTemplate##name = id,
  PELLA_COMMAND_TEMPLATES(PELLA_TEMPLATE_ENUMERATOR)
#undef PELLA_TEMPLATE_ENUMERATOR
};

// Section types of the settings-override file.
enum OverrideSectionType : std::int32_t {
  kSectionConstParams = 1,
  kSectionDefaults = 3,
  kSectionTavoInfo = 4,
  kSectionMemoryCards = 5,
  kSectionEscapes = 7,
  kSectionToolInfo = 8,
  kSectionBarcodes = 9,
  kSectionFonts = 10,
  kSectionAbout = 11,
  kSectionFileInfo = 12,
};

// ---- Tables ----

// A row of the parameter, capability and string-constant name tables.
struct ParameterNameRow {
  std::int32_t id;  // parameter number; -1 ends the table
  char name[24];    // name, NUL-terminated
};

// A row of the command-template name table.
struct TemplateNameRow {
  std::int32_t id;  // template id 0-75
  char name[16];    // name, NUL-terminated
};

// A row of the tables that pair an id with a name by pointer.
struct NamedIdRow {
  std::int32_t id;   // barcode id, section type or item id
  const char* name;  // name; null in the end row
};

// A row of the language table; the language number is the 1-based row.
struct LanguageRow {
  std::uint16_t language_id;  // Windows language id
  char code[4];               // three-letter code, NUL-terminated
};

constexpr std::size_t RangeSize(std::int32_t first, std::int32_t last) {
  return static_cast<std::size_t>(last - first + 1);
}

// Element parameters, printer constants, job settings and job counters in this order, then the
// end row (id -1).
constexpr std::size_t kParameterNameRows =
    RangeSize(kElementParameterFirst, kElementParameterLast) +
    RangeSize(kPrinterConstantFirst, kPrinterConstantLast) +
    RangeSize(kJobSettingFirst, kJobSettingLast) + RangeSize(kJobCounterFirst, kJobCounterLast) + 1;
extern const ParameterNameRow ParameterNameTable[kParameterNameRows];
// Capabilities 600-668, then the end row (id -1).
constexpr std::size_t kCapabilityNameRows = RangeSize(kCapabilityFirst, kCapabilityLast) + 1;
extern const ParameterNameRow CapabilityNameTable[kCapabilityNameRows];
// String constants 500-508 and `Data` (670), then the end row (id -1, empty name).
constexpr std::size_t kStringConstantNameRows =
    RangeSize(kStringConstantFirst, kStringConstantLast) + 2;
extern const ParameterNameRow StringConstantNameTable[kStringConstantNameRows];
// The command templates 0-75 in id order.
extern const TemplateNameRow TemplateNameTable[kTemplateCount];
// The barcode ids the element and template code tests by number (names of BarcodeNameTable).
enum BarcodeId : std::int32_t {
  kBarcodeText = 0,  // no barcode: the data is text
  kBarcodeEan13 = 1,
  kBarcodeEan8 = 2,
  kBarcodeUpcA = 3,
  kBarcodeUpcE = 4,
  kBarcodeI2of5 = 5,
  kBarcodeCode39 = 6,
  kBarcodeCode128A = 7,
  kBarcodeCode128B = 8,
  kBarcodeCode128C = 9,
  kBarcodeCodabar = 10,
  kBarcodeCode128 = 11,
  kBarcodeUcc128 = 12,
  kBarcodePostnet32 = 13,
  kBarcodePostnet37 = 14,
  kBarcodePostnet52 = 15,
  kBarcodePostnet6210 = 16,
  kBarcodeCode93 = 19,
  kBarcodeNgEan13 = 20,
  kBarcodeNgEan8 = 21,
  kBarcodePdf417 = 22,
  kBarcodeDataMatrix = 24,
  kBarcodeMaxiCode = 25,
  kBarcodeEan128 = 26,
  kBarcodeQr = 28,
  kBarcodeSscc = 29,
  kBarcodeMsi = 30,
  kBarcodeExtCode39 = 33,
  kBarcodeEan14 = 34,
  kBarcodeKix = 35,
  kBarcodeItf14 = 36,
  kBarcodeEan13Plus2 = 39,
  kBarcodeEan13Plus5 = 40,
  kBarcodeEan8Plus2 = 41,
  kBarcodeEan8Plus5 = 42,
  kBarcodeUpcAPlus2 = 43,
  kBarcodeUpcAPlus5 = 44,
  kBarcodeUpcEPlus2 = 45,
  kBarcodeUpcEPlus5 = 46,
  kBarcodeMicroPdf = 48,
  kBarcodeRss = 49,
  kBarcodeMicroQr = 56,
  kBarcodeDun14 = 61,
  kBarcodeC128Pharmacy = 67,
  kBarcodePostnet62 = 69,
};
// Barcode names in search order (ids 1-70, not sorted), then the end row (id 0).
constexpr std::size_t kBarcodeNameRows = RangeSize(kBarcodeFirst, kBarcodeLast) + 1;
extern const NamedIdRow BarcodeNameTable[kBarcodeNameRows];
// The ten section names of the settings-override file (section types), then the override
// item names 700-719, then the end row (id -1).
constexpr std::size_t kOverrideSectionCount = 10;
constexpr std::size_t kOverrideSectionRows =
    kOverrideSectionCount + RangeSize(kOverrideItemFirst, kOverrideItemLast) + 1;
extern const NamedIdRow OverrideSectionTable[kOverrideSectionRows];
// Keys of the `About` section (`Logo`, `Text1`-`Text5`, `URL`), then the end row (id -1).
constexpr std::size_t kAboutKeyRows = 8;
extern const NamedIdRow AboutKeyTable[kAboutKeyRows];
// The 18 languages; the language number is the 1-based row.
constexpr std::size_t kLanguageCount = 18;
extern const LanguageRow LanguageIdTable[kLanguageCount];

// ---- Lookups ----

// Text given for an id no table knows.
inline constexpr const char kUnknownName[] = "<UNKNOWN>";

// Name of a parameter or capability; "<UNKNOWN>" for any other id.
const char* ParameterName(std::int32_t id);
// Id of a parameter or capability name (exact, case-sensitive); -1 when unknown.
std::int32_t ParameterIdByName(const char* name);
// Name of string constant 500-508 or of `Data` (670); "<UNKNOWN>" otherwise.
const char* StringConstantName(std::int32_t id);
// Id of a string-constant name (exact); -1 when unknown.
std::int32_t StringConstantIdByName(const char* name);
// Name of template 0-75; "<UNKNOWN>" otherwise.
const char* TemplateName(std::int32_t id);
// Id of a template name (exact); 0, the same as `Error`, when unknown.
std::int32_t TemplateIdByName(const char* name);
// Id of a barcode name (exact), searched in table order; -1 when unknown.
std::int32_t BarcodeIdByName(const char* name);

// Values of a choice list that stand for a named choice instead of a number.
constexpr std::int32_t kChoiceMax = -30005;
constexpr std::int32_t kChoiceWaxResin = -30004;
constexpr std::int32_t kChoiceResin = -30003;
constexpr std::int32_t kChoiceWax = -30002;
constexpr std::int32_t kChoiceDefault = -30001;
// The fill value that ends a parsed choice list.
constexpr std::int32_t kChoiceListEnd = -30000;

// Label of choice `index` of a list of values: the named choices above by their word; else,
// when `labels` has two or more '|' fields, field index + 1 of it; else, with a nonzero
// divisor d, the value as a decimal number with d's fraction digits ("1.05" for 105 and 100;
// no fraction when the remainder is 0); else the value in decimal. Writes at most capacity - 1
// characters and a NUL into the buffer (none when the buffer is null) and returns the label's
// whole length.
int FormatChoiceLabel(int index, std::int32_t divisor, const std::int32_t* values,
                      const char* labels, char* buffer, std::size_t capacity);

}  // namespace pella
