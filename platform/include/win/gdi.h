// The printer-driver side of the graphics engine: the DDI types a driver receives and fills in,
// the object accessors it calls on them, and the engine services (Eng*) that draw into 1-bpp
// surfaces. Declared here from what the graphics driver uses; only those fields, flags and
// functions exist. Flag values are chosen so that the masks the driver combines mean what they
// say (HOOK_* of a page surface is 0x4FB, FM_INFO_* of a device face 0x282820, and so on).
//
// Surfaces the engine draws into are 1 bit per pixel, rows top-down, the most significant bit
// leftmost, palette index 0 black and 1 white: a set bit is white and a blank page is all 0xFF.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "win/base.h"

// ---- Handles and scalar types ----
using HSURF = void*;     // an engine surface
using HBITMAP = HSURF;   // a bitmap surface (the same handle space as HSURF)
using HDEV = void*;      // the engine's device, given to the driver by DrvCompletePDEV
using DHPDEV = void*;    // the driver's PDEV (its own state block)
using DHSURF = void*;    // the driver's surface block (device-managed surfaces)
using HPALETTE = void*;  // an engine palette
using HGLYPH = ULONG;    // a glyph handle of a font
using FLONG = ULONG;     // a flag word
using MIX = ULONG;       // foreground ROP2 in the low byte, background ROP2 in the next
using ROP4 = ULONG;      // foreground ROP3 in the low byte, background ROP3 in the next
using FIX = LONG;        // 28.4 fixed point
using FLOATL = float;    // a single-precision float as the DDI passes it
using FWORD = std::int16_t;
using USHORT = std::uint16_t;
using SHORT = std::int16_t;
using PTRDIFF = std::int32_t;  // byte offset from the start of the structure that holds it
using PVOID = void*;
using PFN = void (*)();  // a hook as it sits in a DRVFN row (every hook type casts to it)

// The device mode a driver receives; its fields are read at explicit offsets, never through a
// layout declared here.
struct DEVMODEW;
// Colour adjustment of a stretch; the engine passes it through without reading it.
struct COLORADJUSTMENT;

// ---- Geometry ----
struct POINTL {
  LONG x;
  LONG y;
};
struct POINTFIX {
  FIX x;  // 28.4
  FIX y;  // 28.4
};
struct RECTL {
  LONG left;
  LONG top;
  LONG right;   // exclusive
  LONG bottom;  // exclusive
};
struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};
struct SIZEL {
  LONG cx;
  LONG cy;
};
struct POINTE {
  FLOATL x;
  FLOATL y;
};
// One half of a 64-bit fixed-point coordinate (high part whole units, low part fraction).
struct FIXQUAD {
  DWORD LowPart;
  LONG HighPart;
};
struct POINTQF {
  FIXQUAD x;
  FIXQUAD y;
};
union FLOAT_LONG {
  FLOATL e;
  LONG l;
};
// A world-to-device transform: x' = x*eM11 + y*eM21 + eDx, y' = x*eM12 + y*eM22 + eDy.
struct XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};
// The notional-to-device transform of a realized font, without translation.
struct FD_XFORM {
  FLOATL eXX;
  FLOATL eXY;
  FLOATL eYX;
  FLOATL eYY;
};

// ---- Driver binding ----
constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
constexpr ULONG DDI_ERROR = 0xFFFFFFFF;
constexpr DWORD DRVQUERY_USERMODE = 1;

// DDI function indices: the iFunc of a DRVFN row.
constexpr ULONG INDEX_DrvEnablePDEV = 0;
constexpr ULONG INDEX_DrvCompletePDEV = 1;
constexpr ULONG INDEX_DrvDisablePDEV = 2;
constexpr ULONG INDEX_DrvEnableSurface = 3;
constexpr ULONG INDEX_DrvDisableSurface = 4;
constexpr ULONG INDEX_DrvResetPDEV = 7;
constexpr ULONG INDEX_DrvDisableDriver = 8;
constexpr ULONG INDEX_DrvRealizeBrush = 12;
constexpr ULONG INDEX_DrvDitherColor = 13;
constexpr ULONG INDEX_DrvStrokePath = 14;
constexpr ULONG INDEX_DrvFillPath = 15;
constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
constexpr ULONG INDEX_DrvPaint = 17;
constexpr ULONG INDEX_DrvBitBlt = 18;
constexpr ULONG INDEX_DrvCopyBits = 19;
constexpr ULONG INDEX_DrvStretchBlt = 20;
constexpr ULONG INDEX_DrvTextOut = 23;
constexpr ULONG INDEX_DrvEscape = 24;
constexpr ULONG INDEX_DrvDrawEscape = 25;
constexpr ULONG INDEX_DrvQueryFont = 26;
constexpr ULONG INDEX_DrvQueryFontTree = 27;
constexpr ULONG INDEX_DrvQueryFontData = 28;
constexpr ULONG INDEX_DrvLineTo = 31;
constexpr ULONG INDEX_DrvSendPage = 32;
constexpr ULONG INDEX_DrvStartPage = 33;
constexpr ULONG INDEX_DrvEndDoc = 34;
constexpr ULONG INDEX_DrvStartDoc = 35;
constexpr ULONG INDEX_DrvGetGlyphMode = 37;
constexpr ULONG INDEX_DrvFontManagement = 47;
constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
constexpr ULONG INDEX_LAST = 89;  // one past the highest index the engine knows

