/* LD_PRELOAD library for the start-up benchmark: writes the time of every
 * buffer swap of the program it is loaded into, one line each, to the file
 * named by $SWAP_TIMES_OUT: nanoseconds of CLOCK_MONOTONIC, the clock every
 * process of the machine shares, taken when the swap returns. Each line is
 * one write() on a file opened for appending, so a reader polling the file
 * sees whole lines and a killed program loses none.
 *
 * SDL_GL_SwapWindow and glXSwapBuffers are both caught (a program may call
 * either); a swap that goes through both is written once.
 *
 * With $SWAP_TIMES_EXIT_AFTER=N the program ends (exit code 0) right after
 * its Nth swap: the way to count the instructions of a start-up with
 * callgrind, say, for the game and for empty_window alike:
 *   SWAP_TIMES_EXIT_AFTER=1 LD_PRELOAD=build/bin/swap_times.so \
 *     valgrind --tool=callgrind build/bin/main */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static int out_fd = -2; /* -2: not opened yet, -1: no file */
static long swaps;
static __thread int depth;

static void note_swap(void) {
  if (out_fd == -2) {
    const char* path = getenv("SWAP_TIMES_OUT");
    out_fd = path && *path ? open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644) : -1;
  }
  if (out_fd >= 0) {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    char line[32];
    int n = snprintf(line, sizeof line, "%lld\n", (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec);
    if (n > 0 && write(out_fd, line, (size_t)n) < 0) { /* nothing to be done */
    }
  }
  const char* last = getenv("SWAP_TIMES_EXIT_AFTER");
  if (last && *last && ++swaps >= atol(last)) _exit(0);
}

void SDL_GL_SwapWindow(void* window) {
  static void (*real)(void*);
  if (!real) real = (void (*)(void*))dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  ++depth;
  real(window);
  if (--depth == 0) note_swap();
}

void glXSwapBuffers(void* display, unsigned long drawable) {
  static void (*real)(void*, unsigned long);
  if (!real) real = (void (*)(void*, unsigned long))dlsym(RTLD_NEXT, "glXSwapBuffers");
  ++depth;
  real(display, drawable);
  if (--depth == 0) note_swap();
}
