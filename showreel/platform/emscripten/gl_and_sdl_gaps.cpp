// What the engine calls that emscripten's SDL 1.2 and its fixed-function GL
// emulation do not offer, or offer only in part. Each stand-in does what the
// demo's screens need of the call, and no more:
// - SDL_putenv only picks a video driver for the desktop: the page has one.
// - SDL_GetWMInfo names a native window, which a page has not: it fails, as
//   SDL does where it cannot say.
// - The lights and materials go into the emulation's own state, including
//   the emission colour its shaders have a uniform for but its glMaterialfv
//   refuses; what the emulation cannot draw (spot lights, attenuation, the
//   local viewer, separate specular colour) is left out, so every light is
//   the directional light the emulation draws.
// - Colour material: the engine takes each vertex's colour as the diffuse
//   colour (its default for every material, and what the demo's figures
//   use). The emulation's lighting only knows the material's colour, so its
//   shaders are given the vertex colour in its place while that mode is on.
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

// Turns the vertex colour into the diffuse colour of lit drawing. The
// emulation writes each shader's source once, for each combination of its
// states; a second cache of programs keeps those written for colour
// material apart from the others.
EM_JS(void, useColorMaterial, (int on), {
  if (!GLImmediate.colorMaterialCaches) {
    GLImmediate.colorMaterialCaches = [GLImmediate.rendererCache, GLImmediate.MapTreeLib.create()];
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

}  // namespace

extern "C" {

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
