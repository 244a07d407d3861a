// ImageQ: an image with its pixel copy in one of the IMG_ layouts, an optional alpha map, the
// IMGOPT_ option word, its DirectDraw surface (and own Direct3D device as a render target), the
// row table of its surface and the derived copies the renderer's work-arounds draw.
#pragma once

#include <cstdint>

#include "platform/ddraw/ddraw.h"

class IDirect3DDevice7;

inline constexpr uint8_t IMG_ALPHAMAP = 0x01;
inline constexpr uint8_t IMG_EMBEDALPHA = 0x02;
inline constexpr uint8_t IMG_8BIT = 0x04;
inline constexpr uint8_t IMG_HIGHCOLOR = 0x10;
inline constexpr uint8_t IMG_TRUECOLOR = 0x20;
inline constexpr uint8_t IMG_TRUECOLOR32 = 0x40;
inline constexpr uint8_t IMG_ALPHAKEYED = 0x80;

inline constexpr uint32_t IMGOPT_ALPHA = 0x02;
inline constexpr uint32_t IMGOPT_COLORKEY = 0x04;
inline constexpr uint32_t IMGOPT_RENDERTARGET = 0x08;
inline constexpr uint32_t IMGOPT_PLAINSURFACE = 0x10;

inline constexpr int kImageRowTableSize = 4128;

class ImageQ {
  public:
    ImageQ();
    ~ImageQ();
    ImageQ(const ImageQ&) = delete;
    ImageQ& operator=(const ImageQ&) = delete;

    // Lifetime.
    void Reset();
    void Destroy();
    void FreePixels();
    void Size(int w, int h, uint8_t f);
    void Create(int w, int h, bool alpha);
    void Create(int w, int h, uint32_t opts);
    void Create(int w, int h, int opts) { Create(w, h, static_cast<uint32_t>(opts)); }
    bool Load(const char* path, bool useAlpha);
    bool Load(const char* colorPath, const char* alphaPath);
    bool LoadAlpha(const char* path);
    bool Save(const char* path);
    bool CopyToClipboard();
    void SetOptions(uint32_t opts);
    void Resize(int w, int h);
    void Recreate(int w, int h, uint32_t opts);

    // Format bits.
    static unsigned BytesPerPixel(uint8_t f);
    static unsigned FormatBit(uint8_t f);
    static unsigned HasAlphaMap(uint8_t f) { return f & IMG_ALPHAMAP; }
    unsigned BytesPerPixel() const { return BytesPerPixel(format); }
    void ClearFormatBits(uint8_t bits);
    void AddFormatBits(uint8_t bits) { format |= bits; }

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    void ResetFilterArea();

    // Preparation: conversion, alpha, surface and upload.
    void Prepare(uint32_t opts);
    void ConvertFormat(unsigned target);
    void MakeAlphaFromBlack();
    void AlphaToColorKey();
    void CreateSurface();
    void TransferToSurface();

    // Colour effects, limited to the filter area, which each resets to the whole image.
    void Fill(int r, int g, int b, int a);
    void Invert(bool keepHue);
    void AdjustBrightness(int add, float contrast);
    void AdjustLevels(int addR, int addG, int addB, int addA, float contrastR, float contrastG,
                      float contrastB, float contrastA);
    void AdjustSaturation(float s);
    void AdjustSaturation(float sR, float sG, float sB);
    void MakeGrayscale();
    void SetChannel(int channel, int value);
    void AddNoise(int amount);
    void AddNoise(int amountR, int amountG, int amountB, int amountA);
    void Blur(float radius);
    void Blur(float radiusR, float radiusG, float radiusB, float radiusA);

    // Hue changes through Lab colour, and the twenty ready recolourings.
    void LabEffect(int sourceA, int sourceB, float multiplierA, float multiplierB, float mixA, float mixB,
                   int condition0, int condition1, int condition2, int condition3);
    void ApplyColorPreset(int preset);

    // One colour between RGB (linear, 0 to 255) and CIE L*a*b* relative to D65.
    static void RgbToLab(int r, int g, int b, int& L, int& A, int& B);
    static void LabToRgb(int L, int A, int B, int& r, int& g, int& b);

    // Copies between images and single pixels. SetPixel and GetPixel tell whether the pixel was
    // in range (and so written or read).
    void CopyTo(ImageQ* target);
    void ApplyAsAlpha(ImageQ* target);
    bool SetPixel(int x, int y, int r, int g, int b, int a);
    bool GetPixel(int x, int y, int* r, int* g, int* b, int* a);
    void DrawInto(ImageQ* target, float angle, float scale);

    IDirectDrawSurface7* surface = nullptr;
    int32_t surfaceKind = 0;
    int32_t surfaceWidth = 0;
    int32_t surfaceHeight = 0;
    int32_t surfaceBits = 0;
    IDirect3DDevice7* device = nullptr;
    uint8_t* pixels = nullptr;
    uint8_t* alphaMap = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pixelCount = 0;
    uint32_t options = 0;
    uint8_t format = 0;
    char state = 0;
    char name[262] = {};
    int32_t rowOffsets[kImageRowTableSize] = {};
    int32_t filterArea[4] = {};
    ImageQ* derivedCopies[3] = {};
    float scaleX = 1;
    float scaleY = 1;
    bool hasContent = false;

  private:
    void ShrinkPixelsInPlace(int bytesPerPixel);
};
