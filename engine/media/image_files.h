// ImageExt: loading images by extension (TIFF by the engine's own reader, BMP through the system's
// bitmap loader, other pictures through the OLE picture loader) and saving them as TIFF or BMP; a load
// that fails leaves a black 64 x 64 placeholder and a message box.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/win32/windows_types.h"

class ByteOrder;
class File;
class ImageQ;

class ImageExt {
  public:
    ImageExt() = default;
    explicit ImageExt(ImageQ* imageToUse) : image(imageToUse) {}
    ~ImageExt() { image = nullptr; }

    bool Load(const char* path, ImageQ* target, bool useAlpha);
    bool Load(const char* path, ImageQ* target, uint32_t opts);
    bool LoadBmp(const char* path, ImageQ* target);
    bool LoadPicture(const char* path, ImageQ* target);
    bool FromBitmap(HBITMAP bitmap);
    bool Save(const char* path, ImageQ* source);
    bool SaveBmp(const char* path, HBITMAP bitmap);
    bool CopyToClipboard(ImageQ* source);

    // TIFF reader: uncompressed strips of bilevel, grey, RGB or RGBA pixels into a 24-bit pixel copy
    // with the extra sample as alpha map. Its refusals are printed to the standard output.
    bool LoadTiff(const char* path, ImageQ* target);
    // The same from a File already open for reading at any position (a file or bytes in memory).
    bool ReadTiff(File& file, ImageQ* target);
    bool ReadTiffDirectory(File& file, ByteOrder& order);
    bool ReadTiffTag(File& file, ByteOrder& order);
    bool ReadTiffStrips(File& file, ByteOrder& order);
    bool ReadTiffStrip(File& file, ByteOrder& order, int32_t stripOffset, int32_t firstRow);

    // TIFF writer: one uncompressed Intel-order strip of 8-bit RGB, or RGBA for images with a
    // transparency option; the screen (VIEWPORT) is written as RGB.
    bool SaveTiff(const char* path, ImageQ* source);
    bool WriteTiffDirectory(File& file, ByteOrder& order);
    bool WriteTiffTag(File& file, ByteOrder& order, int tag);
    bool WriteTiffValues(File& file, ByteOrder& order, int tag);
    bool WriteTiffPixels(File& file, ByteOrder& order);

    // The longest file row, and the widest bilevel row once unpacked, that the reader takes.
    static constexpr int TiffRowCapacity = 10000;

    ImageQ* image = nullptr;
    char path[260] = {};

    // TIFF state of the reader and the writer.
    int32_t tiffWidth = 0;
    int32_t tiffHeight = 0;
    int32_t sizeFormat = 0;
    int32_t tiffMode = 0;  // 0 bilevel, 1 grey, 2 RGB, 3 palette, 4 RGBA (four samples)
    int32_t extraSamples = 0;
    int32_t samplesPerPixel = 0;
    int32_t bitsArrayOffset = 0;
    int32_t redBits = 0;
    int32_t greenBits = 0;
    int32_t blueBits = 0;
    int32_t alphaBits = 0;
    int32_t grayBits = 0;
    int32_t compression = 0;
    int32_t photometric = 0;
    int32_t stripCount = 0;
    int32_t stripOffsets = 0;
    int32_t stripOffsetsType = 0;
    int32_t stripByteCounts = 0;
    int32_t rowsPerStrip = 0;
    int32_t bitsPerPixel = 0;
    int32_t bytesPerRow = 0;

  private:
    bool CheckTiffLayout();
    bool ReadTiffSampleBits(File& file, ByteOrder& order);
    bool FindTiffStrips(File& file, ByteOrder& order);
    void ConvertTiffRow(const uint8_t* row, const ByteOrder& order, int32_t y);

    // What the reader needs beyond the fields above to stay inside the file: its size, how many
    // offsets the StripOffsets entry holds and where its value field lies (a short array sits in it),
    // and the strips' offsets once checked.
    int64_t tiffFileSize = 0;
    int32_t stripOffsetsCount = 0;
    int32_t stripOffsetsField = 0;
    std::vector<int32_t> stripStarts;
    // Set by the writer when a transfer failed, so the save reports it.
    bool tiffWriteFailed = false;
};
