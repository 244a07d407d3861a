// The stock GDI objects a window class asks for (its background brush).
#pragma once

#include "platform/win32/windows_types.h"

constexpr int WHITE_BRUSH = 0;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;

HGDIOBJ GetStockObject(int object);
