// The speech API the demo's speech functions call: on Windows the system's
// own (COM, and the speech voice of sapi.dll).
#pragma once

#include <windows.h>
#include <sapi.h>
