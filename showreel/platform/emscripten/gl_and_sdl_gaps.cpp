// What the engine calls that emscripten's SDL 1.2 and its fixed-function GL
// emulation do not offer, or offer only in part. Each stand-in does what the
// demo's screens need of the call, and no more:
// - SDL_putenv only picks a video driver for the desktop: the page has one.
// - SDL_GetWMInfo names a native window, which a page has not: it fails, as
//   SDL does where it cannot say.
// - SDL_WarpMouse: the first-person camera turns by the pointer's offset
//   from the window's middle, then puts the pointer back there. A page
//   cannot move the pointer, so the warp moves where SDL reports it: every
//   later position is shifted by the warp's jump, and the camera sees each
//   move from the middle, as on the desktop.
// - The lights and materials go into the emulation's own state, including
//   the emission colour its shaders have a uniform for but its glMaterialfv
//   refuses; what the emulation cannot draw (spot lights, attenuation, the
//   local viewer, separate specular colour) is left out, so every light is
//   the directional light the emulation draws.
// - Colour material: the engine takes each vertex's colour as the diffuse
//   colour (its default for every material, and what the demo's figures
//   use). The emulation's lighting only knows the material's colour, so its
//   shaders are given the vertex colour in its place while that mode is on.
// - Wire frames: WebGL draws no polygon outlines (glPolygonMode). While
//   the engine asks for them, triangles go to WebGL as the lines of their
//   three edges, read from the indices the emulation hands over.
// - glTexEnvf: the colour and alpha scales go to the emulation. The
//   combiner set-up the engine gives as floats (modes and sources) is left
//   at the emulation's modulation of texture by colour, which is what the
//   demo's materials combine to: given to the emulation, it draws the GUI's
//   text not at all, and given as floats it only warns at every frame.
// - glRectf is drawn as the quad it stands for; the engine's attribute stack
//   (stencil shadows only) and texture read-back (render targets only) are
//   not used by the demo and do nothing.
#include <GL/gl.h>
#include <SDL/SDL.h>
#include <emscripten.h>

namespace {

// Copies four floats into one of the emulation's colour or position arrays;
// `name` is the property of GLEmulation, `index` the light or -1.
EM_JS(void, setEmulationVector, (const char* name, int index, const float* values), {
  var key = UTF8ToString(name);
  var target = index < 0 ? GLEmulation[key] : GLEmulation[key][index];
  for (var i = 0; i < 4; i++) target[i] = HEAPF32[(values >> 2) + i];
});

EM_JS(void, transformLightPosition, (int index), {
  GLImmediate.matrixLib.mat4.multiplyVec4(GLImmediate.matrix[0], GLEmulation.lightPosition[index]);
});

EM_JS(void, setShininess, (float value), { GLEmulation.materialShininess[0] = value; });

EM_JS(void, setTextureScale, (GLenum target, GLenum pname, float param),
      { GLImmediate.TexEnvJIT.hook_texEnvf(target, pname, param); });

// Turns the vertex colour into the diffuse colour of lit drawing. The
// emulation writes each shader's source once, for each combination of its
// states; a second cache of programs keeps those written for colour
// material apart from the others.
EM_JS(void, useColorMaterial, (int on), {
  if (!GLImmediate.colorMaterialCaches) {
    GLImmediate.colorMaterialCaches =
        [ GLImmediate.rendererCache, GLImmediate.MapTreeLib.create() ];
    GLImmediate.colorMaterialOn = 0;
    var source = GLctx.shaderSource.bind(GLctx);
    GLctx.shaderSource = function(shader, text) {
      if (GLImmediate.colorMaterialOn && text.indexOf('u_materialDiffuse') >= 0) {
        text = text.split('* u_materialDiffuse.xyz').join('* a_color.xyz');
        text = text.split('v_color.w = u_materialDiffuse.w').join('v_color.w = a_color.w');
      }
      source(shader, text);
    };
  }
  on = on ? 1 : 0;
  if (GLImmediate.colorMaterialOn == on) return;
  GLImmediate.colorMaterialOn = on;
  GLImmediate.rendererCache = GLImmediate.colorMaterialCaches[on];
  GLImmediate.currentRenderer = null;
});

// Wraps WebGL's two draw calls once: while `on`, triangle lists are drawn
// as their edges (a, b), (b, c), (c, a) through an index buffer of our own.
EM_JS(void, drawTrianglesAsLines, (int on), {
  var gl = GLctx;
  if (!gl.triangleEdges) {
    var drawElements = gl.drawElements.bind(gl), drawArrays = gl.drawArrays.bind(gl);
    var state = gl.triangleEdges = {on : 0, buffer : gl.createBuffer()};
    var drawEdges = function(corners) {
      var edges = new Uint32Array(corners.length * 2);
      for (var t = 0; t + 2 < corners.length; t += 3) {
        var a = corners[t], b = corners[t + 1], c = corners[t + 2];
        edges.set([ a, b, b, c, c, a ], t * 2);
      }
      var bound = gl.getParameter(gl.ELEMENT_ARRAY_BUFFER_BINDING);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, state.buffer);
      gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, edges, gl.STREAM_DRAW);
      drawElements(gl.LINES, edges.length, gl.UNSIGNED_INT, 0);
      gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, bound);
    };
    gl.drawElements = function(mode, count, type, offset) {
      if (!state.on || mode != gl.TRIANGLES) return drawElements(mode, count, type, offset);
      var Kind = type == gl.UNSIGNED_BYTE    ? Uint8Array
                 : type == gl.UNSIGNED_SHORT ? Uint16Array
                                             : Uint32Array;
      var corners = new Kind(count);
      gl.getBufferSubData(gl.ELEMENT_ARRAY_BUFFER, offset, corners);
      drawEdges(corners);
    };
    gl.drawArrays = function(mode, first, count) {
      if (!state.on || mode != gl.TRIANGLES) return drawArrays(mode, first, count);
      var corners = new Uint32Array(count);
      for (var i = 0; i < count; i++) corners[i] = first + i;
      drawEdges(corners);
    };
  }
  gl.triangleEdges.on = on;
});