struct DRVFN {
  ULONG iFunc;  // INDEX_* of the hook
  PFN pfn;      // the hook, cast to PFN
};
struct DRVENABLEDATA {
  ULONG iDriverVersion;  // DDI version the driver was written for
  ULONG c;               // rows in pdrvfn
  DRVFN* pdrvfn;         // the driver's hook table
};

// Surface hooks given to EngAssociateSurface: the engine calls the driver's hook for a drawing
// call only when its bit is set, else its own Eng* service.
constexpr FLONG HOOK_BITBLT = 0x0001;
constexpr FLONG HOOK_STRETCHBLT = 0x0002;
constexpr FLONG HOOK_PLGBLT = 0x0004;
constexpr FLONG HOOK_TEXTOUT = 0x0008;
constexpr FLONG HOOK_PAINT = 0x0010;
constexpr FLONG HOOK_STROKEPATH = 0x0020;
constexpr FLONG HOOK_FILLPATH = 0x0040;
constexpr FLONG HOOK_STROKEANDFILLPATH = 0x0080;
constexpr FLONG HOOK_LINETO = 0x0100;
constexpr FLONG HOOK_COPYBITS = 0x0400;

// ---- Device capabilities (DrvEnablePDEV) ----
struct CIECHROMA {
  LONG x;
  LONG y;
  LONG Y;
};
struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LONG RedGamma;
  LONG GreenGamma;
  LONG BlueGamma;
  LONG MagentaInCyanDye;
  LONG YellowInCyanDye;
  LONG CyanInMagentaDye;
  LONG YellowInMagentaDye;
  LONG CyanInYellowDye;
  LONG MagentaInYellowDye;
};

// What the device is: page size and resolution, text and halftone capabilities.
struct GDIINFO {
  ULONG ulVersion;     // 0x400
  ULONG ulTechnology;  // DT_RASPRINTER
  ULONG ulHorzSize;    // page width; negative values are micrometres
  ULONG ulVertSize;    // page height; negative values are micrometres
  ULONG ulHorzRes;     // page width in dots
  ULONG ulVertRes;     // page height in dots
  ULONG cBitsPixel;    // bits per pixel of the surface
  ULONG cPlanes;       // colour planes (1)
  ULONG ulNumColors;   // colours in the device palette
  ULONG flRaster;      // raster capabilities (none)
  ULONG ulLogPixelsX;  // dots per inch across
  ULONG ulLogPixelsY;  // dots per inch down
  ULONG flTextCaps;    // TC_* flags
  ULONG ulDACRed;      // DAC bits per primary
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;   // relative pixel width
  ULONG ulAspectY;   // relative pixel height
  ULONG ulAspectXY;  // relative pixel diagonal
  LONG xStyleStep;   // style steps of cosmetic styled lines
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;    // printable area's offset from the paper's corner, in dots
  SIZEL szlPhysSize;       // paper size in dots
  ULONG ulNumPalReg;       // palette registers (0)
  COLORINFO ciDevice;      // the device's colours
  ULONG ulDevicePelsDPI;   // device resolution for halftoning
  ULONG ulPrimaryOrder;    // order of primaries in a pixel
  ULONG ulHTPatternSize;   // HT_PATSIZE_*
  ULONG ulHTOutputFormat;  // HT_FORMAT_*
  ULONG flHTFlags;         // HT_FLAG_*
};
constexpr ULONG DT_RASPRINTER = 2;
constexpr ULONG GDIINFO_VERSION = 0x400;
constexpr ULONG TC_OP_CHARACTER = 0x0001;
constexpr ULONG TC_OP_STROKE = 0x0002;
constexpr ULONG TC_CR_90 = 0x0008;
constexpr ULONG TC_SF_X_YINDEP = 0x0020;
constexpr ULONG TC_SA_DOUBLE = 0x0040;
constexpr ULONG TC_SA_INTEGER = 0x0080;
constexpr ULONG TC_SA_CONTIN = 0x0100;
constexpr ULONG TC_RA_ABLE = 0x2000;
constexpr ULONG HT_PATSIZE_6x6_M = 5;
constexpr ULONG HT_PATSIZE_8x8 = 6;
constexpr ULONG HT_PATSIZE_SUPERCELL = 16;
constexpr ULONG HT_FORMAT_1BPP = 0;
constexpr ULONG HT_FLAG_HAS_BLACK_DYE = 0x2;

// A logical font as the device's defaults name it.
struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[32];
};

