// The Windows base types that the audio library's interface is written in,
// with their Windows sizes.
#pragma once

#include <cstdint>

typedef uint32_t DWORD;
typedef int BOOL;
#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif
