// Everything of Windows USER, KERNEL and GDI that the engine calls, in one include.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/win32/clipboard.h"
#include "platform/win32/kernel.h"
#include "platform/win32/keyboard_and_cursor.h"
#include "platform/win32/message_box.h"
#include "platform/win32/window_manager.h"
#include "platform/win32/windows_types.h"

// The program's entry point, which the engine defines and the platform's main() calls.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
