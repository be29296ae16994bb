// The BMP loader and drawer.
#include "config/sheets/bmp_loader.h"

#include <cstring>

#include "common/definitions/record_fields.h"

namespace pella::config {

namespace {

constexpr std::uint16_t kFileMagic = 0x4D42;  // "BM"
constexpr DWORD kFileHeaderSize = 14;
constexpr std::uint32_t kLargestInfoHeader = 124;  // the version 5 header
constexpr std::uint32_t kUncompressed = 0;         // BI_RGB
constexpr int kWaitCursor = 32514;                 // IDC_WAIT
constexpr COLORREF kWhite = 0xFFFFFF;
constexpr COLORREF kBlack = 0x000000;

// Reads exactly `size` bytes; false on a short read.
bool ReadExactly(HANDLE file, void* buffer, DWORD size) {
  DWORD count = 0;
  return ReadFile(file, buffer, size, &count, nullptr) && count == size;
}

DWORD Position(HANDLE file) {
  return SetFilePointer(file, 0, nullptr, FILE_CURRENT);
}

bool MoveTo(HANDLE file, DWORD position) {
  return SetFilePointer(file, static_cast<LONG>(position), nullptr, FILE_BEGIN) == position;
}

bool IsKnownBitCount(WORD bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// The bytes of the pixel rows: rows padded to 32 bits, the height as a magnitude (a negative
// height is a top-down picture). 0 when the sides or the bytes pass the caps.
std::uint32_t ImageBytes(const BITMAPINFOHEADER& header) {
  const std::int64_t width = header.biWidth;
  const std::int64_t height =
      header.biHeight < 0 ? -static_cast<std::int64_t>(header.biHeight) : header.biHeight;
  if (width < 1 || width > kDibMostSide || height < 1 || height > kDibMostSide) return 0;
  const std::uint64_t row =
      (static_cast<std::uint64_t>(header.biBitCount) * static_cast<std::uint64_t>(width) + 31) /
      32 * 4;
  const std::uint64_t bytes = row * static_cast<std::uint64_t>(height);
  return bytes > kDibMostImageBytes ? 0 : static_cast<std::uint32_t>(bytes);
}

// Reads the info or core header at the file's position into the holder.
bool ReadInfoHeader(DibImage* image) {
  std::uint8_t bytes[kLargestInfoHeader] = {};
  if (!ReadExactly(image->file, bytes, 4)) return false;
  const std::uint32_t size = LoadU32(bytes);
  BITMAPINFOHEADER& header = image->header;
  if (size == kDibCoreHeaderSize) {
    if (!ReadExactly(image->file, bytes + 4, kDibCoreHeaderSize - 4)) return false;
    header = BITMAPINFOHEADER{};
    header.biSize = kDibInfoHeaderSize;
    header.biWidth = LoadU16(bytes + 4);
    header.biHeight = LoadU16(bytes + 6);
    header.biPlanes = LoadU16(bytes + 8);
    header.biBitCount = LoadU16(bytes + 10);
    image->core_header = true;
    header.biClrUsed = DibColorCount(&header, true);
    return true;
  }
  if (size < kDibInfoHeaderSize || size > kLargestInfoHeader) return false;
  if (!ReadExactly(image->file, bytes + 4, size - 4)) return false;
  header.biSize = kDibInfoHeaderSize;
  header.biWidth = LoadI32(bytes + 4);
  header.biHeight = LoadI32(bytes + 8);
  header.biPlanes = LoadU16(bytes + 12);
  header.biBitCount = LoadU16(bytes + 14);
  header.biCompression = LoadU32(bytes + 16);
  header.biSizeImage = LoadU32(bytes + 20);
  header.biXPelsPerMeter = LoadI32(bytes + 24);
  header.biYPelsPerMeter = LoadI32(bytes + 28);
  header.biClrUsed = LoadU32(bytes + 32);
  header.biClrImportant = LoadU32(bytes + 36);
  image->core_header = false;
  return true;
}

// The header checks: a plain picture whose sizes agree with each other and the caps.
bool HeaderIsUsable(DibImage* image) {
  BITMAPINFOHEADER& header = image->header;
  if (header.biPlanes != 1 || !IsKnownBitCount(header.biBitCount) ||
      header.biCompression != kUncompressed)
    return false;
  const std::uint32_t needed = ImageBytes(header);
  if (needed == 0) return false;
  // A stated size below what the rows take would leave the drawing reading past the data.
  if (header.biSizeImage != 0 && header.biSizeImage < needed) return false;
  header.biSizeImage = needed;
  const std::uint32_t most_colours = header.biBitCount <= 8
                                         ? (1u << header.biBitCount)
                                         : static_cast<std::uint32_t>(kDibPaletteEntries);
  if (header.biClrUsed > most_colours) return false;
  if (header.biClrUsed == 0) header.biClrUsed = DibColorCount(&header, image->core_header);
  return true;
}

bool ReadPalette(DibImage* image) {
  const std::uint32_t count = DibColorCount(&image->header, image->core_header);
  if (count > kDibPaletteEntries) return false;
  const DWORD entry_size = image->core_header ? 3 : 4;
  std::uint8_t bytes[kDibPaletteEntries * 4];
  if (count && !ReadExactly(image->file, bytes, count * entry_size)) return false;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = bytes + i * entry_size;
    image->palette[i] = RGBQUAD{entry[0], entry[1], entry[2], 0};
  }
  image->palette_count = count;
  return true;
}

void CloseFile(DibImage* image) {
  if (image->file && image->file != INVALID_HANDLE_VALUE) CloseHandle(image->file);
  image->file = nullptr;
}

bool Fail(DibImage* image, int error) {
  image->error = error;
  CloseFile(image);
  return false;
}

}  // namespace

DibImage* CreateDibImage() {
  return static_cast<DibImage*>(GlobalAlloc(GPTR, sizeof(DibImage)));
}

std::uint32_t DibColorCount(const BITMAPINFOHEADER* header, bool core_header) {
  if (!header) return 0;
  if (!core_header && header->biClrUsed != 0) return header->biClrUsed;
  switch (header->biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

BOOL ReadDibHeaders(DibImage* image) {
  const DWORD start = Position(image->file);
  const DWORD file_size = GetFileSize(image->file, nullptr);
  std::uint8_t file_header[kFileHeaderSize] = {};
  DWORD count = 0;
  if (!ReadFile(image->file, file_header, kFileHeaderSize, &count, nullptr)) return FALSE;
  const bool has_file_header = count == kFileHeaderSize && LoadU16(file_header) == kFileMagic;
  if (!has_file_header && !MoveTo(image->file, start)) return FALSE;
  if (!ReadInfoHeader(image) || !HeaderIsUsable(image) || !ReadPalette(image)) return FALSE;
  if (has_file_header) {
    // The pixel data lies where the file header says: after the headers and the colour table,
    // and within the file.
    const std::uint32_t offset = LoadU32(file_header + 10);
    const DWORD after_headers = Position(image->file) - start;
    if (offset < after_headers || offset > file_size - start) return FALSE;
    if (!MoveTo(image->file, start + offset)) return FALSE;
  }
  return TRUE;
}

BOOL LoadDibFile(DibImage* image, const char* path) {
  if (!image || !path) return FALSE;
  image->error = kDibNoError;
  FreeDibBits(image);
  image->file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (image->file == INVALID_HANDLE_VALUE) {
    image->file = nullptr;
    image->error = kDibUnreadable;
    return FALSE;
  }
  if (!ReadDibHeaders(image)) return Fail(image, kDibBadHeader);
  const std::uint32_t size = image->header.biSizeImage;
  // A file that ends before its rows is refused before any memory is taken for them.
  const DWORD left = GetFileSize(image->file, nullptr) - Position(image->file);
  if (left < size) return Fail(image, kDibUnreadable);
  image->bits = static_cast<std::uint8_t*>(GlobalAlloc(GMEM_FIXED, size));
  if (!image->bits) return Fail(image, kDibBadHeader);
  if (!ReadExactly(image->file, image->bits, size)) {
    FreeDibBits(image);
    return Fail(image, kDibUnreadable);
  }
  CloseFile(image);
  return TRUE;
}

BOOL StretchDibImage(DibImage* image, HDC dc, const RECT* target, const RECT* source,
                     DWORD operation) {
  if (!image || !image->bits || !target || !source) return FALSE;
  // The header and the colour table as one block, as the drawing call takes them.
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD colours[kDibPaletteEntries];
  } info{};
  info.header = image->header;
  std::memcpy(info.colours, image->palette, sizeof info.colours);
  return StretchDIBits(dc, target->left, target->top, target->right - target->left,
                       target->bottom - target->top, source->left, source->top,
                       source->right - source->left, source->bottom - source->top, image->bits,
                       reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS, operation) != 0
             ? TRUE
             : FALSE;
}

BOOL DrawDibImage(DibImage* image, HDC dc, const RECT* rect) {
  if (!image || !rect) return FALSE;
  HCURSOR old_cursor = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(kWaitCursor)));
  BOOL drawn = FALSE;
  if (image->bits) {
    const LONG height =
        image->header.biHeight < 0 ? -image->header.biHeight : image->header.biHeight;
    const RECT source{0, 0, image->header.biWidth, height};
    drawn = StretchDibImage(image, dc, rect, &source, SRCCOPY);
  } else {
    HBRUSH brush = CreateSolidBrush(kWhite);
    HPEN pen = CreatePen(PS_SOLID, 1, kBlack);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    Rectangle(dc, rect->left, rect->top, rect->right, rect->bottom);
    MoveToEx(dc, rect->left, rect->top, nullptr);
    LineTo(dc, rect->right, rect->bottom);
    MoveToEx(dc, rect->right, rect->top, nullptr);
    LineTo(dc, rect->left, rect->bottom);
    SelectObject(dc, old_pen);
    SelectObject(dc, old_brush);
    DeleteObject(pen);
    DeleteObject(brush);
  }
  SetCursor(old_cursor);
  return drawn;
}

void FreeDibBits(DibImage* image) {
  if (!image || !image->bits) return;
  GlobalFree(image->bits);
  image->bits = nullptr;
}

void FreeDibImage(DibImage* image) {
  if (!image) return;
  FreeDibBits(image);
  CloseFile(image);
  GlobalFree(image);
}

}  // namespace pella::config
