// The speech API the demo's speech functions call: in a browser our own
// stand-in for it (platform/sapi.h; the voice over the page's speech
// synthesis, emscripten/web_speech.cpp).
#pragma once

#include "platform/sapi.h"
