// The DirectX error reporters: one readable log line per DirectDraw or Direct3D failure code, and
// only once while the same code repeats, so a call failing on every frame fills no log.
#include "engine/runtime/windx.h"
#include "engine/support/debug_log.h"
#include "platform/d3d/d3d.h"
#include "platform/ddraw/ddraw.h"

namespace {

// Turns DirectX failure codes into log lines. Each public reporter passes its own table and its
// own fallback text to one shared routine, which drops successes and immediate repeats, looks the
// code up and writes the text found. The code last logged is kept in the engine object and shared
// by both reporters, so what one has logged silences the other for the same code. A code missing
// from the table in use gets the fallback text and is not remembered.
struct ErrorText {
    HRESULT code;
    const char* text;
};

// Two codes use this text, DDERR_OUTOFMEMORY and DDERR_OUTOFVIDEOMEMORY, so the log line does not
// tell which kind of memory ran out. Repeats are recognised by code and not by text, so one of
// these codes straight after the other writes the same line twice.
constexpr const char* OutOfMemoryText =
    "DirectDraw: DirectDraw does not have enough memory to perform the operation.";

// The search takes the first row whose code matches, so a second row for the same code would never
// be reached; otherwise the order of the rows does not matter. Some DirectDraw constants are the
// general COM codes under another name, for example DDERR_GENERIC for E_FAIL and
// DDERR_INVALIDPARAMS for E_INVALIDARG, so those failures find a text here even when they come
// from another interface. The array takes its length from its rows, and a new one needs no change
// elsewhere.
constexpr ErrorText DirectDrawTexts[] = {
    {DDERR_UNSUPPORTED, "DirectDraw: Action not supported."},
    {DDERR_GENERIC,
     "DirectDraw: Generic failure. Unfortunately, this means that DirectX has no idea what went wrong."},
    {DDERR_OUTOFMEMORY, OutOfMemoryText},
    {DDERR_INVALIDPARAMS, "DirectDraw: One or more of the parameters passed to the function are incorrect."},
    {DDERR_ALREADYINITIALIZED, "DirectDraw: This object has already been initialized."},
    {DDERR_CANNOTATTACHSURFACE, "DirectDraw: This surface cannot be attached to the requested surface."},
    {DDERR_CANNOTDETACHSURFACE, "DirectDraw: This surface cannot be detached from the requested surface."},
    {DDERR_CURRENTLYNOTAVAIL, "DirectDraw: Support for this operation is not currently available."},
    {DDERR_EXCEPTION, "DirectDraw: An exception was raised while performing the requested operation."},
    {DDERR_HEIGHTALIGN,
     "DirectDraw: The height of the rectangle is not a multiple of the required alignment."},
    {DDERR_INCOMPATIBLEPRIMARY,
     "DirectDraw: The primary surface creation request does not match the existing primary surface."},
    {DDERR_INVALIDCAPS,
     "DirectDraw: One or more of the capability bits passed to the function are incorrect."},
    {DDERR_INVALIDCLIPLIST, "DirectDraw: DirectDraw does not support the provided clip list."},
    {DDERR_INVALIDMODE, "DirectDraw: DirectDraw does not support the requested display mode."},
    {DDERR_INVALIDOBJECT, "DirectDraw: DirectDraw received a pointer that was an invalid DirectDraw object."},
    {DDERR_INVALIDPIXELFORMAT, "DirectDraw: The pixel format was invalid as specified."},
    {DDERR_INVALIDRECT, "DirectDraw: The provided rectangle was invalid."},
    {DDERR_LOCKEDSURFACES,
     "DirectDraw: The operation cannot be carried out because one or more surfaces are locked."},
    {DDERR_NO3D, "DirectDraw: There is no 3D hardware present."},
    {DDERR_NOALPHAHW, "DirectDraw: There is no alpha acceleration hardware present or available."},
    {DDERR_NOCLIPLIST, "DirectDraw: No clip list is available."},
    {DDERR_NOCOLORCONVHW, "DirectDraw: There is no colour conversion hardware present or available."},
    {DDERR_NOCOOPERATIVELEVELSET, "DirectDraw: The cooperative level has not been set yet."},
    {DDERR_NOCOLORKEY, "DirectDraw: Surface doesn't currently have a color key"},
    {DDERR_NOCOLORKEYHW, "DirectDraw: There is no hardware support for the destination color key."},
    {DDERR_NOEXCLUSIVEMODE, "DirectDraw: The operation requires the application to have exclusive mode."},
    {DDERR_NOFLIPHW, "DirectDraw: Flipping visible surfaces is not supported."},
    {DDERR_NOGDI, "DirectDraw: There is no GDI present."},
    {DDERR_NOMIRRORHW,
     "DirectDraw: Operation could not be carried out because there is no hardware present or available."},
    {DDERR_NOTFOUND, "DirectDraw: The requested item was not found."},
    {DDERR_NOOVERLAYHW, "DirectDraw: There is no overlay hardware present or available."},
    {DDERR_NORASTEROPHW,
     "DirectDraw: There is no appropriate raster operation hardware present or available."},
    {DDERR_NOROTATIONHW, "DirectDraw: There is no rotation hardware present or available."},
    {DDERR_NOSTRETCHHW, "DirectDraw: There is no hardware support for stretching."},
    {DDERR_NOT4BITCOLOR,
     "DirectDraw: The surface does not use a 4-bit palette and the operation requires one."},
    {DDERR_NOT4BITCOLORINDEX,
     "DirectDraw: The surface does not use a 4-bit colour index palette and the operation requires one."},
    {DDERR_NOT8BITCOLOR,
     "DirectDraw: The surface does not use an 8-bit palette and the operation requires one."},
    {DDERR_NOTEXTUREHW, "DirectDraw: There is no texture mapping hardware present or available."},
    {DDERR_NOVSYNCHW, "DirectDraw: There is no hardware support for vertical blank synchronized operations."},
    {DDERR_NOZBUFFERHW, "DirectDraw: There is no hardware support for z-buffers."},
    {DDERR_NOZOVERLAYHW,
     "DirectDraw: The overlay surfaces cannot be z-layered: the hardware does not support it."},
    {DDERR_OUTOFCAPS, "DirectDraw: The hardware needed for the operation has already been allocated."},
    {DDERR_OUTOFVIDEOMEMORY, OutOfMemoryText},
    {DDERR_OVERLAYCANTCLIP, "DirectDraw: The hardware does not support clipped overlays."},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE,
     "DirectDraw: Only one color key can be active on an overlay at a time."},
    {DDERR_PALETTEBUSY,
     "DirectDraw: Access to this palette is refused because the palette is locked by another thread."},
    {DDERR_COLORKEYNOTSET, "DirectDraw: No source color key has been specified for this operation."},
    {DDERR_SURFACEALREADYATTACHED,
     "DirectDraw: This surface is already attached to the surface it is being attached to."},
    {DDERR_SURFACEALREADYDEPENDENT,
     "DirectDraw: This surface is already a dependency of the surface it is being made a dependency of."},
    {DDERR_SURFACEBUSY,
     "DirectDraw: Access to this surface is being refused because the surface is locked.\nIf the problem is "
     "with the back buffer, try calling Tesmar.UnlockBackBuffer() first."},
    {DDERR_SURFACEISOBSCURED,
     "DirectDraw: Access to this surface is refused because the surface is obscured."},
    {DDERR_SURFACELOST,
     "DirectDraw: Access to this surface is being refused because the surface memory is gone. The "
     "DirectDrawSurface object representing this surface should have Restore called on it."},
    {DDERR_SURFACENOTATTACHED, "DirectDraw: The requested surface is not attached."},
    {DDERR_TOOBIGHEIGHT, "DirectDraw: The height requested by DirectDraw is too large."},
    {DDERR_TOOBIGSIZE,
     "DirectDraw: Size requested by DirectDraw is too large --\tthe individual height and width are OK."},
    {DDERR_TOOBIGWIDTH, "DirectDraw: The width requested by DirectDraw is too large."},
    {DDERR_UNSUPPORTEDFORMAT, "DirectDraw: The pixel format requested is not supported by DirectDraw."},
    {DDERR_UNSUPPORTEDMASK,
     "DirectDraw: The bitmask in the pixel format requested is not supported by DirectDraw."},
    {DDERR_VERTICALBLANKINPROGRESS, "DirectDraw: A vertical blank is in progress."},
    {DDERR_WASSTILLDRAWING,
     "DirectDraw: The previous blit operation that is transferring information to or from this surface is "
     "incomplete."},
    {DDERR_INVALIDDIRECTDRAWGUID,
     "DirectDraw: The GUID passed to DirectDrawCreate is not a valid DirectDraw driver identifier."},
    {DDERR_DIRECTDRAWALREADYCREATED,
     "DirectDraw: A DirectDraw object representing this driver has already been created for this process."},
    {DDERR_NODIRECTDRAWHW,
     "DirectDraw: A hardware-only DirectDraw object creation was attempted but the driver did not support "
     "any hardware."},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "DirectDraw: This process has already created a primary surface."},
    {DDERR_NOEMULATION, "DirectDraw: Software emulation is not available."},
    {DDERR_REGIONTOOSMALL, "DirectDraw: The region passed to the clipper's GetClipList is too small."},
    {DDERR_CLIPPERISUSINGHWND,
     "DirectDraw: An attempt was made to set a clip list for a clipper that is already monitoring a window."},
    {DDERR_NOCLIPPERATTACHED, "DirectDraw: No clipper is attached to the surface."},
    {DDERR_NOHWND,
     "DirectDraw: Clipper notification requires a window handle, or no window handle has been set as the "
     "cooperative level."},
    {DDERR_HWNDSUBCLASSED,
     "DirectDraw: The window handle used by DirectDraw has been subclassed by another program."},
    {DDERR_HWNDALREADYSET,
     "DirectDraw: The cooperative level window handle has already been set and cannot be changed while "
     "surfaces or palettes exist."},
    {DDERR_NOPALETTEATTACHED, "DirectDraw: No palette is attached to this surface."},
    {DDERR_NOPALETTEHW, "DirectDraw: There is no hardware support for 16- or 256-colour palettes."},
    {DDERR_BLTFASTCANTCLIP, "DirectDraw: BltFast cannot be used on a surface that has a clipper attached."},
    {DDERR_NOBLTHW, "DirectDraw: There is no blitter hardware present."},
    {DDERR_NODDROPSHW, "DirectDraw: There is no DirectDraw raster operation hardware present."},
    {DDERR_OVERLAYNOTVISIBLE, "DirectDraw: GetOverlayPosition was called on a hidden overlay."},
    {DDERR_NOOVERLAYDEST,
     "DirectDraw: Returned when GetOverlayPosition is called on an overlay that UpdateOverlay has never been "
     "called on to establish a destination->"},
    {DDERR_INVALIDPOSITION,
     "DirectDraw: Returned when the position of the overlay on the destination is no longer legal for that "
     "destination->"},
    {DDERR_NOTAOVERLAYSURFACE,
     "DirctX: Returned when an overlay member is called for a non-overlay surface."},
    {DDERR_EXCLUSIVEMODEALREADYSET,
     "DirectDraw: Exclusive mode has already been set by another application."},
    {DDERR_NOTFLIPPABLE, "DirectDraw: The surface is not a flippable surface."},
    {DDERR_CANTDUPLICATE,
     "DirectDraw: Primary and 3D surfaces, and surfaces that are implicitly created, cannot be duplicated."},
    {DDERR_NOTLOCKED, "DirectDraw: The surface was not locked, so it cannot be unlocked."},
    {DDERR_CANTCREATEDC, "DirectDraw: Windows can not create any more DCs"},
    {DDERR_NODC, "DirectDraw: No device context was ever created for this surface."},
    {DDERR_WRONGMODE,
     "DirectDraw: This surface cannot be restored because it was created in a different display mode."},
    {DDERR_IMPLICITLYCREATED,
     "DirectDraw: This surface cannot be restored because it is an implicitly created surface."},
    {DDERR_NOTPALETTIZED, "DirectDraw: The surface being used is not a palette-based surface."},
};

