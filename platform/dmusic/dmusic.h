// DirectMusic: the performance, the loader and MIDI segments.
//
// The performance owns a sequencer of this layer's own, at 768 music ticks per quarter note, that
// plays one primary segment through FluidSynth with a General MIDI SoundFont into the one mixer of
// DirectSound. It keeps the music time, the master tempo and volume, repeats, stops at a music time
// and curve messages for controllers and pitch bend. The loader reads Standard MIDI files.
#pragma once

#include "platform/com/unknown.h"
#include "platform/dsound/dsound.h"
#include "platform/win32/windows_types.h"

using MUSIC_TIME = LONG;
using REFERENCE_TIME = LONGLONG;

// Declares the constants, identifiers, records and abstract interfaces through which a caller
// loads a segment, sets it up and plays it. The loader turns a DMUS_OBJECTDESC into a segment, and
// the performance takes that segment in PlaySegment, Stop and IsPlaying. Messages travel
// separately, as DMUS_PMSG records that the performance allocates, sends and frees. The interfaces
// derive from IUnknown, so lifetimes follow reference counts, while parameters pass as untyped
// pointers whose layout the accompanying GUID decides.
constexpr MUSIC_TIME DMUS_PPQ = 768;
// The largest DWORD is set aside for endless play, so the highest finite repeat count is
// 0xFFFFFFFE.
constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFF;
// The master tempo is a factor on the music's own tempo, not a rate: at 120 quarter notes per
// minute the limits give 1.2 and 12000.
constexpr float DMUS_MASTERTEMPO_MIN = 0.01f;
constexpr float DMUS_MASTERTEMPO_MAX = 100.0f;

// Message flags and types.
constexpr DWORD DMUS_PMSGF_REFTIME = 0x01;
// The time flags say which time field of the message counts: mtTime with this one, rtTime with
// DMUS_PMSGF_REFTIME.
constexpr DWORD DMUS_PMSGF_MUSICTIME = 0x02;
constexpr DWORD DMUS_PMSGF_TOOL_IMMEDIATE = 0x04;
constexpr DWORD DMUS_PMSGF_TOOL_QUEUE = 0x08;
constexpr DWORD DMUS_PMSGF_TOOL_ATTIME = 0x10;
constexpr DWORD DMUS_PMSGF_TOOL_FLUSH = 0x20;
constexpr DWORD DMUS_PMSGF_LOCKTOREFTIME = 0x40;
constexpr DWORD DMUS_PMSGF_DX8 = 0x80;
// Message types are consecutive numbers, not bits, so dwType has to be compared for equality and
// never masked.
constexpr DWORD DMUS_PMSGT_MIDI = 0;
constexpr DWORD DMUS_PMSGT_NOTE = 1;
constexpr DWORD DMUS_PMSGT_SYSEX = 2;
constexpr DWORD DMUS_PMSGT_NOTIFICATION = 3;
constexpr DWORD DMUS_PMSGT_TEMPO = 4;
constexpr DWORD DMUS_PMSGT_CURVE = 5;
// The broadcast values occupy the top of the DWORD range, so dwPChannel must be tested against
// them before it is used as a channel index.
constexpr DWORD DMUS_PCHANNEL_BROADCAST_PERFORMANCE = 0xFFFFFFFF;
constexpr DWORD DMUS_PCHANNEL_BROADCAST_AUDIOPATH = 0xFFFFFFFE;
constexpr DWORD DMUS_PCHANNEL_BROADCAST_SEGMENT = 0xFFFFFFFD;
constexpr DWORD DMUS_PCHANNEL_BROADCAST_GROUPS = 0xFFFFFFFC;

// Curve types, shapes and flags.
constexpr BYTE DMUS_CURVET_PBCURVE = 3;
constexpr BYTE DMUS_CURVET_CCCURVE = 4;
constexpr BYTE DMUS_CURVET_MATCURVE = 5;
constexpr BYTE DMUS_CURVET_PATCURVE = 6;
// Shapes are alternatives, one per curve, whereas the two DMUS_CURVE_ flags below are bits and may
// be combined to 3.
constexpr BYTE DMUS_CURVES_LINEAR = 0;
constexpr BYTE DMUS_CURVES_INSTANT = 1;
constexpr BYTE DMUS_CURVES_EXP = 2;
constexpr BYTE DMUS_CURVES_LOG = 3;
constexpr BYTE DMUS_CURVES_SINE = 4;
constexpr BYTE DMUS_CURVE_RESET = 1;
constexpr BYTE DMUS_CURVE_START_FROM_CURRENT = 2;