// What the device can draw, its default fonts and its palette.
struct DEVINFO {
  FLONG flGraphicsCaps;    // GCAPS_*
  LOGFONTW lfDefaultFont;  // default font
  LOGFONTW lfAnsiVarFont;  // default variable-pitch font
  LOGFONTW lfAnsiFixFont;  // default fixed-pitch font
  ULONG cFonts;            // device fonts the driver offers
  ULONG iDitherFormat;     // BMF_* of dither patterns
  USHORT cxDither;         // dither pattern size
  USHORT cyDither;
  HPALETTE hpalDefault;   // the device palette
  FLONG flGraphicsCaps2;  // GCAPS2_*
};
constexpr FLONG GCAPS_BEZIERS = 0x0001;
constexpr FLONG GCAPS_GEOMETRICWIDE = 0x0002;
constexpr FLONG GCAPS_ALTERNATEFILL = 0x0004;
constexpr FLONG GCAPS_WINDINGFILL = 0x0008;
constexpr FLONG GCAPS_HALFTONE = 0x0010;
constexpr FLONG GCAPS_COLOR_DITHER = 0x0020;
constexpr FLONG GCAPS_MONO_DITHER = 0x0400;
constexpr FLONG GCAPS_DONTJOURNAL = 0x2000;

// ---- Surfaces and palettes ----
constexpr ULONG BMF_1BPP = 1;
constexpr ULONG BMF_4BPP = 2;
constexpr ULONG BMF_8BPP = 3;
constexpr ULONG BMF_16BPP = 4;
constexpr ULONG BMF_24BPP = 5;
constexpr ULONG BMF_32BPP = 6;
constexpr FLONG BMF_TOPDOWN = 0x0001;     // rows from the top (EngCreateBitmap; fjBitmap)
constexpr FLONG BMF_NOZEROINIT = 0x0002;  // the engine need not clear the bits it allocates
constexpr USHORT STYPE_BITMAP = 0;
constexpr USHORT STYPE_DEVICE = 1;
constexpr USHORT STYPE_DEVBITMAP = 3;

struct SURFOBJ {
  DHSURF dhsurf;        // the driver's block for a device-managed surface
  HSURF hsurf;          // the surface's handle
  DHPDEV dhpdev;        // PDEV of the device the surface is associated with
  HDEV hdev;            // engine device of that association
  SIZEL sizlBitmap;     // width and height in pixels
  ULONG cjBits;         // bytes of bits (stride times height)
  PVOID pvBits;         // first byte of the bits
  PVOID pvScan0;        // first byte of the top row
  LONG lDelta;          // bytes from one row to the next (negative for bottom-up)
  ULONG iUniq;          // changes whenever the surface is drawn into
  ULONG iBitmapFormat;  // BMF_*
  USHORT iType;         // STYPE_*
  USHORT fjBitmap;      // BMF_TOPDOWN
};

constexpr ULONG PAL_INDEXED = 0x1;
constexpr ULONG PAL_BITFIELDS = 0x2;
constexpr ULONG PAL_RGB = 0x4;  // colours as 0x00BBGGRR
constexpr ULONG PAL_BGR = 0x8;  // colours as 0x00RRGGBB (the byte order of 24- and 32-bpp pixels)

// ---- Clipping ----
constexpr BYTE DC_TRIVIAL = 0;  // nothing is clipped
constexpr BYTE DC_RECT = 1;     // clipped to rclBounds
constexpr BYTE DC_COMPLEX = 3;  // clipped to a list of rectangles (CLIPOBJ_cEnumStart)
constexpr BYTE FC_RECT = 1;
constexpr BYTE FC_RECT4 = 2;
constexpr BYTE FC_COMPLEX = 3;
constexpr BYTE TC_RECTANGLES = 0;
constexpr BYTE TC_PATHOBJ = 2;
constexpr BYTE OC_BANK_CLIP = 1;
constexpr ULONG CT_RECTANGLES = 0;
constexpr ULONG CD_RIGHTDOWN = 0;
constexpr ULONG CD_LEFTDOWN = 1;
constexpr ULONG CD_RIGHTUP = 2;
constexpr ULONG CD_LEFTUP = 3;
constexpr ULONG CD_ANY = 4;

struct CLIPOBJ {
  ULONG iUniq;        // identifies the clip region
  RECTL rclBounds;    // bounds of the region (right and bottom exclusive)
  BYTE iDComplexity;  // DC_*
  BYTE iFComplexity;  // FC_*
  BYTE iMode;         // TC_*
  BYTE fjOptions;     // OC_*
};
// What CLIPOBJ_bEnum writes: a count and that many rectangles. Callers pass a larger block of
// the same shape; the size they give bounds what is written.
struct ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
};

// ---- Paths ----
constexpr FLONG PO_BEZIERS = 0x1;
constexpr FLONG PO_ELLIPSE = 0x2;
constexpr FLONG PD_BEGINSUBPATH = 0x01;
constexpr FLONG PD_ENDSUBPATH = 0x02;
constexpr FLONG PD_RESETSTYLE = 0x04;
constexpr FLONG PD_CLOSEFIGURE = 0x08;
constexpr FLONG PD_BEZIERS = 0x10;  // the points are Bezier control points, three per curve
struct PATHOBJ {
  FLONG fl;       // PO_*
  ULONG cCurves;  // lines and Bezier curves in the path
};
struct PATHDATA {
  FLONG flags;      // PD_*
  ULONG count;      // points in pptfx
  POINTFIX* pptfx;  // the points, 28.4 device coordinates
};

constexpr FLONG FP_ALTERNATEMODE = 1;
constexpr FLONG FP_WINDINGMODE = 2;