// These texts only repeat the names of the constants. The DirectDraw codes are not listed again,
// although Direct3D calls can return them too: DDERR_SURFACELOST given to the Direct3D reporter
// comes out as an unknown error. A caller that can't tell where a code belongs should therefore
// hand it to both reporters, as CreateDevice3D does.
constexpr ErrorText Direct3DTexts[] = {
    {E_NOINTERFACE, "Direct3D: E_NOINTERFACE."},
    {D3DERR_WRONGTEXTUREFORMAT, "Direct3D: D3DERR_WRONGTEXTUREFORMAT."},
    {D3DERR_UNSUPPORTEDCOLOROPERATION, "Direct3D: D3DERR_UNSUPPORTEDCOLOROPERATION."},
    {D3DERR_UNSUPPORTEDCOLORARG, "Direct3D: D3DERR_UNSUPPORTEDCOLORARG."},
    {D3DERR_UNSUPPORTEDALPHAOPERATION, "Direct3D: D3DERR_UNSUPPORTEDALPHAOPERATION."},
    {D3DERR_UNSUPPORTEDALPHAARG, "Direct3D: D3DERR_UNSUPPORTEDALPHAARG."},
    {D3DERR_TOOMANYOPERATIONS, "Direct3D: D3DERR_TOOMANYOPERATIONS."},
    {D3DERR_CONFLICTINGTEXTUREFILTER, "Direct3D: D3DERR_CONFLICTINGTEXTUREFILTER."},
    {D3DERR_CONFLICTINGRENDERSTATE, "Direct3D: D3DERR_CONFLICTINGRENDERSTATE."},
    {D3DERR_UNSUPPORTEDTEXTUREFILTER, "Direct3D: D3DERR_UNSUPPORTEDTEXTUREFILTER."},
    {D3DERR_CONFLICTINGTEXTUREPALETTE, "Direct3D: D3DERR_CONFLICTINGTEXTUREPALETTE."},
};