// Object description bits.
constexpr DWORD DMUS_OBJ_OBJECT = 1 << 0;
// Each bit vouches for one part of DMUS_OBJECTDESC, and a field whose bit is clear must not be
// relied on. A segment named by file needs class and file name: 0x02 | 0x10 = 0x12.
constexpr DWORD DMUS_OBJ_CLASS = 1 << 1;
constexpr DWORD DMUS_OBJ_NAME = 1 << 2;
constexpr DWORD DMUS_OBJ_CATEGORY = 1 << 3;
constexpr DWORD DMUS_OBJ_FILENAME = 1 << 4;
constexpr DWORD DMUS_OBJ_FULLPATH = 1 << 5;
constexpr DWORD DMUS_OBJ_URL = 1 << 6;
constexpr DWORD DMUS_OBJ_VERSION = 1 << 7;
constexpr DWORD DMUS_OBJ_DATE = 1 << 8;
constexpr DWORD DMUS_OBJ_LOADED = 1 << 9;
constexpr DWORD DMUS_OBJ_MEMORY = 1 << 10;

// These limits count WCHAR elements, not bytes.
constexpr int DMUS_MAX_NAME = 64;
constexpr int DMUS_MAX_CATEGORY = 64;
constexpr int DMUS_MAX_FILENAME = 260;