// ---- Lines ----
constexpr FLONG LA_GEOMETRIC =
    0x1;  // a wide line in world units; else a cosmetic line one pixel wide
constexpr FLONG LA_ALTERNATE = 0x2;
constexpr FLONG LA_STARTGAP = 0x4;
constexpr FLONG LA_STYLED = 0x8;
constexpr ULONG JOIN_ROUND = 0;
constexpr ULONG JOIN_BEVEL = 1;
constexpr ULONG JOIN_MITER = 2;
constexpr ULONG ENDCAP_ROUND = 0;
constexpr ULONG ENDCAP_SQUARE = 1;
constexpr ULONG ENDCAP_BUTT = 2;
struct LINEATTRS {
  FLONG fl;                 // LA_*
  ULONG iJoin;              // JOIN_*
  ULONG iEndCap;            // ENDCAP_*
  FLOAT_LONG elWidth;       // width: e for geometric lines, l (1) for cosmetic ones
  FLOATL eMiterLimit;       // miter limit of JOIN_MITER
  ULONG cstyle;             // entries in pstyle
  FLOAT_LONG* pstyle;       // dash and gap lengths, first a dash (LA_STARTGAP: first a gap)
  FLOAT_LONG elStyleState;  // where in the style the line starts
};

// ---- Raster operations ----
// ROP2 codes of a MIX: 1 + a four-bit function of pen P (0b1100) and destination D (0b1010).
constexpr ULONG R2_BLACK = 1;
constexpr ULONG R2_NOTMERGEPEN = 2;
constexpr ULONG R2_MASKNOTPEN = 3;
constexpr ULONG R2_NOTCOPYPEN = 4;
constexpr ULONG R2_MASKPENNOT = 5;
constexpr ULONG R2_NOT = 6;
constexpr ULONG R2_XORPEN = 7;
constexpr ULONG R2_NOTMASKPEN = 8;
constexpr ULONG R2_MASKPEN = 9;
constexpr ULONG R2_NOTXORPEN = 10;
constexpr ULONG R2_NOP = 11;
constexpr ULONG R2_MERGENOTPEN = 12;
constexpr ULONG R2_COPYPEN = 13;
constexpr ULONG R2_MERGEPENNOT = 14;
constexpr ULONG R2_MERGEPEN = 15;
constexpr ULONG R2_WHITE = 16;
// Stretching modes of EngStretchBlt.
constexpr ULONG BLACKONWHITE = 1;  // shrinking keeps black pixels
constexpr ULONG WHITEONBLACK = 2;  // shrinking keeps white pixels
constexpr ULONG COLORONCOLOR = 3;  // shrinking drops rows and columns
constexpr ULONG HALFTONE = 4;      // shrinking averages

// ---- Brushes and colour translation ----
constexpr ULONG kPatternBrushColor = 0xFFFFFFFF;  // iSolidColor of a pattern brush
struct BRUSHOBJ {
  ULONG iSolidColor;  // palette index of a solid brush, 0xFFFFFFFF for a pattern
  PVOID pvRbrush;     // the driver's realization (BRUSHOBJ_pvAllocRbrush), or null
  FLONG flColorType;  // reserved
};

constexpr FLONG XO_TRIVIAL = 0x1;  // indices are the same in source and destination
constexpr FLONG XO_TABLE = 0x2;    // pulXlate maps source indices
constexpr FLONG XO_TO_MONO = 0x4;  // the destination is monochrome
struct XLATEOBJ {
  ULONG iUniq;      // identifies the translation
  FLONG flXlate;    // XO_*
  USHORT iSrcType;  // PAL_* of the source
  USHORT iDstType;  // PAL_* of the destination
  ULONG cEntries;   // entries in pulXlate
  ULONG* pulXlate;  // source index -> destination index (XO_TABLE)
};

// ---- Transforms ----
constexpr ULONG GX_IDENTITY = 0;
constexpr ULONG GX_OFFSET = 1;
constexpr ULONG GX_SCALE = 2;
constexpr ULONG GX_GENERAL = 3;
constexpr ULONG XF_LTOL = 0;       // POINTL in, POINTL out
constexpr ULONG XF_INV_LTOL = 1;   // the inverse, POINTL in and out
constexpr ULONG XF_LTOFX = 2;      // POINTL in, POINTFIX out
constexpr ULONG XF_INV_FXTOL = 3;  // the inverse, POINTFIX in, POINTL out
struct XFORMOBJ {
  ULONG ulReserved;
};

// ---- Fonts ----
constexpr FLONG FO_TYPE_RASTER = 0x1;
constexpr FLONG FO_TYPE_DEVICE = 0x2;    // a font of the driver (iFace is its face)
constexpr FLONG FO_TYPE_TRUETYPE = 0x4;  // a font of the engine
constexpr FLONG FO_SIM_BOLD = 0x2000;
constexpr FLONG FO_SIM_ITALIC = 0x4000;
// Glyph modes (DrvGetGlyphMode).
constexpr ULONG FO_GLYPHBITS = 1;
constexpr ULONG FO_PATHOBJ = 2;