// The table is taken by reference to an array, so its length N is deduced and the loop can't run
// past the end; a plain pointer would lose that length. The result points to a string literal,
// which lives as long as the program and must not be freed.
template <size_t N>
const char* TextOf(const ErrorText (&table)[N], HRESULT code) {
    // A linear search is enough, since it runs only for a failure that differs from the one last
    // logged, not for every DirectX call.
    for (const ErrorText& entry : table) {
        if (entry.code == code) {
            return entry.text;
        }
    }
    // Null means that the code has no row. The caller has to check for it before writing the text.
    return nullptr;
}

// Both reporters share the engine's last logged code, so one failure is logged once by either.
template <size_t N>
void ReportOnce(WinDX& engine, const ErrorText (&table)[N], HRESULT code, const char* unknownText) {
    // An HRESULT is signed and a failure has its top bit set, so zero and above is success,
    // S_FALSE included. A success returns without touching the remembered code: the same failure
    // before and after a successful call is logged once. Only the latest code is remembered, so
    // failures A, A, B, A give three lines: A, B and A.
    if (code >= 0 || code == engine.lastDirectXError) {
        return;
    }
    // Stored before the lookup; for a code with a row it stays, and that is what silences the next
    // identical failure from either reporter.
    engine.lastDirectXError = code;
    const char* text = TextOf(table, code);
    if (text == nullptr) {
        // Forgotten at once, so an unknown code is logged again each time it comes back.
        DebugOutput.WriteLine(unknownText);
        // Zero is a success value, so it can never equal a failure code and nothing is suppressed
        // next time. It also lets the other reporter try the same code: a Direct3D code passed
        // first to the DirectDraw reporter gives its unknown line, then its proper name from the
        // second. The known code logged earlier is forgotten as well, so A, an unknown code and A
        // again write A twice.
        engine.lastDirectXError = 0;
        return;
    }
    // The remembered code is left in place here, unlike in the branch above.
    DebugOutput.WriteLine(text);
}

}  // namespace

// Accepts any HRESULT, so callers may pass a result without testing it first. InitDirectDraw sets
// the remembered code to zero before its first call, so a failure there is logged whatever was
// reported earlier.
void WinDX::ReportDirectDrawError(HRESULT code) {
    ReportOnce(*this, DirectDrawTexts, code, "DirectDraw: Unknown Error.");
}

// When called straight after the DirectDraw reporter with the same code, this adds a line only if
// the other table had no row for it.
void WinDX::ReportDirect3DError(HRESULT code) {
    ReportOnce(*this, Direct3DTexts, code, "Direct3D: Unknown Error.");
}
