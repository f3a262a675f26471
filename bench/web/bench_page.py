"""The browser version's speed in headless Chromium (SwiftShader), each
figure against a yardstick taken in the same browser in the same run:

  level frame   a level-1 frame, standing and walking (Up held), from the
                program's turn to its pixels done (a one-pixel read waits for
                them), against the floor: one full-canvas textured quad drawn
                into a canvas of the game's size and synced the same way
  start-up      navigation to the program's first frame and to the menu,
                cold (a fresh profile) and after a reload
  size          the gzipped bytes of every file the page downloads

Usage: bench/web/bench_page.py DIST   (DIST: the unpacked web zip;
scripts/web/bench builds and unpacks it)."""

import asyncio
import gzip
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
from devtools import Browser  # noqa: E402
from e2e_test import Server, menu_shown, playing, START  # noqa: E402

FRAMES = 120

FLOOR = """new Promise(resolve => {
  const canvas = document.createElement('canvas');
  canvas.width = 688; canvas.height = 446;
  document.body.appendChild(canvas);
  const gl = canvas.getContext('webgl2', {antialias: false});
  const vs = `#version 300 es
    out vec2 uv;
    void main() { vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
                  uv = p; gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }`;
  const fs = `#version 300 es
    precision highp float; in vec2 uv; uniform sampler2D t; out vec4 o;
    void main() { o = texture(t, uv); }`;
  const program = gl.createProgram();
  for (const [type, source] of [[gl.VERTEX_SHADER, vs], [gl.FRAGMENT_SHADER, fs]]) {
    const s = gl.createShader(type); gl.shaderSource(s, source); gl.compileShader(s);
    gl.attachShader(program, s);
  }
  gl.linkProgram(program); gl.useProgram(program);
  const texels = new Uint8Array(688 * 446 * 4);
  for (let i = 0; i < texels.length; ++i) texels[i] = (i * 2654435761) >>> 24;
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, 688, 446, 0, gl.RGBA, gl.UNSIGNED_BYTE, texels);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.bindVertexArray(gl.createVertexArray());
  const pixel = new Uint8Array(4), times = [];
  const frame = () => {
    const start = performance.now();
    gl.clear(gl.COLOR_BUFFER_BIT);
    gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    times.push(performance.now() - start);
    if (times.length < %d) requestAnimationFrame(frame); else resolve(times);
  };
  requestAnimationFrame(frame);
})""" % FRAMES

# Each of the program's frames: from its turn (the animation frame that
# ends its pause) to its pixels done.
GAME_FRAMES = """new Promise(resolve => {
  const page = Module.alkash, gl = GL.currentContext.GLctx, pixel = new Uint8Array(4), times = [];
  let turn = null;
  page.onFrame = () => {
    gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    if (turn !== null) times.push(performance.now() - turn);
    if (times.length >= %d) { page.onFrame = null; resolve(times); return; }
    requestAnimationFrame(() => { turn = performance.now(); });
  };
})""" % FRAMES


def summary(times):
    return statistics.median(times)


async def start_up(browser, url):
    started = time.monotonic()
    await browser.navigate(url)
    await browser.wait_for("the first frame", "Module.alkash && Module.alkash.firstFrameAt !== null", 120)
    first = await browser.evaluate("Module.alkash.firstFrameAt")
    await browser.wait_picture("the menu", menu_shown, 120)
    return first, (time.monotonic() - started) * 1000


async def main(dist):
    server = Server(dist)
    url = server.url + "index.html"
    try:
        async with Browser() as browser:
            cold_first, cold_menu = await start_up(browser, url)
            await browser.reload()
            await browser.wait_for("the first frame", "Module.alkash && Module.alkash.firstFrameAt !== null", 120)
            warm_first = await browser.evaluate("Module.alkash.firstFrameAt")
            await browser.wait_picture("the menu", menu_shown, 120)

            await browser.click(*START)
            await browser.wait_picture("the street", playing, 60)
            standing = summary(await browser.evaluate(GAME_FRAMES))
            await browser.key("Up", True)
            walking = summary(await browser.evaluate(GAME_FRAMES))
            await browser.key("Up", False)

            await browser.navigate(server.url + "licenses/")
            floor = summary(await browser.evaluate(FLOOR))
    finally:
        server.close()

    size = raw = 0
    for name in ("index.html", "page.css", "page.js", "main.js", "main.wasm", "main.data"):
        data = open(os.path.join(dist, name), "rb").read()
        raw += len(data)
        size += len(gzip.compress(data, 9))

    print(f"floor (one full-canvas textured quad, drawn and synced): {floor:.2f} ms")
    print(f"level frame standing: {standing:.2f} ms = {standing / floor:.1f} x floor")
    print(f"level frame walking:  {walking:.2f} ms = {walking / floor:.1f} x floor")
    print(f"start-up cold: first frame {cold_first:.0f} ms after navigation, menu seen {cold_menu:.0f} ms")
    print(f"start-up after a reload: first frame {warm_first:.0f} ms after navigation")
    print(f"download: {size / 1024:.0f} KiB gzipped ({raw / 1024:.0f} KiB as served)")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    asyncio.run(main(sys.argv[1]))