struct FONTOBJ {
  ULONG iUniq;         // identifies the realization
  ULONG iFace;         // 1-based face of the font's producer
  ULONG cxMax;         // widest glyph in pixels
  FLONG flFontType;    // FO_*
  ULONG_PTR iTTUniq;   // identifies the font file
  ULONG_PTR iFile;     // the font file of the producer (0 for device fonts)
  SIZEL sizLogResPpi;  // device resolution in pixels per inch
  ULONG ulStyleSize;   // point size the font was designed for
  PVOID pvConsumer;    // the driver's own use
  PVOID pvProducer;    // the font producer's own use
};

struct GLYPHBITS {
  POINTL ptlOrigin;  // bitmap's top-left relative to the glyph origin
  SIZEL sizlBitmap;  // width and height in pixels
  BYTE aj[1];        // 1-bpp rows, each padded to a byte
};
union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};
struct GLYPHPOS {
  HGLYPH hg;       // the glyph
  GLYPHDEF* pgdf;  // its bitmap or outline, when the engine has one
  POINTL ptl;      // its origin on the baseline, device coordinates
};

constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT =
    0x0001;  // glyphs are at the positions their advances give
constexpr FLONG SO_HORIZONTAL = 0x0002;
constexpr FLONG SO_VERTICAL = 0x0004;
constexpr FLONG SO_REVERSED = 0x0008;
constexpr FLONG SO_ZERO_BEARINGS = 0x0010;
constexpr FLONG SO_CHAR_INC_EQUAL_BM_BASE = 0x0020;
constexpr FLONG SO_MAXEXT_EQUAL_BM_SIDE = 0x0040;
constexpr FLONG SO_GLYPHINDEX_TEXTOUT =
    0x0100;  // the application gave glyph indices, not characters
struct STROBJ {
  ULONG cGlyphs;      // glyphs in the string
  FLONG flAccel;      // SO_*
  ULONG ulCharInc;    // fixed advance of every glyph, 0 when they vary
  RECTL rclBkGround;  // the string's background box
  GLYPHPOS* pgp;      // the glyphs with their positions (null: enumerate with STROBJ_bEnum)
  LPWSTR pwszOrg;     // the string's characters as the application gave them
};

// A run of consecutive Unicode characters and their glyph handles.
struct WCRUN {
  WCHAR wcLow;     // first character
  USHORT cGlyphs;  // characters in the run
  HGLYPH* phg;  // their glyph handles; null when the handle is the character (GS_UNICODE_HANDLES)
};
constexpr FLONG GS_UNICODE_HANDLES = 0x1;
constexpr FLONG GS_8BIT_HANDLES = 0x2;
constexpr FLONG GS_16BIT_HANDLES = 0x4;
// The characters a font supports and their glyph handles. One block: the runs follow the
// header, the handle arrays follow the runs.
struct FD_GLYPHSET {
  ULONG cjThis;            // bytes of the whole block
  FLONG flAccel;           // GS_*
  ULONG cGlyphsSupported;  // characters in all runs
  ULONG cRuns;             // runs in awcrun
  WCRUN awcrun[1];         // the runs, by ascending wcLow
};

// Panose classification of a face.
struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};

// Metrics of a font face (DrvQueryFont). Offsets dp* count from the start of this structure,
// so the names the driver stores behind it are found wherever the block lies.
struct IFIMETRICS {
  ULONG cjThis;             // bytes of the face's block, names included
  ULONG cjIfiExtra;         // bytes of an extension (0)
  PTRDIFF dpwszFamilyName;  // offset of the family name (UTF-16)
  PTRDIFF dpwszStyleName;   // offset of the style name
  PTRDIFF dpwszFaceName;    // offset of the face name
  PTRDIFF dpwszUniqueName;  // offset of the unique name
  PTRDIFF dpFontSim;        // offset of simulation data (0)
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;       // offset of a list of character sets, 0 for none
  BYTE jWinCharSet;         // character set
  BYTE jWinPitchAndFamily;  // pitch (low bits) and family (high nibble)
  USHORT usWinWeight;       // 400 regular, 700 bold
  FLONG flInfo;             // FM_INFO_*
  USHORT fsSelection;       // FM_SEL_*
  USHORT fsType;
  FWORD fwdUnitsPerEm;  // em height in font units
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;  // bounds of all glyphs, font units (top above the baseline)
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
};
static_assert(sizeof(IFIMETRICS) <= 184, "a device face keeps its names at offset 184");