// The pointer as SDL reports it: the browser's position plus the shift the
// warps have made. Installed when the program starts, so that it sees the
// pointer from its first move; until then the first position it sees is
// taken as the warp's target.
EM_JS(void, followPointer, (), {
  var warp = Browser.pointerWarp = {x : 0, y : 0, seen : false, pending : null};
  var calculate = Browser.calculateMouseEvent;
  Browser.calculateMouseEvent = function(event) {
    if (event.warpedTo) {
      Browser.mouseX = event.warpedTo[0];
      Browser.mouseY = event.warpedTo[1];
      Browser.mouseMovementX = Browser.mouseMovementY = 0;
      return;
    }
    calculate(event);
    warp.rawX = Browser.mouseX;
    warp.rawY = Browser.mouseY;
    warp.seen = true;
    if (warp.pending) {
      warp.x = warp.pending[0] - warp.rawX;
      warp.y = warp.pending[1] - warp.rawY;
      warp.pending = null;
    }
    Browser.mouseX += warp.x;
    Browser.mouseY += warp.y;
  };
});

// As a warp on the desktop does, it also reports a move to where the
// pointer was put, so that the engine's cursor is there before the next
// real move.
EM_JS(void, warpPointer, (int x, int y), {
  var warp = Browser.pointerWarp;
  if (warp.seen) {
    warp.x = x - warp.rawX;
    warp.y = y - warp.rawY;
  } else {
    warp.pending = [ x, y ];
  }
  Browser.mouseX = x;
  Browser.mouseY = y;
  SDL.events.push({type : 'mousemove', warpedTo : [ x, y ]});
});

[[maybe_unused]] const bool pointerFollowed = (followPointer(), true);

}  // namespace

extern "C" {

void SDL_WarpMouse(Uint16 x, Uint16 y) { warpPointer(x, y); }

void glPolygonMode(GLenum, GLenum mode) { drawTrianglesAsLines(mode == GL_LINE); }

int SDL_putenv(const char*) { return 0; }

struct SDL_SysWMinfo;
int SDL_GetWMInfo(SDL_SysWMinfo*) { return -1; }

void glColorMaterial(GLenum, GLenum mode) {
  useColorMaterial(mode == GL_DIFFUSE || mode == GL_AMBIENT_AND_DIFFUSE);
}

void glLightModeli(GLenum, GLint) {}
void glLightf(GLenum, GLenum, GLfloat) {}

void glLightfv(GLenum light, GLenum pname, const GLfloat* params) {
  const int index = int(light) - GL_LIGHT0;
  if (index < 0 || index >= 8) return;
  switch (pname) {
    case GL_AMBIENT:
      return setEmulationVector("lightAmbient", index, params);
    case GL_DIFFUSE:
      return setEmulationVector("lightDiffuse", index, params);
    case GL_SPECULAR:
      return setEmulationVector("lightSpecular", index, params);
    case GL_POSITION:
      setEmulationVector("lightPosition", index, params);
      return transformLightPosition(index);
    default:
      return;
  }
}

void glMaterialfv(GLenum, GLenum pname, const GLfloat* params) {
  switch (pname) {
    case GL_AMBIENT:
      return setEmulationVector("materialAmbient", -1, params);
    case GL_DIFFUSE:
      return setEmulationVector("materialDiffuse", -1, params);
    case GL_AMBIENT_AND_DIFFUSE:
      setEmulationVector("materialAmbient", -1, params);
      return setEmulationVector("materialDiffuse", -1, params);
    case GL_SPECULAR:
      return setEmulationVector("materialSpecular", -1, params);
    case GL_EMISSION:
      return setEmulationVector("materialEmission", -1, params);
    case GL_SHININESS:
      return setShininess(params[0]);
    default:
      return;
  }
}

void glMaterialf(GLenum, GLenum pname, GLfloat param) {
  if (pname == GL_SHININESS) setShininess(param);
}

void glTexEnvf(GLenum target, GLenum pname, GLfloat param) {
  if (target == GL_TEXTURE_ENV && (pname == GL_RGB_SCALE || pname == GL_ALPHA_SCALE))
    setTextureScale(target, pname, param);
}

void glPushAttrib(GLbitfield) {}
void glPopAttrib() {}
void glGetTexImage(GLenum, GLint, GLenum, GLenum, void*) {}

void glRectf(GLfloat x1, GLfloat y1, GLfloat x2, GLfloat y2) {
  glBegin(GL_QUADS);
  glVertex2f(x1, y1);
  glVertex2f(x2, y1);
  glVertex2f(x2, y2);
  glVertex2f(x1, y2);
  glEnd();
}

}  // extern "C"
