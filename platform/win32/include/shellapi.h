// Shell drag and drop, for builds where the Windows headers are not at hand.
// Provided by our dialog manager (platform/dialog).
#pragma once

#include <windows.h>

void WINAPI DragAcceptFiles(HWND window, BOOL accept);
UINT WINAPI DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT bufferUnits);
void WINAPI DragFinish(HDROP drop);