constexpr FLONG FM_INFO_TECH_TRUETYPE = 0x00000001;
constexpr FLONG FM_INFO_TECH_BITMAP = 0x00000002;
constexpr FLONG FM_INFO_TECH_STROKE = 0x00000004;
constexpr FLONG FM_INFO_ARB_XFORMS = 0x00000010;
constexpr FLONG FM_INFO_1BPP = 0x00000020;
constexpr FLONG FM_INFO_INTEGER_WIDTH = 0x00000800;
constexpr FLONG FM_INFO_CONSTANT_WIDTH = 0x00001000;
constexpr FLONG FM_INFO_NOT_CONTIGUOUS = 0x00002000;
constexpr FLONG FM_INFO_RIGHT_HANDED = 0x00080000;
constexpr FLONG FM_INFO_INTEGRAL_SCALING = 0x00100000;
constexpr FLONG FM_INFO_90DEGREE_ROTATIONS = 0x00200000;
constexpr FLONG FM_INFO_OPTICALLY_FIXED_PITCH = 0x00400000;
constexpr FLONG FM_INFO_ANISOTROPIC_SCALING_ONLY = 0x02000000;
constexpr USHORT FM_SEL_ITALIC = 0x0001;
constexpr USHORT FM_SEL_BOLD = 0x0020;
constexpr USHORT FM_SEL_REGULAR = 0x0040;
// Pitch and family bytes.
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
// Character sets of jWinCharSet.
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE GREEK_CHARSET = 161;
constexpr BYTE TURKISH_CHARSET = 162;
constexpr BYTE HEBREW_CHARSET = 177;
constexpr BYTE ARABIC_CHARSET = 178;
constexpr BYTE BALTIC_CHARSET = 186;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE THAI_CHARSET = 222;
constexpr BYTE EASTEUROPE_CHARSET = 238;

// Metrics of a realized font (DrvQueryFontData, QFD_MAXEXTENTS): 124 bytes.
struct FD_DEVICEMETRICS {
  FLONG flRealizedType;  // FDM_TYPE_*
  POINTE pteBase;        // unit vector along the baseline
  POINTE pteSide;        // unit vector up the glyphs
  LONG lD;               // advance of every glyph of a fixed-pitch font, else 0
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeOut;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;            // widest glyph in pixels
  ULONG cyMax;            // tallest glyph in pixels
  ULONG cjGlyphMax;       // bytes of the largest glyph bitmap
  FD_XFORM fdxQuantized;  // the transform as realized
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
};
static_assert(sizeof(FD_DEVICEMETRICS) == 124, "FD_DEVICEMETRICS is 124 bytes");
constexpr FLONG FDM_TYPE_BM_SIDE_CONST = 0x01;
constexpr FLONG FDM_TYPE_MAXEXT_EQUAL_BM_SIDE = 0x02;
constexpr FLONG FDM_TYPE_CHAR_INC_EQUAL_BM_BASE = 0x04;
constexpr FLONG FDM_TYPE_ZERO_BEARINGS = 0x08;
constexpr FLONG FDM_TYPE_CONST_BEARINGS = 0x10;

// One glyph's metrics (DrvQueryFontData, QFD_GLYPHANDBITMAP).
struct GLYPHDATA {
  GLYPHDEF gdf;     // bitmap or outline, when produced
  HGLYPH hg;        // the glyph
  FIX fxD;          // advance along the baseline, 28.4
  FIX fxA;          // leading bearing
  FIX fxAB;         // advance less the trailing bearing
  FIX fxInkTop;     // top of the ink above the baseline
  FIX fxInkBottom;  // bottom of the ink
  RECTL rclInk;     // ink box in device pixels
  POINTQF ptqD;     // advance vector
};

// Font queries.
constexpr ULONG QFT_KERNPAIRS = 2;
constexpr ULONG QFT_GLYPHSET = 3;
constexpr ULONG QFD_GLYPHANDBITMAP = 1;
constexpr ULONG QFD_GLYPHANDOUTLINE = 2;
constexpr ULONG QFD_MAXEXTENTS = 3;
constexpr LONG FD_ERROR = -1;
constexpr ULONG QAW_GETWIDTHS = 0;
constexpr ULONG QAW_GETEASYWIDTHS = 1;

// ---- Escapes (DrvEscape) ----
constexpr ULONG QUERYESCSUPPORT = 8;
constexpr ULONG SETCOPYCOUNT = 17;
constexpr ULONG PASSTHROUGH = 19;
constexpr ULONG GETTECHNOLOGY = 20;

// ---- Dithering (DrvDitherColor) ----
constexpr ULONG DCR_SOLID = 0;
constexpr ULONG DCR_DRIVER = 1;
constexpr ULONG DCR_HALFTONE = 2;

// ---- The hooks a driver hands out, as the engine calls them ----
using PFN_DrvEnableDriver = BOOL (*)(ULONG engine_version, ULONG size, DRVENABLEDATA* data);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvQueryDriverInfo = BOOL (*)(DWORD mode, PVOID buffer, DWORD size, DWORD* needed);
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* devmode, LPWSTR log_address, ULONG pattern_count,
                                     HSURF* patterns, ULONG caps_size, GDIINFO* caps,
                                     ULONG dev_info_size, DEVINFO* dev_info, HDEV hdev,
                                     LPWSTR device_name, HANDLE printer);
using PFN_DrvCompletePDEV = void (*)(DHPDEV pdev, HDEV hdev);
using PFN_DrvDisablePDEV = void (*)(DHPDEV pdev);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV old_pdev, DHPDEV new_pdev);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV pdev);
using PFN_DrvDisableSurface = void (*)(DHPDEV pdev);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ* surface, LPWSTR document_name, DWORD job_id);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ* surface, FLONG flags);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ* surface);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ* surface);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern,
                                     SURFOBJ* mask, XLATEOBJ* xlate, ULONG hatch);
