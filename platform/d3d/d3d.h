// Direct3D 7 as the engine uses it: the Direct3D object obtained from DirectDraw, and the device
// that draws pre-transformed triangles into a DirectDraw surface with the software rasteriser.
//
// Names and values are Direct3D 7's; only what the engine calls is here.
#pragma once

#include <cstdint>

#include "platform/com/unknown.h"
#include "platform/win32/windows_types.h"

// Gives callers the codes, structures and two abstract interfaces they need to draw through
// Direct3D 7. IDirect3D7 lists and creates devices; an IDirect3DDevice7 is then steered by
// numbered render states and texture-stage states, a bound texture and a viewport, which a later
// draw puts to use. Draws belong between BeginScene and EndScene, and failures come back as
// HRESULT codes. The DirectDraw types are only declared here, so code that looks inside them needs
// DirectDraw's own header.
class IDirectDrawSurface7;
class IDirectDraw7;
struct DDPIXELFORMAT;

using D3DVALUE = float;
using D3DCOLOR = DWORD;

// ---- Result codes ----------------------------------------------------------------------------
constexpr HRESULT D3D_OK = 0;
// Adds the code to a base whose top bit is set, which marks the HRESULT as a failure. The base's
// low 16 bits are zero, so a small code drops in without a carry: 2072 is 0x818 and gives
// 0x88760818.
constexpr HRESULT MakeD3dError(int code) {
    return static_cast<HRESULT>(0x88760000u + code);
}
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = MakeD3dError(2072);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLOROPERATION = MakeD3dError(2073);
constexpr HRESULT D3DERR_UNSUPPORTEDCOLORARG = MakeD3dError(2074);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAOPERATION = MakeD3dError(2075);
constexpr HRESULT D3DERR_UNSUPPORTEDALPHAARG = MakeD3dError(2076);
constexpr HRESULT D3DERR_TOOMANYOPERATIONS = MakeD3dError(2077);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREFILTER = MakeD3dError(2078);
constexpr HRESULT D3DERR_CONFLICTINGRENDERSTATE = MakeD3dError(2081);
constexpr HRESULT D3DERR_UNSUPPORTEDTEXTUREFILTER = MakeD3dError(2082);
constexpr HRESULT D3DERR_CONFLICTINGTEXTUREPALETTE = MakeD3dError(2086);
// BeginScene returns this when a scene is already open; the code after it answers EndScene and
// DrawPrimitive when none is.
constexpr HRESULT D3DERR_SCENE_IN_SCENE = MakeD3dError(730);
constexpr HRESULT D3DERR_SCENE_NOT_IN_SCENE = MakeD3dError(731);
constexpr HRESULT D3DERR_INVALIDVERTEXTYPE = MakeD3dError(1907);
// 450 is 0x1C2, so the value is 0x887601C2. It must equal DirectDraw's code, because callers may
// test for either name.
constexpr HRESULT D3D_DDERR_SURFACELOST = MakeD3dError(450);  // DirectDraw's DDERR_SURFACELOST
constexpr HRESULT D3D_DDERR_INVALIDPARAMS = E_INVALIDARG;     // DirectDraw's DDERR_INVALIDPARAMS

// An enumeration callback returns this to stop and D3DENUMRET_OK to go on. Zero is also D3D_OK, so
// a callback that ends with D3D_OK stops the enumeration.
constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

// ---- Device types ----------------------------------------------------------------------------
inline constexpr GUID IID_IDirect3D7 = {
    0xf5049e77, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};
// These identifiers name the kind of device to create, and the device compares against them to
// decide which capabilities it reports.
inline constexpr GUID IID_IDirect3DRGBDevice = {
    0xa4665c60, 0x2673, 0x11cf, {0xa3, 0x1a, 0x00, 0xaa, 0x00, 0xb9, 0x33, 0x56}};
inline constexpr GUID IID_IDirect3DHALDevice = {
    0x84e63de0, 0x46aa, 0x11cf, {0x81, 0x6f, 0x00, 0x00, 0xc0, 0x20, 0x15, 0x6e}};
