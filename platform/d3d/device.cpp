// The Direct3D 7 device on the software rasteriser.
#include "platform/d3d/device.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/d3d/surface_access.h"
#include "platform/host/host.h"

namespace d3d_internal {
namespace {

// Never destroyed: game globals release their devices after main returns.
std::vector<Device*>& LiveDevices() {
    // Built on the first call, so a device created during static initialisation already finds the
    // list. The pointers do not own their devices: the constructor adds one and the destructor
    // takes it out.
    static auto* devices = new std::vector<Device*>;
    return *devices;
}

// Lets the host make a named call fail. An empty result means carry on; otherwise the caller
// returns the value as its HRESULT before it changes anything.
std::optional<int32_t> Injected(const char* call) {
    return host::CurrentHost().InjectedFailure(call);
}

// Direct3D 7's own render-state defaults (z-buffering follows the attached z-buffer).
void SetDefaultRenderStates(std::array<DWORD, kD3dRenderStateCount>& states, bool hasZBuffer) {
    // Zero first, so that states not set below, such as alpha testing, blending, dithering and
    // colour keying, start switched off.
    states.fill(0);
    states[D3DRENDERSTATE_TEXTUREPERSPECTIVE] = TRUE;
    states[D3DRENDERSTATE_ZENABLE] = hasZBuffer ? D3DZB_TRUE : D3DZB_FALSE;
    states[D3DRENDERSTATE_FILLMODE] = D3DFILL_SOLID;
    states[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
    states[D3DRENDERSTATE_ZWRITEENABLE] = TRUE;
    states[D3DRENDERSTATE_LASTPIXEL] = TRUE;
    // One and zero together leave the source colour as it is, so enabling blending without
    // choosing factors changes nothing.
    states[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
    states[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
    states[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
    states[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
    states[D3DRENDERSTATE_ALPHAREF] = 0;
    states[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
    // Opaque white, the neutral value when a stage multiplies by the factor.
    states[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFF;
    states[D3DRENDERSTATE_CLIPPING] = TRUE;
    states[D3DRENDERSTATE_LIGHTING] = TRUE;
    states[D3DRENDERSTATE_COLORVERTEX] = TRUE;
}

// Only stage 0 starts active. The later ones start disabled, which ValidateDevice requires of
// stage 1.
void SetDefaultStageStates(
    std::array<std::array<DWORD, kD3dTextureStageStateCount>, kD3dTextureStages>& stages) {
    for (DWORD stage = 0; stage < kD3dTextureStages; ++stage) {
        auto& s = stages[stage];
        s.fill(0);
        s[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        s[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        s[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        s[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        s[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        s[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the coordinate set of its own number.
        s[D3DTSS_TEXCOORDINDEX] = stage;
        s[D3DTSS_ADDRESS] = s[D3DTSS_ADDRESSU] = s[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
        s[D3DTSS_MAGFILTER] = D3DTFG_POINT;
        s[D3DTSS_MINFILTER] = D3DTFN_POINT;
        s[D3DTSS_MIPFILTER] = D3DTFP_NONE;
    }
}

// Accepts 1 to 11 and 24, and so refuses zero and the gap from 12 to 23.
bool SupportedOp(DWORD op) {
    return (op >= D3DTOP_DISABLE && op <= D3DTOP_ADDSMOOTH) || op == D3DTOP_DOTPRODUCT3;
}

// Everything other than point becomes linear, unknown values included. It serves minification too,
// because point is 1 in both numberings.
d3d_raster::TextureFilter FilterOf(DWORD value) {
    return value == D3DTFG_POINT ? d3d_raster::TextureFilter::Point : d3d_raster::TextureFilter::Linear;
}

// The cast needs the rasteriser's enum to use Direct3D's numbers. 4 becomes border, while 0 or 5
// falls back to wrap.
d3d_raster::TextureAddress AddressOf(DWORD value) {
    return value >= D3DTADDRESS_WRAP && value <= D3DTADDRESS_BORDER
               ? static_cast<d3d_raster::TextureAddress>(value)
               : d3d_raster::TextureAddress::Wrap;
}

// Replaces a value outside the range rather than moving it to the nearest end: 9 in the range 1 to
// 8 gives the fallback, not 8. That keeps a number without an enumerator out of the rasteriser.
template <typename Enum>
Enum Clamped(DWORD value, DWORD low, DWORD high, Enum fallback) {
    return value >= low && value <= high ? static_cast<Enum>(value) : fallback;
}

// Reads the vertices of a pre-transformed format into the rasteriser's form.
struct VertexLayout {
    // Bytes from one vertex to the next, including fields the device skips.
    DWORD stride = 0;
    // Minus one marks a field the format lacks. A real offset is at least 16, since the position
    // comes first.
    int diffuseOffset = -1;
    int specularOffset = -1;
    int texOffset = -1;
};
// Walks the fields in the fixed order of a flexible vertex format, adding up offsets. For 0x144
// (transformed position, diffuse, one texture set) diffuse is at 16, the coordinates are at 20 and
// the stride is 28. The layout must arrive freshly initialised, because absent fields are not
// written.
bool LayoutOfFormat(DWORD format, VertexLayout& layout) {
    if ((format & D3DFVF_POSITION_MASK) != D3DFVF_XYZRHW) {
        return false;  // the engine sends only transformed vertices; this device does not transform
    }
    DWORD offset = 16;
    if (format & D3DFVF_RESERVED1) {
        offset += 4;
    }
    if (format & D3DFVF_DIFFUSE) {
        layout.diffuseOffset = static_cast<int>(offset);
        offset += 4;
    }
    if (format & D3DFVF_SPECULAR) {
        layout.specularOffset = static_cast<int>(offset);
        offset += 4;
    }
    // Only the first coordinate set is read, but each one counts towards the stride at two floats,
    // or 8 bytes. Leaving out the others would misplace every vertex after the first.
    const DWORD textures = (format & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (textures > 0) {
        layout.texOffset = static_cast<int>(offset);
    }
    offset += 8 * textures;
    layout.stride = offset;
    return true;
}

// Copies byte by byte because the caller's buffer need not be aligned for floats. Fields missing
// from the format keep the values a RasterVertex starts with.
d3d_raster::RasterVertex ReadVertex(const uint8_t* bytes, const VertexLayout& layout) {
    d3d_raster::RasterVertex v;
    std::memcpy(&v.x, bytes, 4);
    std::memcpy(&v.y, bytes + 4, 4);
    std::memcpy(&v.z, bytes + 8, 4);
    std::memcpy(&v.rhw, bytes + 12, 4);
    if (layout.diffuseOffset >= 0) {
        std::memcpy(&v.diffuse, bytes + layout.diffuseOffset, 4);
    }
    if (layout.specularOffset >= 0) {
        std::memcpy(&v.specular, bytes + layout.specularOffset, 4);
    }
    if (layout.texOffset >= 0) {
        std::memcpy(&v.u, bytes + layout.texOffset, 4);
        std::memcpy(&v.v, bytes + layout.texOffset + 4, 4);
    }
    return v;
}

}  // namespace

// Takes references to the target and its z-buffer so that both outlive the device's draws. The
// z-buffer is looked up only here, so one attached to the surface later is not used by this
// device.
Device::Device(const GUID& type, IDirectDrawSurface7* surface)
    : type_(type), surface_(surface), queue_(d3d_raster::DrawThreading::FromEnvironment()) {
    const SurfaceAccess& access = CurrentSurfaceAccess();
    access.addRef(surface_);
    zBuffer_ = access.attachedZBuffer(surface_);
    if (zBuffer_ != nullptr) {
        access.addRef(zBuffer_);
    }
    // Remembered because a surface can be lost and restored between two checks. It then no longer
    // reports itself lost, but its count has moved on.
    lossCountAtCreation_ = access.lossCount(surface_);
    nullDevice_ = type == IID_IDirect3DNullDevice;
    const ddraw_internal::SurfaceMemory memory = access.memoryOf(surface_);
    viewport_ =
        D3DVIEWPORT7{0, 0, static_cast<DWORD>(memory.width), static_cast<DWORD>(memory.height), 0.f, 1.f};
    SetDefaultRenderStates(renderStates_, zBuffer_ != nullptr);
    SetDefaultStageStates(stageStates_);
    // From here on FlushDrawsUsing reaches this device.
    LiveDevices().push_back(this);
}

// Draws what is queued while the surfaces are still held, then leaves the live list before
// releasing them, so that a flush requested during a release cannot find a device that is half
// destroyed.
Device::~Device() {
    FlushDraws();
    std::vector<Device*>& live = LiveDevices();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    const SurfaceAccess& access = CurrentSurfaceAccess();
    if (texture_ != nullptr) {
        access.release(texture_);
    }
    if (zBuffer_ != nullptr) {
        access.release(zBuffer_);
    }
    access.release(surface_);
}

const std::vector<Device*>& Device::Live() {
    return LiveDevices();
}

// A surface matters here if queued work writes to it or samples it. A texture that is bound but
// not yet used by a queued draw needs no flush.
void Device::FlushIfUsing(IDirectDrawSurface7* surface) {
    if (queue_.Empty()) {
        return;
    }
    // Without a z-buffer zBuffer_ is null, so the null test keeps a null surface from matching it.
    if (surface == surface_ || (surface != nullptr && surface == zBuffer_) ||
        std::find(queuedTextures_.begin(), queuedTextures_.end(), surface) != queuedTextures_.end()) {
        FlushDraws();
    }
}

// Runs the queue before dropping the texture references, as those references may be all that keeps
// the textures alive until they are sampled.
void Device::FlushDraws() {
    queue_.Flush();
    const SurfaceAccess& access = CurrentSurfaceAccess();
    for (IDirectDrawSurface7* texture : queuedTextures_) {
        access.release(texture);
    }
    queuedTextures_.clear();
}

// Tells whether a surface that the next draw would touch is busy, in which case drawing bypasses
// the queue. The isBusy hook is optional; without it nothing counts as busy.
bool Device::AnyBusy() const {
    const SurfaceAccess& access = CurrentSurfaceAccess();
    if (access.isBusy == nullptr) {
        return false;
    }
    return access.isBusy(surface_) || (zBuffer_ != nullptr && access.isBusy(zBuffer_)) ||
           (texture_ != nullptr && access.isBusy(texture_));
}

// Asks each device in turn, since one surface may be the target of one device and a queued texture
// of another.
void FlushDrawsUsing(IDirectDrawSurface7* surface) {
    for (Device* device : LiveDevices()) {
        device->FlushIfUsing(surface);
    }
}

// Null is stored on refusal, as COM expects, so the caller is not left with a stale pointer.
HRESULT Device::QueryInterface(REFIID riid, void** object) {
    (void)riid;  // the device answers for no other interface
    if (object == nullptr) {
        return E_POINTER;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

// Builds the description from the device type and the host's profile. The type affects only the
// hardware bits and the returned identifier; texture limits come from the profile.
void Device::Describe(const GUID& type, D3DDEVICEDESC7* desc) {
    const host::Direct3DProfile profile = host::CurrentHost().Direct3D();
    *desc = D3DDEVICEDESC7{};
    const bool hardware = type == IID_IDirect3DHALDevice || type == IID_IDirect3DTnLHalDevice;
    desc->dwDevCaps = D3DDEVCAPS_FLOATTLVERTEX | D3DDEVCAPS_EXECUTESYSTEMMEMORY |
                      D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                      D3DDEVCAPS_DRAWPRIMTLVERTEX | (hardware ? D3DDEVCAPS_HWRASTERIZATION : 0) |
                      (type == IID_IDirect3DTnLHalDevice ? D3DDEVCAPS_HWTRANSFORMANDLIGHT : 0);
    D3DPRIMCAPS caps{};
    caps.dwSize = sizeof(D3DPRIMCAPS);
    caps.dwZCmpCaps = caps.dwAlphaCmpCaps = 0xFF;         // all eight compare functions
    caps.dwSrcBlendCaps = caps.dwDestBlendCaps = 0x1FFF;  // the thirteen blend factors
    caps.dwTextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_TRANSPARENCY |
                         (profile.texturesPowerOfTwo ? D3DPTEXTURECAPS_POW2 : 0) |
                         (profile.texturesSquareOnly ? D3DPTEXTURECAPS_SQUAREONLY : 0);
    caps.dwTextureFilterCaps = 0x3;   // nearest and linear
    caps.dwTextureAddressCaps = 0xF;  // wrap, mirror, clamp, border
    desc->dpcLineCaps = caps;
    desc->dpcTriCaps = caps;
    desc->dwDeviceRenderBitDepth = 0x100 | 0x400;  // 16 and 32 bits
    desc->dwDeviceZBufferBitDepth = 0x400 | 0x200 | 0x100;
    desc->dwMinTextureWidth = desc->dwMinTextureHeight = static_cast<DWORD>(profile.minTextureSize);
    desc->dwMaxTextureWidth = desc->dwMaxTextureHeight = static_cast<DWORD>(profile.maxTextureSize);
    desc->dwMaxTextureRepeat = 8192;
    // Square textures allow a ratio of 1 only. Otherwise the extreme is the largest size by one
    // pixel: a limit of 1024 gives a ratio of 1024.
    desc->dwMaxTextureAspectRatio =
        profile.texturesSquareOnly ? 1 : static_cast<DWORD>(profile.maxTextureSize);
    desc->dvGuardBandLeft = desc->dvGuardBandTop = -16384.f;
    desc->dvGuardBandRight = desc->dvGuardBandBottom = 16384.f;
    desc->dwFVFCaps = 8;
    // Agrees with SetTexture, which ignores stages after the first, and with ValidateDevice, which
    // refuses a second active stage.
    desc->wMaxTextureBlendStages = 1;
    desc->wMaxSimultaneousTextures = 1;
    desc->dvMaxVertexW = 1e10f;
    desc->deviceGUID = type;
}

HRESULT Device::GetCaps(D3DDEVICEDESC7* desc) {
    if (desc == nullptr) {
        return D3D_DDERR_INVALIDPARAMS;
    }
    Describe(type_, desc);
    return D3D_OK;
}

// Checks the index but not the value. RasterStates replaces unusable values at the next draw,
// while GetRenderState still returns what was set.
HRESULT Device::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    if (state >= kD3dRenderStateCount) {
        return D3D_DDERR_INVALIDPARAMS;
    }
    renderStates_[state] = value;
    return D3D_OK;
}

HRESULT Device::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (state >= kD3dRenderStateCount || value == nullptr) {
        return D3D_DDERR_INVALIDPARAMS;
    }
    *value = renderStates_[state];
    return D3D_OK;
}

HRESULT Device::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
    if (stage >= kD3dTextureStages || state >= kD3dTextureStageStateCount) {
        return D3D_DDERR_INVALIDPARAMS;
    }
    auto& states = stageStates_[stage];
    states[state] = value;
    if (state == D3DTSS_ADDRESS) {  // sets both directions at once
        states[D3DTSS_ADDRESSU] = states[D3DTSS_ADDRESSV] = value;
    }
    return D3D_OK;
}

HRESULT Device::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) {
    if (stage >= kD3dTextureStages || state >= kD3dTextureStageStateCount || value == nullptr) {
        return D3D_DDERR_INVALIDPARAMS;
    }
    *value = stageStates_[stage][state];
    return D3D_OK;
}

// Swaps the reference held for stage 0. Queued draws hold references of their own, so unbinding a
// texture here does not take it away from them.
HRESULT Device::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
    if (stage >= kD3dTextureStages) {
        return D3D_DDERR_INVALIDPARAMS;
    }
    if (const auto failure = Injected("IDirect3DDevice7::SetTexture")) {
        return *failure;
    }
    if (stage != 0) {
        return D3D_OK;  // one stage: later stages are accepted and never sampled
    }
    const SurfaceAccess& access = CurrentSurfaceAccess();
    // The new texture is referenced before the old one is released. If the same texture is set
    // again, the other order could drop its last reference.
    if (texture != nullptr) {
        access.addRef(texture);
    }
    if (texture_ != nullptr) {
        access.release(texture_);
    }
    texture_ = texture;
    return D3D_OK;
}

// On a target 640 wide, x = 600 with width 40 fits and width 41 is refused. The sums are made in
// 64 bits because in 32 bits x = 0xFFFFFFFF with width 2 would wrap to 1 and pass.
HRESULT Device::SetViewport(D3DVIEWPORT7* viewport) {
    if (viewport == nullptr) {
        return D3D_DDERR_INVALIDPARAMS;
    }
    const ddraw_internal::SurfaceMemory memory = CurrentSurfaceAccess().memoryOf(surface_);
    // Direct3D refuses a viewport that leaves the render target; the old one stays.
    if (static_cast<uint64_t>(viewport->dwX) + viewport->dwWidth > static_cast<uint64_t>(memory.width) ||
        static_cast<uint64_t>(viewport->dwY) + viewport->dwHeight > static_cast<uint64_t>(memory.height)) {
        return D3D_DDERR_INVALIDPARAMS;
    }
    viewport_ = *viewport;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT7* viewport) {
    if (viewport == nullptr) {
        return D3D_DDERR_INVALIDPARAMS;
    }
    *viewport = viewport_;
    return D3D_OK;
}

// Loss is permanent for a device: once seen, the flag stays set and a new device is needed. It is
// noticed only when a call asks, so the flush happens at that moment.
bool Device::IsLost() {
    if (!lost_) {
        const SurfaceAccess& access = CurrentSurfaceAccess();
        // The host's scheduled loss is asked last, and is not taken when the surface itself
        // already accounts for the loss.
        lost_ = access.isLost(surface_) || access.lossCount(surface_) != lossCountAtCreation_ ||
                host::CurrentHost().TakeScheduledLoss("device");
        if (lost_) {
            FlushDraws();  // what was drawn before the loss stays drawn
        }
    }
    return lost_;
}

// Loss is tested before nesting, so a lost device reports the loss even inside an open scene.
HRESULT Device::BeginScene() {
    if (const auto failure = Injected("IDirect3DDevice7::BeginScene")) {
        return *failure;
    }
    if (IsLost()) {
        return D3D_DDERR_SURFACELOST;
    }
    if (inScene_) {
        return D3DERR_SCENE_IN_SCENE;
    }
    inScene_ = true;
    blendQuirks_.fill(0);  // quirks are asked again in every scene
    return D3D_OK;
}

// Does not test for loss, so a scene can still be closed on a lost device. The flush puts the
// whole scene into the surface before the caller goes on to use it.
HRESULT Device::EndScene() {
    if (!inScene_) {
        return D3DERR_SCENE_NOT_IN_SCENE;
    }
    inScene_ = false;
    FlushDraws();
    return D3D_OK;
}

// Asks for the surface memory at each use instead of keeping it, so a change shows up as a
// different target when DrawPrimitive compares its inputs. Without a z-buffer the depth fields
// keep their defaults.
d3d_raster::RenderTarget Device::Target() const {
    const SurfaceAccess& access = CurrentSurfaceAccess();
    d3d_raster::RenderTarget target;
    target.color = access.memoryOf(surface_);
    if (zBuffer_ != nullptr) {
        target.depth = access.memoryOf(zBuffer_);
        target.depthBits = access.zBufferBitDepth(zBuffer_);
    }
    return target;
}

// Works outside a scene as well. It either joins the draw queue or clears at once, and both ways
// cut the rectangles to the viewport.
HRESULT Device::Clear(DWORD count, D3DRECT* rects, DWORD flags, D3DCOLOR color, D3DVALUE z, DWORD stencil) {
    (void)stencil;  // no stencil buffers are made
    if (const auto failure = Injected("IDirect3DDevice7::Clear")) {
        return *failure;
    }
    if (IsLost()) {
        return D3D_DDERR_SURFACELOST;
    }
    if ((flags & D3DCLEAR_ZBUFFER) && zBuffer_ == nullptr) {
        return D3D_DDERR_INVALIDPARAMS;
    }
    // Queued behind the draws where draws are queued: each band clears its own rows in turn.
    const bool queued = queue_.Threading().threads > 1 && !AnyBusy();
    // An immediate clear has to follow the draws already queued, or they would later paint over
    // it.
    if (!queued) {
        FlushDraws();
    }
    const d3d_raster::RenderTarget target = Target();
    const d3d_raster::Viewport viewport{static_cast<int>(viewport_.dwX), static_cast<int>(viewport_.dwY),
                                        static_cast<int>(viewport_.dwWidth),
                                        static_cast<int>(viewport_.dwHeight)};
    // Every rectangle is limited to the viewport; none means the whole viewport.
    const auto clearRect = [&](d3d_raster::Viewport rect) {
        // Intersects the rectangle with the viewport. With a viewport of 640 by 480 at the origin,
        // the corners (-10, -10) and (50, 20) leave 50 by 20 pixels at (0, 0).
        const int left = std::max(rect.x, viewport.x);
        const int top = std::max(rect.y, viewport.y);
        const int right = std::min(rect.x + rect.width, viewport.x + viewport.width);
        const int bottom = std::min(rect.y + rect.height, viewport.y + viewport.height);
        // Drops a rectangle that lies outside the viewport, is empty, or has its corners reversed
        // and so a negative width or height.
        if (left >= right || top >= bottom) {
            return;
        }
        const d3d_raster::Viewport clipped{left, top, right - left, bottom - top};
        if (queued) {
            queue_.AddClear(target, clipped, (flags & D3DCLEAR_TARGET) != 0, color,
                            (flags & D3DCLEAR_ZBUFFER) != 0, z);
            return;
        }
        if (flags & D3DCLEAR_TARGET) {
            d3d_raster::ClearColor(target.color, clipped, color);
        }
        if (flags & D3DCLEAR_ZBUFFER) {
            d3d_raster::ClearDepth(target, clipped, z);
        }
    };
    // A null list means the whole viewport even when count is not zero.
    if (count == 0 || rects == nullptr) {
        clearRect(viewport);
    } else {
        for (DWORD i = 0; i < count; ++i) {
            clearRect(d3d_raster::Viewport{rects[i].x1, rects[i].y1, rects[i].x2 - rects[i].x1,
                                           rects[i].y2 - rects[i].y1});
        }
    }
    return D3D_OK;
}

// Translates the stored numbers into the rasteriser's typed state, replacing those it has no
// meaning for. Only stage 0 is read.
d3d_raster::RasterState Device::RasterStates() const {
    const auto& rs = renderStates_;
    const auto& ts = stageStates_[0];
    d3d_raster::RasterState state;
    // Each value other than D3DZB_FALSE switches depth testing on, not just D3DZB_TRUE.
    state.zEnable = rs[D3DRENDERSTATE_ZENABLE] != D3DZB_FALSE;
    state.zWriteEnable = rs[D3DRENDERSTATE_ZWRITEENABLE] != 0;
    state.zFunc = Clamped(rs[D3DRENDERSTATE_ZFUNC], 1, 8, d3d_raster::CompareFunc::LessEqual);
    state.alphaTestEnable = rs[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
    state.alphaFunc = Clamped(rs[D3DRENDERSTATE_ALPHAFUNC], 1, 8, d3d_raster::CompareFunc::Always);
    // Limited before it is narrowed: 256 would otherwise become 0 in a byte, turning the strictest
    // reference into the loosest.
    state.alphaRef = static_cast<uint8_t>(std::min<DWORD>(rs[D3DRENDERSTATE_ALPHAREF], 255));
    state.alphaBlendEnable = rs[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
    state.srcBlend = Clamped(rs[D3DRENDERSTATE_SRCBLEND], 1, 13, d3d_raster::BlendFactor::One);
    state.destBlend = Clamped(rs[D3DRENDERSTATE_DESTBLEND], 1, 13, d3d_raster::BlendFactor::Zero);
    state.cullMode = Clamped(rs[D3DRENDERSTATE_CULLMODE], 1, 3, d3d_raster::CullMode::CounterClockwise);
    state.shadeMode = rs[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT ? d3d_raster::ShadeMode::Flat
                                                                    : d3d_raster::ShadeMode::Gouraud;
    state.ditherEnable = rs[D3DRENDERSTATE_DITHERENABLE] != 0;
    state.colorKeyEnable = rs[D3DRENDERSTATE_COLORKEYENABLE] != 0;
    state.specularEnable = rs[D3DRENDERSTATE_SPECULARENABLE] != 0;
    state.perspective = rs[D3DRENDERSTATE_TEXTUREPERSPECTIVE] != 0;
    state.textureFactor = rs[D3DRENDERSTATE_TEXTUREFACTOR];
    d3d_raster::TextureStage& stage = state.stage;
    stage.colorOp = SupportedOp(ts[D3DTSS_COLOROP]) ? static_cast<d3d_raster::TextureOp>(ts[D3DTSS_COLOROP])
                                                    : d3d_raster::TextureOp::Modulate;
    stage.colorArg1 = ts[D3DTSS_COLORARG1];
    stage.colorArg2 = ts[D3DTSS_COLORARG2];
    // The dot product is a colour operation only, so as an alpha operation it falls back to the
    // first argument, like an unknown one.
    stage.alphaOp = SupportedOp(ts[D3DTSS_ALPHAOP]) && ts[D3DTSS_ALPHAOP] != D3DTOP_DOTPRODUCT3
                        ? static_cast<d3d_raster::TextureOp>(ts[D3DTSS_ALPHAOP])
                        : d3d_raster::TextureOp::SelectArg1;
    stage.alphaArg1 = ts[D3DTSS_ALPHAARG1];
    stage.alphaArg2 = ts[D3DTSS_ALPHAARG2];
    stage.magFilter = FilterOf(ts[D3DTSS_MAGFILTER]);
    stage.minFilter = FilterOf(ts[D3DTSS_MINFILTER]);
    stage.addressU = AddressOf(ts[D3DTSS_ADDRESSU]);
    stage.addressV = AddressOf(ts[D3DTSS_ADDRESSV]);
    stage.borderColor = ts[D3DTSS_BORDERCOLOR];
    state.viewport =
        d3d_raster::Viewport{static_cast<int>(viewport_.dwX), static_cast<int>(viewport_.dwY),
                             static_cast<int>(viewport_.dwWidth), static_cast<int>(viewport_.dwHeight)};
    return state;
}

// Checks the call, settles the raster state and texture, then cuts the vertices into triangles and
// quads, which go to the queue or straight to the rasteriser. The order of the checks decides
// which error a call with several problems returns.
HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, DWORD vertexFormat, void* vertices, DWORD count,
                              DWORD flags) {
    (void)flags;
    if (const auto failure = Injected("IDirect3DDevice7::DrawPrimitive")) {
        return *failure;
    }
    if (IsLost()) {
        return D3D_DDERR_SURFACELOST;
    }
    if (!inScene_) {
        return D3DERR_SCENE_NOT_IN_SCENE;
    }
    VertexLayout layout;
    if (vertices == nullptr || !LayoutOfFormat(vertexFormat, layout)) {
        return D3DERR_INVALIDVERTEXTYPE;
    }
    if (type < D3DPT_TRIANGLELIST || type > D3DPT_TRIANGLEFAN) {
        return E_NOTIMPL;  // points and lines: the engine draws none through the device
    }
    // Placed after the checks, so a null device reports the same errors as one that draws. Fewer
    // than three vertices succeed and draw nothing.
    if (nullDevice_ || count < 3) {
        return D3D_OK;
    }
    d3d_raster::RasterState state = RasterStates();
    if (state.alphaBlendEnable) {
        // Four bits each make the pair an index into the quirk table: source alpha over inverse
        // source alpha is 5 * 16 + 6 = 86.
        const DWORD src = renderStates_[D3DRENDERSTATE_SRCBLEND] & 15;
        const DWORD dest = renderStates_[D3DRENDERSTATE_DESTBLEND] & 15;
        uint8_t& known = blendQuirks_[src * 16 + dest];
        // Zero means not asked yet, 1 means no quirk and 2 means a quirk. The question is thus put
        // once for each pair until BeginScene clears the table.
        if (known == 0) {
            known = IsBlendQuirkEnabled(src, dest) ? 2 : 1;
        }
        state.brokenBlend = known == 2;
    }
    const SurfaceAccess& access = CurrentSurfaceAccess();
    d3d_raster::RasterTexture texture;
    // Stays null when no texture is bound, which is how the rasteriser and the queue learn that
    // the draw is untextured.
    const d3d_raster::RasterTexture* bound = nullptr;
    if (texture_ != nullptr) {
        texture.memory = access.memoryOf(texture_);
        texture.hasColorKey = access.sourceColorKey(texture_, &texture.colorKeyLow, &texture.colorKeyHigh);
        bound = &texture;
    }
    const d3d_raster::RenderTarget target = Target();
    // Prepares the rasteriser again only when target, state or texture differ from the last draw,
    // so a run of similar quads shares one setup. The saved texture is compared only if that draw
    // had one.
    if (!begun_ || !d3d_raster::SameDrawInputs(target, state, bound, begun_->target, begun_->state,
                                               begun_->textured ? &begun_->texture : nullptr)) {
        begun_ = BegunDraw{target, state, bound != nullptr, texture, rasterizer_.Begin(target, state, bound)};
    }
    if (!begun_->ready) {
        // Unsupported layouts fail; a viewport without pixels draws nothing.
        const bool layoutsOk = d3d_raster::LayoutOf(target.color) != d3d_raster::PixelLayout::Unsupported &&
                               (bound == nullptr ||
                                d3d_raster::LayoutOf(texture.memory) != d3d_raster::PixelLayout::Unsupported);
        return layoutsOk ? D3D_OK : D3DERR_WRONGTEXTUREFORMAT;
    }
    // With a single thread nothing is queued and triangles are drawn directly.
    const bool queued = queue_.Threading().threads > 1 && !AnyBusy();
    if (queued) {
        queue_.Begin(target, state, bound);
        // Compares with the last entry only, so a run of draws with one texture takes a single
        // reference. The sequence A, B, A takes three, and FlushDraws releases each of them.
        if (texture_ != nullptr && (queuedTextures_.empty() || queuedTextures_.back() != texture_)) {
            access.addRef(texture_);
            queuedTextures_.push_back(texture_);
        }
    } else {
        FlushDraws();  // a surface is busy: draw in order, now
    }
    const auto draw = [&](const d3d_raster::RasterVertex& a, const d3d_raster::RasterVertex& b,
                          const d3d_raster::RasterVertex& c, bool flipWinding) {
        if (queued) {
            queue_.Add(a, b, c, flipWinding);
        } else {
            rasterizer_.DrawTriangle(a, b, c, flipWinding);
        }
    };
    // Consecutive triangles of a strip or fan share an edge: they go in pairs, which the
    // rasteriser draws together (the engine's quads are strips of four vertices).
    const auto drawQuad = [&](const d3d_raster::RasterVertex* quad, d3d_raster::QuadOrder order) {
        if (queued) {
            queue_.AddQuad(quad, order);
        } else {
            rasterizer_.DrawQuad(quad, order);
        }
    };
    const auto* bytes = static_cast<const uint8_t*>(vertices);
    const auto vertex = [&](DWORD i) {
        // The index is widened first, so that the byte offset is not computed in 32 bits, where a
        // large batch could wrap.
        return ReadVertex(bytes + static_cast<size_t>(i) * layout.stride, layout);
    };
    if (type == D3DPT_TRIANGLELIST) {
        // One or two vertices left over are ignored: seven vertices give two triangles.
        for (DWORD i = 0; i + 2 < count; i += 3) {
            draw(vertex(i), vertex(i + 1), vertex(i + 2), false);
        }
    } else if (type == D3DPT_TRIANGLESTRIP) {
        // Every other triangle of a strip runs the other way round; culling sees it turned back.
        // Triangles i and i + 1 (i even) are the quad of vertices i .. i + 3.
        DWORD i = 0;
        // Steps by two because neighbouring quads share an edge. Six vertices give the quads 0 to
        // 3 and 2 to 5, four triangles in all.
        for (; i + 4 <= count; i += 2) {
            const d3d_raster::RasterVertex quad[4] = {vertex(i), vertex(i + 1), vertex(i + 2), vertex(i + 3)};
            drawQuad(quad, d3d_raster::QuadOrder::Strip);
        }
        // An odd count leaves one triangle: with seven vertices i ends at 4 and vertices 4, 5 and
        // 6 remain. As i is even, its winding needs no turning.
        if (i + 3 <= count) {
            draw(vertex(i), vertex(i + 1), vertex(i + 2), false);
        }
    } else {
        // Triangles k and k + 1 of a fan are the quad of its centre and vertices k .. k + 2.
        const d3d_raster::RasterVertex centre = vertex(0);
        DWORD k = 1;
        // Six vertices give quads at k = 1 and k = 3. With five, only k = 1 fits, and the centre
        // with vertices 3 and 4 is left for the single triangle below.
        for (; k + 3 <= count; k += 2) {
            const d3d_raster::RasterVertex quad[4] = {centre, vertex(k), vertex(k + 1), vertex(k + 2)};
            drawQuad(quad, d3d_raster::QuadOrder::Fan);
        }
        if (k + 2 <= count) {
            draw(centre, vertex(k), vertex(k + 1), false);
        }
    }
    return D3D_OK;
}

// Stricter than drawing: an operation that RasterStates would quietly replace is reported here as
// an error.
HRESULT Device::ValidateDevice(DWORD* passes) {
    if (IsLost()) {
        return D3D_DDERR_SURFACELOST;
    }
    const auto& ts = stageStates_[0];
    if (!SupportedOp(ts[D3DTSS_COLOROP])) {
        return D3DERR_UNSUPPORTEDCOLOROPERATION;
    }
    if (!SupportedOp(ts[D3DTSS_ALPHAOP]) || ts[D3DTSS_ALPHAOP] == D3DTOP_DOTPRODUCT3) {
        return D3DERR_UNSUPPORTEDALPHAOPERATION;
    }
    if (stageStates_[1][D3DTSS_COLOROP] != D3DTOP_DISABLE) {
        return D3DERR_TOOMANYOPERATIONS;  // one texture stage
    }
    // The count is optional, and a caller that wants only the verdict may pass null.
    if (passes != nullptr) {
        *passes = 1;
    }
    return D3D_OK;
}

// The reference is added before the pointer is handed out and belongs to the caller, apart from
// the one the device keeps.
HRESULT Device::GetRenderTarget(IDirectDrawSurface7** surface) {
    if (surface == nullptr) {
        return D3D_DDERR_INVALIDPARAMS;
    }
    CurrentSurfaceAccess().addRef(surface_);
    *surface = surface_;
    return D3D_OK;
}

}  // namespace d3d_internal