using PFN_DrvDitherColor = ULONG (*)(DHPDEV pdev, ULONG mode, ULONG rgb, ULONG* pattern);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                               XLATEOBJ* xlate, RECTL* target_rect, POINTL* source_point,
                               POINTL* mask_point, BRUSHOBJ* brush, POINTL* brush_origin,
                               ROP4 rop4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip, XLATEOBJ* xlate,
                                 RECTL* target_rect, POINTL* source_point);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                   XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                                   POINTL* halftone_origin, RECTL* target_rect, RECTL* source_rect,
                                   POINTL* mask_point, ULONG mode);
using PFN_DrvPaint = BOOL (*)(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush,
                              POINTL* brush_origin, MIX mix);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                                RECTL* extra_rects, RECTL* opaque_rect, BRUSHOBJ* foreground,
                                BRUSHOBJ* opaque, POINTL* brush_origin, MIX mix);
using PFN_DrvEscape = ULONG (*)(SURFOBJ* surface, ULONG escape, ULONG in_size, PVOID in,
                                ULONG out_size, PVOID out);
using PFN_DrvDrawEscape = ULONG (*)(SURFOBJ* surface, ULONG escape, CLIPOBJ* clip, RECTL* rect,
                                    ULONG in_size, PVOID in);
using PFN_DrvQueryFont = IFIMETRICS* (*)(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV pdev, ULONG_PTR file, ULONG face, ULONG mode,
                                       ULONG_PTR* id);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH glyph,
                                      GLYPHDATA* data, PVOID buffer, ULONG size);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV pdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                                           PVOID widths, ULONG count);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV pdev, FONTOBJ* font);
using PFN_DrvFontManagement = ULONG (*)(SURFOBJ* surface, FONTOBJ* font, ULONG mode, ULONG in_size,
                                        PVOID in, ULONG out_size, PVOID out);
using PFN_DrvLineTo = BOOL (*)(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1, LONG y1,
                               LONG x2, LONG y2, RECTL* bounds, MIX mix);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                   XFORMOBJ* transform, BRUSHOBJ* brush, POINTL* brush_origin,
                                   LINEATTRS* line, MIX mix);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                                 POINTL* brush_origin, MIX mix, FLONG options);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                          XFORMOBJ* transform, BRUSHOBJ* stroke_brush,
                                          LINEATTRS* line, BRUSHOBJ* fill_brush,
                                          POINTL* brush_origin, MIX fill_mix, FLONG options);

extern "C" {

// ---- Surfaces and palettes ----
// A bitmap of size and format. With bits null the engine allocates them (from the global
// allocator, cleared unless BMF_NOZEROINIT) with rows padded to 32 bits and ignores the stride;
// with bits given, stride is the distance between rows in bytes and the caller keeps the bits.
PELLA_PLATFORM_API HBITMAP EngCreateBitmap(SIZEL size, LONG stride, ULONG format, FLONG flags,
                                           PVOID bits);
// Associates a surface with a device: SURFOBJ hdev and dhpdev are set and the hooks recorded.
PELLA_PLATFORM_API BOOL EngAssociateSurface(HSURF surface, HDEV hdev, FLONG hooks);
PELLA_PLATFORM_API BOOL EngDeleteSurface(HSURF surface);
// The SURFOBJ of a surface handle, until EngUnlockSurface; null for an unknown handle.
PELLA_PLATFORM_API SURFOBJ* EngLockSurface(HSURF surface);
PELLA_PLATFORM_API void EngUnlockSurface(SURFOBJ* surface);
// An indexed palette of count colours (0x00RRGGBB), or a bit-field/RGB palette.
PELLA_PLATFORM_API HPALETTE EngCreatePalette(ULONG mode, ULONG count, ULONG* colors, FLONG red,
                                             FLONG green, FLONG blue);
PELLA_PLATFORM_API BOOL EngDeletePalette(HPALETTE palette);

// ---- Diagnostics ----
// A driver's message for whoever runs the job: the prefix, then the printf-style message with
// its arguments. The stand-in writes it as one line to standard error.
PELLA_PLATFORM_API void EngDebugPrint(const char* prefix, const char* format, va_list arguments);

// ---- Glyph sets ----
// The glyph set of a single-byte code page for count characters from first: each character's
// Unicode code maps to the glyph handle first + its position (its byte for first 0). One
// block from the global allocator that the caller frees with GlobalFree; null for an unknown
// code page or a range outside 0..255.
PELLA_PLATFORM_API FD_GLYPHSET* EngComputeGlyphSet(INT code_page, INT first, INT count);

// ---- Drawing ----
PELLA_PLATFORM_API BOOL EngLineTo(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush, LONG x1,
                                  LONG y1, LONG x2, LONG y2, RECTL* bounds, MIX mix);
PELLA_PLATFORM_API BOOL EngStrokePath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                      XFORMOBJ* transform, BRUSHOBJ* brush, POINTL* brush_origin,
                                      LINEATTRS* line, MIX mix);
PELLA_PLATFORM_API BOOL EngFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip, BRUSHOBJ* brush,
                                    POINTL* brush_origin, MIX mix, FLONG options);
PELLA_PLATFORM_API BOOL EngStrokeAndFillPath(SURFOBJ* surface, PATHOBJ* path, CLIPOBJ* clip,
                                             XFORMOBJ* transform, BRUSHOBJ* stroke_brush,
                                             LINEATTRS* line, BRUSHOBJ* fill_brush,
                                             POINTL* brush_origin, MIX fill_mix, FLONG options);
