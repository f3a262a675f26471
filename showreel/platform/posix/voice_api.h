// The speech API the demo's speech functions call: on this system our own
// stand-in for it (platform/sapi.h; the voice over espeak-ng, posix/sapi.cpp).
#pragma once

#include "platform/sapi.h"