inline constexpr GUID IID_IDirect3DMMXDevice = {
    0x881949a1, 0xd6f3, 0x11d0, {0x89, 0xab, 0x00, 0xa0, 0xc9, 0x05, 0x41, 0x29}};
// A device of this type checks the arguments of a draw but puts down no pixels.
inline constexpr GUID IID_IDirect3DNullDevice = {
    0x8767df22, 0xbacc, 0x11d1, {0x89, 0x69, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};
// Differs from IID_IDirect3D7 only in the last digit of the first field, 78 against 77, so the two
// are easily confused.
inline constexpr GUID IID_IDirect3DTnLHalDevice = {
    0xf5049e78, 0x4861, 0x11d2, {0xa4, 0x07, 0x00, 0xa0, 0xc9, 0x06, 0x29, 0xa8}};

// ---- Render states -----------------------------------------------------------------------------
using D3DRENDERSTATETYPE = DWORD;
// The numbers are indices into the device's table of render states, so each has to stay below
// kD3dRenderStateCount.
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ANTIALIAS = 2;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREPERSPECTIVE = 4;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ZENABLE = 7;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FILLMODE = 8;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_SHADEMODE = 9;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ZWRITEENABLE = 14;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHATESTENABLE = 15;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_LASTPIXEL = 16;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_SRCBLEND = 19;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_DESTBLEND = 20;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_CULLMODE = 22;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ZFUNC = 23;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHAREF = 24;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHAFUNC = 25;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_DITHERENABLE = 26;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_ALPHABLENDENABLE = 27;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_FOGENABLE = 28;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_SPECULARENABLE = 29;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_COLORKEYENABLE = 41;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_STENCILENABLE = 52;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_TEXTUREFACTOR = 60;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_CLIPPING = 136;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_LIGHTING = 137;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_AMBIENT = 139;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_COLORVERTEX = 141;
constexpr D3DRENDERSTATETYPE D3DRENDERSTATE_COLORKEYBLENDENABLE = 144;
// The table is larger than the highest state named above, 144. A state without a name here can
// still be stored and read back; an index of 256 or more is refused.
constexpr DWORD kD3dRenderStateCount = 256;

constexpr DWORD D3DANTIALIAS_NONE = 0;
constexpr DWORD D3DZB_FALSE = 0;
constexpr DWORD D3DZB_TRUE = 1;
constexpr DWORD D3DSHADE_FLAT = 1;
constexpr DWORD D3DSHADE_GOURAUD = 2;
constexpr DWORD D3DFILL_SOLID = 3;
// The device casts these numbers straight to the rasteriser's cull mode, so both numberings must
// agree.
constexpr DWORD D3DCULL_NONE = 1;
constexpr DWORD D3DCULL_CW = 2;
constexpr DWORD D3DCULL_CCW = 3;

// Compare functions run from 1 to 8 and are cast to the rasteriser's own enum. Zero is no
// function: the device then uses less-or-equal for depth and always for the alpha test.
constexpr DWORD D3DCMP_NEVER = 1;
constexpr DWORD D3DCMP_LESS = 2;
constexpr DWORD D3DCMP_EQUAL = 3;
constexpr DWORD D3DCMP_LESSEQUAL = 4;
constexpr DWORD D3DCMP_GREATER = 5;
constexpr DWORD D3DCMP_NOTEQUAL = 6;
constexpr DWORD D3DCMP_GREATEREQUAL = 7;
constexpr DWORD D3DCMP_ALWAYS = 8;

// Blend factors run from 1 to 13, so each fits in four bits and a source and destination pair fits
// in one byte.
constexpr DWORD D3DBLEND_ZERO = 1;
constexpr DWORD D3DBLEND_ONE = 2;
constexpr DWORD D3DBLEND_SRCCOLOR = 3;
constexpr DWORD D3DBLEND_INVSRCCOLOR = 4;
constexpr DWORD D3DBLEND_SRCALPHA = 5;
constexpr DWORD D3DBLEND_INVSRCALPHA = 6;
constexpr DWORD D3DBLEND_DESTALPHA = 7;
constexpr DWORD D3DBLEND_INVDESTALPHA = 8;
constexpr DWORD D3DBLEND_DESTCOLOR = 9;
constexpr DWORD D3DBLEND_INVDESTCOLOR = 10;
constexpr DWORD D3DBLEND_SRCALPHASAT = 11;
constexpr DWORD D3DBLEND_BOTHSRCALPHA = 12;
constexpr DWORD D3DBLEND_BOTHINVSRCALPHA = 13;

// ---- Texture-stage states ----------------------------------------------------------------------
using D3DTEXTURESTAGESTATETYPE = DWORD;
// Like render states, these are indices, here into one table for each stage.
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLOROP = 1;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG1 = 2;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_COLORARG2 = 3;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAOP = 4;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG1 = 5;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ALPHAARG2 = 6;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_TEXCOORDINDEX = 11;
// Writing this state also writes the U and V states below it. Writing U or V alone leaves this one
// unchanged, so reading it back need not describe both directions.
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESS = 12;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESSU = 13;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_ADDRESSV = 14;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_BORDERCOLOR = 15;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MAGFILTER = 16;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MINFILTER = 17;
constexpr D3DTEXTURESTAGESTATETYPE D3DTSS_MIPFILTER = 18;
constexpr DWORD kD3dTextureStageStateCount = 32;
// Eight stages can be set and read back, but the device samples only stage 0.
constexpr DWORD kD3dTextureStages = 8;

// Operations 1 to 11 are contiguous and the dot product stands apart at 24, so a plain range test
// up to 24 would wrongly admit 12 to 23.
constexpr DWORD D3DTOP_DISABLE = 1;
constexpr DWORD D3DTOP_SELECTARG1 = 2;
constexpr DWORD D3DTOP_SELECTARG2 = 3;
constexpr DWORD D3DTOP_MODULATE = 4;
constexpr DWORD D3DTOP_MODULATE2X = 5;
constexpr DWORD D3DTOP_MODULATE4X = 6;
constexpr DWORD D3DTOP_ADD = 7;
constexpr DWORD D3DTOP_ADDSIGNED = 8;
constexpr DWORD D3DTOP_ADDSIGNED2X = 9;
constexpr DWORD D3DTOP_SUBTRACT = 10;
constexpr DWORD D3DTOP_ADDSMOOTH = 11;
constexpr DWORD D3DTOP_DOTPRODUCT3 = 24;

// The low four bits select the source of an argument; the complement and alpha-replicate bits are
// added to it. An inverted texture colour is 0x2 | 0x10 = 0x12, and D3DTA_SELECTMASK recovers the
// 0x2.
constexpr DWORD D3DTA_DIFFUSE = 0x0;
constexpr DWORD D3DTA_CURRENT = 0x1;
constexpr DWORD D3DTA_TEXTURE = 0x2;
constexpr DWORD D3DTA_TFACTOR = 0x3;
constexpr DWORD D3DTA_SPECULAR = 0x4;
constexpr DWORD D3DTA_SELECTMASK = 0xF;
constexpr DWORD D3DTA_COMPLEMENT = 0x10;
constexpr DWORD D3DTA_ALPHAREPLICATE = 0x20;

constexpr DWORD D3DTADDRESS_WRAP = 1;
constexpr DWORD D3DTADDRESS_MIRROR = 2;
constexpr DWORD D3DTADDRESS_CLAMP = 3;
constexpr DWORD D3DTADDRESS_BORDER = 4;
// Point and linear have the same values for magnifying and minifying, which lets the device
// translate both with one function.
constexpr DWORD D3DTFG_POINT = 1;
constexpr DWORD D3DTFG_LINEAR = 2;
constexpr DWORD D3DTFN_POINT = 1;
constexpr DWORD D3DTFN_LINEAR = 2;
constexpr DWORD D3DTFP_NONE = 1;

// ---- Vertices and primitives -------------------------------------------------------------------
constexpr DWORD D3DFVF_XYZ = 0x002;
// The position kind is a value under D3DFVF_POSITION_MASK, not an independent flag, and must be
// compared after masking. The device accepts only this kind, whose x, y, z and rhw take 16 bytes.
constexpr DWORD D3DFVF_XYZRHW = 0x004;
constexpr DWORD D3DFVF_POSITION_MASK = 0x00E;
constexpr DWORD D3DFVF_NORMAL = 0x010;
// Stands for four bytes that carry no data the device reads but still move the later fields along.
constexpr DWORD D3DFVF_RESERVED1 = 0x020;
constexpr DWORD D3DFVF_DIFFUSE = 0x040;
constexpr DWORD D3DFVF_SPECULAR = 0x080;
// Holds a count rather than flags: D3DFVF_TEX2 is 0x200, and shifted right by 8 it gives two
// coordinate sets.
constexpr DWORD D3DFVF_TEXCOUNT_MASK = 0xF00;
constexpr DWORD D3DFVF_TEXCOUNT_SHIFT = 8;
constexpr DWORD D3DFVF_TEX0 = 0x000;
constexpr DWORD D3DFVF_TEX1 = 0x100;
constexpr DWORD D3DFVF_TEX2 = 0x200;

using D3DPRIMITIVETYPE = DWORD;
// The three triangle kinds are the contiguous values 4 to 6, which DrawPrimitive relies on to turn
// away points and lines with a range test.
constexpr D3DPRIMITIVETYPE D3DPT_POINTLIST = 1;
constexpr D3DPRIMITIVETYPE D3DPT_LINELIST = 2;
constexpr D3DPRIMITIVETYPE D3DPT_LINESTRIP = 3;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLELIST = 4;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLESTRIP = 5;
constexpr D3DPRIMITIVETYPE D3DPT_TRIANGLEFAN = 6;

// The flags combine. Asking for the depth clear on a device without a z-buffer fails the whole
// call, colour included.
constexpr DWORD D3DCLEAR_TARGET = 0x1;
constexpr DWORD D3DCLEAR_ZBUFFER = 0x2;
constexpr DWORD D3DCLEAR_STENCIL = 0x4;

// ---- Capabilities --------------------------------------------------------------------------------
constexpr DWORD D3DPTEXTURECAPS_PERSPECTIVE = 0x1;
// This bit and D3DPTEXTURECAPS_SQUAREONLY are limits on texture sizes, whereas their neighbours
// state abilities.
constexpr DWORD D3DPTEXTURECAPS_POW2 = 0x2;
constexpr DWORD D3DPTEXTURECAPS_ALPHA = 0x4;
constexpr DWORD D3DPTEXTURECAPS_TRANSPARENCY = 0x8;
constexpr DWORD D3DPTEXTURECAPS_SQUAREONLY = 0x20;
constexpr DWORD D3DDEVCAPS_FLOATTLVERTEX = 0x1;
constexpr DWORD D3DDEVCAPS_EXECUTESYSTEMMEMORY = 0x10;
constexpr DWORD D3DDEVCAPS_TLVERTEXSYSTEMMEMORY = 0x40;
constexpr DWORD D3DDEVCAPS_TEXTURESYSTEMMEMORY = 0x100;
constexpr DWORD D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400;
constexpr DWORD D3DDEVCAPS_HWRASTERIZATION = 0x80000;
constexpr DWORD D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x10000;

// Most fields are bit masks in which value n of the matching constants is bit n - 1: D3DCMP_ALWAYS
// is 8 and therefore bit 7, 0x80.
struct D3DPRIMCAPS {
    DWORD dwSize;
    DWORD dwMiscCaps;
    DWORD dwRasterCaps;
    DWORD dwZCmpCaps;
    DWORD dwSrcBlendCaps;
    DWORD dwDestBlendCaps;
    DWORD dwAlphaCmpCaps;
    DWORD dwShadeCaps;
    DWORD dwTextureCaps;
    DWORD dwTextureFilterCaps;
    DWORD dwTextureBlendCaps;
    DWORD dwTextureAddressCaps;
    DWORD dwStippleWidth;
    DWORD dwStippleHeight;
};

// The device zeroes the whole structure before filling it, so a capability it does not mention
// reads as none.
struct D3DDEVICEDESC7 {
    DWORD dwDevCaps;
    D3DPRIMCAPS dpcLineCaps;
    D3DPRIMCAPS dpcTriCaps;
    // Holds depth flags that can be combined, not a number of bits.
    DWORD dwDeviceRenderBitDepth;
    DWORD dwDeviceZBufferBitDepth;
    DWORD dwMinTextureWidth;
    DWORD dwMinTextureHeight;
    DWORD dwMaxTextureWidth;
    DWORD dwMaxTextureHeight;
    DWORD dwMaxTextureRepeat;
    DWORD dwMaxTextureAspectRatio;
    DWORD dwMaxAnisotropy;
    D3DVALUE dvGuardBandLeft;
    D3DVALUE dvGuardBandTop;
    D3DVALUE dvGuardBandRight;
    D3DVALUE dvGuardBandBottom;
    D3DVALUE dvExtentsAdjust;
    DWORD dwStencilCaps;
    DWORD dwFVFCaps;
    DWORD dwTextureOpCaps;
    WORD wMaxTextureBlendStages;
    WORD wMaxSimultaneousTextures;
    DWORD dwMaxActiveLights;
    D3DVALUE dvMaxVertexW;
    GUID deviceGUID;
    WORD wMaxUserClipPlanes;
    WORD wMaxVertexBlendMatrices;
    DWORD dwVertexProcessingCaps;
    DWORD dwReserved1;
    DWORD dwReserved2;
    DWORD dwReserved3;
    DWORD dwReserved4;
};

// Measured in pixels of the render target, which the rectangle must not leave. The device hands
// the rasteriser the position and size only; the depth range is stored and returned by
// GetViewport.
struct D3DVIEWPORT7 {
    DWORD dwX;
    DWORD dwY;
    DWORD dwWidth;
    DWORD dwHeight;
    D3DVALUE dvMinZ;
    D3DVALUE dvMaxZ;
};

// The second corner is exclusive: {10, 20, 30, 50} covers 20 by 30 pixels. The corners are signed
// and may lie outside the viewport, since Clear cuts them to it.
struct D3DRECT {
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

using LPD3DENUMDEVICESCALLBACK7 = HRESULT (*)(char* description, char* name, D3DDEVICEDESC7* desc,
                                              void* context);
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, void* context);

// ---- Interfaces ------------------------------------------------------------------------------------
class IDirect3DDevice7 : public IUnknown {
  public:
    virtual HRESULT GetCaps(D3DDEVICEDESC7* desc) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) = 0;
    // The device keeps its own reference to the texture until another is set or the device goes
    // away. Null unbinds.
    virtual HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) = 0;
    virtual HRESULT SetViewport(D3DVIEWPORT7* viewport) = 0;
    virtual HRESULT GetViewport(D3DVIEWPORT7* viewport) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    virtual HRESULT Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z,
                          DWORD stencil) = 0;
    // The vertex format alone fixes the distance between vertices, and count is in vertices, not
    // triangles.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count,
                                  DWORD flags) = 0;
    virtual HRESULT ValidateDevice(DWORD* passes) = 0;
    // Hands the caller a reference of its own, which the caller must release.
    virtual HRESULT GetRenderTarget(IDirectDrawSurface7** surface) = 0;
};

class IDirect3D7 : public IUnknown {
  public:
    virtual HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context) = 0;
    virtual HRESULT CreateDevice(REFCLSID type, IDirectDrawSurface7* surface, IDirect3DDevice7** device) = 0;
    virtual HRESULT EnumZBufferFormats(REFCLSID type, LPD3DENUMPIXELFORMATSCALLBACK callback,
                                       void* context) = 0;
};