PELLA_PLATFORM_API BOOL EngPaint(SURFOBJ* surface, CLIPOBJ* clip, BRUSHOBJ* brush,
                                 POINTL* brush_origin, MIX mix);
PELLA_PLATFORM_API BOOL EngBitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip,
                                  XLATEOBJ* xlate, RECTL* target_rect, POINTL* source_point,
                                  POINTL* mask_point, BRUSHOBJ* brush, POINTL* brush_origin,
                                  ROP4 rop4);
PELLA_PLATFORM_API BOOL EngCopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* clip,
                                    XLATEOBJ* xlate, RECTL* target_rect, POINTL* source_point);
PELLA_PLATFORM_API BOOL EngStretchBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask,
                                      CLIPOBJ* clip, XLATEOBJ* xlate, COLORADJUSTMENT* adjustment,
                                      POINTL* halftone_origin, RECTL* target_rect,
                                      RECTL* source_rect, POINTL* mask_point, ULONG mode);
PELLA_PLATFORM_API BOOL EngTextOut(SURFOBJ* surface, STROBJ* string, FONTOBJ* font, CLIPOBJ* clip,
                                   RECTL* extra_rects, RECTL* opaque_rect, BRUSHOBJ* foreground,
                                   BRUSHOBJ* opaque, POINTL* brush_origin, MIX mix);

// ---- Paths ----
PELLA_PLATFORM_API PATHOBJ* EngCreatePath();
PELLA_PLATFORM_API void EngDeletePath(PATHOBJ* path);
PELLA_PLATFORM_API BOOL PATHOBJ_bMoveTo(PATHOBJ* path, POINTFIX point);
PELLA_PLATFORM_API BOOL PATHOBJ_bPolyLineTo(PATHOBJ* path, POINTFIX* points, ULONG count);
PELLA_PLATFORM_API BOOL PATHOBJ_bPolyBezierTo(PATHOBJ* path, POINTFIX* points, ULONG count);
PELLA_PLATFORM_API BOOL PATHOBJ_bCloseFigure(PATHOBJ* path);
// Enumeration: one PATHDATA record per call, TRUE while more follow. A subpath of lines and
// curves gives one record per run; the first record of a subpath holds its start point.
PELLA_PLATFORM_API void PATHOBJ_vEnumStart(PATHOBJ* path);
PELLA_PLATFORM_API BOOL PATHOBJ_bEnum(PATHOBJ* path, PATHDATA* data);
PELLA_PLATFORM_API void PATHOBJ_vGetBounds(PATHOBJ* path, RECTFX* bounds);

// ---- Clips ----
// A clip object that clips nothing (DC_TRIVIAL); the caller may set its bounds and complexity.
PELLA_PLATFORM_API CLIPOBJ* EngCreateClip();
PELLA_PLATFORM_API void EngDeleteClip(CLIPOBJ* clip);
// Starts an enumeration of the clip's rectangles in a direction; returns their count.
PELLA_PLATFORM_API ULONG CLIPOBJ_cEnumStart(CLIPOBJ* clip, BOOL all, ULONG type, ULONG direction,
                                            ULONG limit);
// Writes as many rectangles as fit in size bytes (an ENUMRECTS); TRUE while more follow.
PELLA_PLATFORM_API BOOL CLIPOBJ_bEnum(CLIPOBJ* clip, ULONG size, ULONG* rects);

// ---- Strings and fonts ----
PELLA_PLATFORM_API void STROBJ_vEnumStart(STROBJ* string);
// Gives the glyphs with their positions in batches; TRUE while more follow.
PELLA_PLATFORM_API BOOL STROBJ_bEnum(STROBJ* string, ULONG* count, GLYPHPOS** glyphs);
PELLA_PLATFORM_API XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* font);
PELLA_PLATFORM_API FD_GLYPHSET* FONTOBJ_pfdg(FONTOBJ* font);
PELLA_PLATFORM_API IFIMETRICS* FONTOBJ_pifi(FONTOBJ* font);

// ---- Transforms ----
// Writes the transform and returns its complexity (GX_*), DDI_ERROR when it cannot be read.
PELLA_PLATFORM_API ULONG XFORMOBJ_iGetXform(XFORMOBJ* transform, XFORML* out);
PELLA_PLATFORM_API BOOL XFORMOBJ_bApplyXform(XFORMOBJ* transform, ULONG mode, ULONG count, PVOID in,
                                             PVOID out);

// ---- Colour translation and brushes ----
// The destination index of a source colour (a palette index or a 0x00RRGGBB/0x00BBGGRR value).
PELLA_PLATFORM_API ULONG XLATEOBJ_iXlate(XLATEOBJ* xlate, ULONG color);
// A block of size bytes that lives as long as the brush; it becomes the brush's pvRbrush.
PELLA_PLATFORM_API PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* brush, ULONG size);
// The driver's realization, made by its DrvRealizeBrush on first use; null for solid brushes.
PELLA_PLATFORM_API PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* brush);

}  // extern "C"
