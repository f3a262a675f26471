// The Windows base types that the audio library's interface is written in:
// the system's own.
#pragma once

#include <windows.h>
