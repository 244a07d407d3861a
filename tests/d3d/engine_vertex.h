// The engine's pre-transformed vertex (format 0x1C4) and its quads, for tests that draw through
// the device.
#pragma once

#include "platform/d3d/d3d.h"

namespace engine_vertex {

struct Vertex {
    float x, y, z, rhw;
    DWORD diffuse, specular;
    float u, v;
};
constexpr DWORD kFormat = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;

// A strip over pixels left .. right - 1 and top .. bottom - 1, the whole texture across it.
inline void Quad(Vertex out[4], float left, float top, float right, float bottom, DWORD diffuse,
                 float z = 0) {
    const float xs[4] = {left, right, left, right};
    const float ys[4] = {top, top, bottom, bottom};
    for (int i = 0; i < 4; ++i) {
        out[i] = Vertex{xs[i] - 0.5f, ys[i] - 0.5f, z, 1, diffuse, 0, i % 2 ? 1.f : 0.f, i / 2 ? 1.f : 0.f};
    }
}

}  // namespace engine_vertex
