"""The demo's speed in a browser, headless Chromium (SwiftShader), against a
yardstick taken in the same browser in the same run:

  frame     each screen's frames: the time from one frame's start (the
            engine's clear of the screen) to the next's, over 120 frames,
            median and 90th percentile; the pace the page gets, animation
            frames included
  work      the part of a frame that is the program's: from its clear to
            its pixels done (a one-pixel read where it gives the thread
            back for the next animation frame waits for them)
  floor     one full-canvas textured quad drawn and synced, in a canvas of
            the demo's size (bench_page.py's floor)
  start-up  navigation to the demo's first frame, cold
  size      the gzipped bytes the demo's page downloads

Usage: bench/web/bench_showreel.py DIST   (DIST: the unpacked web zip)."""

import asyncio
import gzip
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
sys.path.insert(0, HERE)
from bench_page import FLOOR, FRAMES  # noqa: E402
from devtools import Browser  # noqa: E402
from e2e_test import Server  # noqa: E402
from showreel_screens import HEIGHT, WIDTH  # noqa: E402
from showreel_test import ShowreelPage  # noqa: E402

# The time of every clear of the whole screen: one a frame.
CLEARS = r"""
(() => {
  const clears = window.showreelClears = [];
  const clear = WebGL2RenderingContext.prototype.clear;
  WebGL2RenderingContext.prototype.clear = function (mask) {
    clears.push(performance.now());
    return clear.call(this, mask);
  };
})();
"""

# From the next clear, each frame's work: the clear's time to the moment
# the program hands the thread back for the next animation frame, with a
# one-pixel read there waiting for its pixels.
WORK = """new Promise(resolve => {
  const gl = GL.currentContext.GLctx, pixel = new Uint8Array(4), times = [];
  const clear = gl.clear, nextFrame = window.requestAnimationFrame;
  let started = null;
  gl.clear = function (mask) { started = performance.now(); return clear.call(this, mask); };
  window.requestAnimationFrame = function (callback) {
    if (started !== null) {
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      times.push(performance.now() - started);
      started = null;
      if (times.length >= %d) {
        gl.clear = clear;
        window.requestAnimationFrame = nextFrame;
        resolve(times);
      }
    }
    return nextFrame.call(window, callback);
  };
})""" % FRAMES


class Quiet:
    def keep(self, name):
        return os.path.join("/tmp", f"bench-showreel-{name}.png")


async def frames(browser):
    start = await browser.evaluate("window.showreelClears.length")
    await browser.wait_for(f"{FRAMES} frames", f"window.showreelClears.length >= {start + FRAMES + 1}", 120)
    times = await browser.evaluate(f"window.showreelClears.slice({start}, {start + FRAMES + 1})")
    gaps = sorted(b - a for a, b in zip(times, times[1:]))
    work = await browser.evaluate(WORK)
    return statistics.median(gaps), gaps[int(len(gaps) * 0.9)], statistics.median(work)


async def main(dist):
    server = Server(dist)
    try:
        async with Browser() as browser:
            await browser.add_script(CLEARS)
            page = ShowreelPage(Quiet(), browser, server.url + "showreel.html")
            started = time.monotonic()
            await page.open()
            first = (time.monotonic() - started) * 1000
            results = [await frames(browser)]
            for n in range(1, 5):
                await page.advance(n)
                results.append(await frames(browser))
            await browser.navigate(server.url + "licenses/")
            floor = statistics.median(await browser.evaluate(FLOOR.replace("688", str(WIDTH)).replace(
                "446", str(HEIGHT))))
    finally:
        server.close()

    size = raw = 0
    for name in ("showreel.html", "showreel-page.js", "page.css", "showreel.js", "showreel.wasm", "showreel.data"):
        data = open(os.path.join(dist, name), "rb").read()
        raw += len(data)
        size += len(gzip.compress(data, 9))

    print(f"floor (one full-canvas textured quad at {WIDTH}x{HEIGHT}, drawn and synced): {floor:.2f} ms")
    names = ["boar", "warning", "3D scene", "voice", "skull"]
    for n, (median, p90, work) in enumerate(results):
        print(f"screen {n} ({names[n]}): frame {median:.1f} ms (90% within {p90:.1f} ms), "
              f"{1000 / median:.0f} frames/s; work {work:.2f} ms = {work / floor:.1f} x floor")
    print(f"start-up cold: screen 0 seen {first:.0f} ms after navigation")
    print(f"download: {size / 1024:.0f} KiB gzipped ({raw / 1024:.0f} KiB as served)")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    asyncio.run(main(sys.argv[1]))