// Classes, interfaces and parameter types.
inline constexpr CLSID CLSID_DirectMusicPerformance = {
    0xD2AC2881, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr CLSID CLSID_DirectMusicSegment = {
    0xD2AC2882, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr CLSID CLSID_DirectMusicSegmentState = {
    0xD2AC2883, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr CLSID CLSID_DirectMusicLoader = {
    0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr GUID GUID_DirectMusicAllTypes = {
    0xD2AC2893, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr IID IID_IDirectMusicLoader = {
    0x2FFAACA2, 0x5DCA, 0x11D2, {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
inline constexpr IID IID_IDirectMusicPerformance = {
    0x07D43D03, 0x6523, 0x11D2, {0x87, 0x1D, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
// The second performance interface has its own identifier but adds no methods, so one object
// pointer can answer both. The segment interfaces work the same way.
inline constexpr IID IID_IDirectMusicPerformance2 = {
    0x6FC2CAE0, 0xBC78, 0x11D2, {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
inline constexpr IID IID_IDirectMusicSegment = {
    0xF96029A2, 0x4282, 0x11D2, {0x87, 0x17, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr IID IID_IDirectMusicSegment2 = {
    0xD38894D1, 0xC052, 0x11D2, {0x87, 0x2F, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr IID IID_IDirectMusicSegmentState = {
    0xA3AFDCC7, 0xD3EE, 0x11D1, {0xBC, 0x8D, 0x00, 0xA0, 0xC9, 0x22, 0xE6, 0xEB}};
inline constexpr GUID GUID_StandardMIDIFile = {
    0x06621075, 0xE92E, 0x11D1, {0xA8, 0xC5, 0x00, 0xC0, 0x4F, 0xA3, 0x72, 0x6E}};
inline constexpr GUID GUID_Download = {
    0xD2AC28A7, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr GUID GUID_Unload = {
    0xD2AC28A8, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr GUID GUID_TempoParam = {
    0xD2AC28A5, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr GUID GUID_PerfMasterTempo = {
    0xD2AC28B0, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr GUID GUID_PerfMasterVolume = {
    0xD2AC28B1, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};

struct DMUS_VERSION {
    DWORD dwVersionMS;
    DWORD dwVersionLS;
};

// With 2-byte characters and 4-byte pointers, the fields through wszFileName take 832 bytes, the
// length 8 and the two pointers 8, which makes 848. With 8-byte pointers the record grows to 856,
// so dwSize can hold either value and the loader accepts both.
struct DMUS_OBJECTDESC {
    DWORD dwSize;
    DWORD dwValidData;
    GUID guidObject;
    GUID guidClass;
    FILETIME ftDate;
    DMUS_VERSION vVersion;
    WCHAR wszName[DMUS_MAX_NAME];
    WCHAR wszCategory[DMUS_MAX_CATEGORY];
    WCHAR wszFileName[DMUS_MAX_FILENAME];
    LONGLONG llMemLength;
    BYTE* pbMemData;
    IUnknown* pStream;
};
using LPDMUS_OBJECTDESC = DMUS_OBJECTDESC*;
// The size the engine stores: the record as laid out on the system it was written for.
constexpr DWORD DMUS_OBJECTDESC_SIZE = 848;

// dblTempo is in quarter notes per minute: a MIDI tempo of 500000 microseconds per quarter note
// gives 60000000 / 500000 = 120.
struct DMUS_TEMPO_PARAM {
    MUSIC_TIME mtTime;
    double dblTempo;
};

// These types appear only as pointers in this header, so declaring them is enough.
class IDirectMusicTool;
class IDirectMusicGraph;
class IDirectMusicPort;
class IDirectMusic;

// Common head of the messages. dwType tells which larger record follows it, so check for
// DMUS_PMSGT_CURVE before casting to DMUS_CURVE_PMSG. The pointers make its size depend on the
// platform: 56 bytes with 4-byte pointers, 72 with 8-byte ones.
struct DMUS_PMSG {
    DWORD dwSize;
    REFERENCE_TIME rtTime;
    MUSIC_TIME mtTime;
    DWORD dwFlags;
    DWORD dwPChannel;
    DWORD dwVirtualTrackID;
    IDirectMusicTool* pTool;
    IDirectMusicGraph* pGraph;
    DWORD dwType;
    DWORD dwVoiceID;
    DWORD dwGroupID;
    IUnknown* punkUser;
};

// bType chooses what the curve moves, and bCCData names the controller when that is
// DMUS_CURVET_CCCURVE. nResetValue and mtResetDuration matter only with DMUS_CURVE_RESET in
// bFlags.
struct DMUS_CURVE_PMSG : DMUS_PMSG {
    MUSIC_TIME mtDuration;  // milliseconds with DMUS_PMSGF_LOCKTOREFTIME, else music ticks
    MUSIC_TIME mtOriginalStart;
    MUSIC_TIME mtResetDuration;
    short nStartValue;
    short nEndValue;
    short nResetValue;
    WORD wMeasure;
    short nOffset;
    BYTE bBeat;
    BYTE bGrid;
    BYTE bType;
    BYTE bCurveShape;
    BYTE bCCData;
    BYTE bFlags;
    WORD wParamType;
    WORD wMergeIndex;
};
// Sizes of the messages as laid out on the system the engine was written for.
constexpr ULONG DMUS_PMSG_SIZE = 56;
// The curve adds 32 bytes to the 56 of the head: three 4-byte times, seven 2-byte values and six
// single bytes.
constexpr ULONG DMUS_CURVE_PMSG_SIZE = 88;

// Has no methods of its own: it serves as a handle that tells one playing of a segment from
// another in Stop and IsPlaying.
class IDirectMusicSegmentState : public IUnknown {};

class IDirectMusicSegment : public IUnknown {
  public:
    virtual HRESULT GetLength(MUSIC_TIME* length) = 0;
    virtual HRESULT SetRepeats(DWORD repeats) = 0;
    virtual HRESULT GetRepeats(DWORD* repeats) = 0;
    // type decides what param must point to, for example a DMUS_TEMPO_PARAM for GUID_TempoParam.
    // next receives a distance from time, not an absolute position.
    virtual HRESULT GetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time, MUSIC_TIME* next,
                             void* param) = 0;
    virtual HRESULT SetParam(REFGUID type, DWORD groupBits, DWORD index, MUSIC_TIME time, void* param) = 0;
};
class IDirectMusicSegment2 : public IDirectMusicSegment {};

class IDirectMusicPerformance : public IUnknown {
  public:
    virtual HRESULT Init(IDirectMusic** directMusic, LPDIRECTSOUND directSound, HWND window) = 0;
    virtual HRESULT AddPort(IDirectMusicPort* port) = 0;
    virtual HRESULT PlaySegment(IDirectMusicSegment* segment, DWORD flags, LONGLONG startTime,
                                IDirectMusicSegmentState** segmentState) = 0;
    virtual HRESULT Stop(IDirectMusicSegment* segment, IDirectMusicSegmentState* segmentState,
                         MUSIC_TIME time, DWORD flags) = 0;
    virtual HRESULT IsPlaying(IDirectMusicSegment* segment, IDirectMusicSegmentState* segmentState) = 0;
    virtual HRESULT GetTime(REFERENCE_TIME* referenceNow, MUSIC_TIME* musicNow) = 0;
    // Message memory belongs to the performance's allocator: a message obtained here goes back
    // through FreePMsg, never through delete.
    virtual HRESULT AllocPMsg(ULONG bytes, DMUS_PMSG** message) = 0;
    virtual HRESULT FreePMsg(DMUS_PMSG* message) = 0;
    virtual HRESULT SendPMsg(DMUS_PMSG* message) = 0;
    // The value is untyped, so param and size must both fit the parameter that the GUID names.
    virtual HRESULT SetGlobalParam(REFGUID type, void* param, DWORD size) = 0;
    virtual HRESULT GetGlobalParam(REFGUID type, void* param, DWORD size) = 0;
    virtual HRESULT CloseDown() = 0;
};
class IDirectMusicPerformance2 : public IDirectMusicPerformance {};

class IDirectMusicLoader : public IUnknown {
  public:
    // On success the caller owns one reference to the object and must release it.
    virtual HRESULT GetObject(LPDMUS_OBJECTDESC desc, REFIID riid, LPVOID* object) = 0;
    virtual HRESULT SetSearchDirectory(REFGUID objectClass, WCHAR* path, BOOL clearCache) = 0;
};
