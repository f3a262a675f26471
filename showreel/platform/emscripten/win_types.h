// The Windows base types that the audio library's interface is written in:
// the same stand-ins as on Linux.
#pragma once

#include "platform/posix/win_types.h"
