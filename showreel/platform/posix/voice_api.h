// The speech API the demo's speech functions call: on this system our own
// stand-in for it (platform/sapi.h, over espeak-ng).
#pragma once

#include "platform/sapi.h"
