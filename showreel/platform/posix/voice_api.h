// The speech API the demo's speech functions call: on this system our own
// stand-in for it (platform/posix/sapi.h, over espeak-ng).
#pragma once

#include "platform/posix/sapi.h"
