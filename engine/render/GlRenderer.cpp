/*
 * Turns a FramePlan into OpenGL 3.3 calls. The constructor compiles the shader programs and makes
 * the shared buffers and vertex arrays; Draw then uploads the frame's instance, particle and
 * vertex data once and walks the camera passes, with each batch picking its range by a first
 * index. Meshes, textures and render targets keep their GL names in a GpuHandle, filled on first
 * use and refreshed when the stored context or version no longer matches. Much of the code leans
 * on GL state left by the call before it (current program, vertex array, array buffer, depth mask,
 * scissor), so the order of calls matters.
 */
#include "engine/render/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstddef>

#include "engine/core/Log.h"
#include "engine/render/RenderTexture.h"

namespace engine {

namespace {
uint64_t liveContext = 0;     ///< generation of the context the live renderer draws in
// Counts up for each renderer built, so a handle stamped by an earlier context can't match a later
// one, even where GL hands out the same names again. Zero is left to mean no context.
uint64_t contextCounter = 0;

// ---- shaders ----------------------------------------------------------------------------------

const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iUvST;
layout(location = 10) in vec4 iParams;
uniform mat4 uViewProjection;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec3 vWorld;
out float vEmission;
void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec4 world = model * vec4(aPosition, 1.0);
  // Rotation times scale: its inverse transpose is the matrix divided by the squared scales.
  mat3 m = mat3(model);
  vec3 s2 = vec3(dot(m[0], m[0]), dot(m[1], m[1]), dot(m[2], m[2]));
  vNormal = m * (aNormal / max(s2, vec3(1e-8)));
  vUv = aUv * iUvST.xy + iUvST.zw;
  vColor = vec4(aColor.rgb * mix(vec3(1.0), iColor.rgb, aColor.a), iColor.a);
  vWorld = world.xyz;
  vEmission = iParams.x;
  gl_Position = uViewProjection * world;
}
)";

// The light wraps past the terminator: a face square to the light gets 1, one edge-on gets 0.3 /
// 1.3, about 0.23, and it reaches 0 at a dot product of -0.3. Back faces, seen on double-sided
// materials, flip their normal so that they are lit from the side in view. Emission 1 gives the
// unlit base colour, but fog is mixed in afterwards and still covers it. Squaring f keeps near fog
// thin: halfway between start and end it is 0.25.
const char* kMeshFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
in float vEmission;
uniform sampler2D uTexture;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec4 tex = texture(uTexture, vUv);
  vec3 base = vColor.rgb * tex.rgb;
  // Wrapped diffuse keeps the shaded side soft and colourful instead of dark.
  float diffuse = max((dot(n, -uLightDir) + 0.3) / 1.3, 0.0);
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vec3 lit = base * (ambient * 0.55 + uLightColor * diffuse * 0.62);
  lit = mix(lit, base, vEmission);
  if (uFog.y > uFog.x) {
    float f = clamp((length(vWorld - uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    lit = mix(lit, uFogColor, f * f);
  }
  fragColor = vec4(lit, vColor.a * tex.a);
}
)";

// Runs behind kMeshVertex, so its inputs have to match that shader's outputs. The texture
// coordinate serves as a position on the quad: r is 0 at the centre and 1 at the middle of each
// side, so the corners come out fully transparent. Alpha holds up to r = 0.35 and is half gone at
// 0.675. Fog fades the alpha instead of tinting the colour, so a distant shadow vanishes rather
// than showing as a fog-coloured disc.
const char* kBlobFragment = R"(#version 330 core
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec3 vWorld;
in float vEmission;
uniform vec3 uCameraPos;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
  float r = length(vUv - vec2(0.5)) * 2.0;
  float a = vColor.a * (1.0 - smoothstep(0.35, 1.0, r));
  if (uFog.y > uFog.x) a *= 1.0 - clamp((length(vWorld - uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
  fragColor = vec4(0.05, 0.07, 0.12, a);
}
)";

// Corners run from -0.5 to 0.5, so the w of iPositionSize is the full width: a size of 2 reaches 1
// unit each way along the camera's right and up. It links with kSpriteFragment, which is why it
// writes a zero vAux that plain sprites don't read.
const char* kParticleVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPositionSize;
layout(location = 2) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCamRight;
uniform vec3 uCamUp;
out vec2 vUv;
out vec4 vColor;
out vec4 vAux;
out vec3 vWorld;
void main() {
  vec3 w = iPositionSize.xyz + (uCamRight * aCorner.x + uCamUp * aCorner.y) * iPositionSize.w;
  vUv = aCorner + vec2(0.5);
  vColor = iColor;
  vAux = vec4(0.0);
  vWorld = w;
  gl_Position = uViewProjection * vec4(w, 1.0);
}
)";

// Positions arrive already placed, with no model matrix: world units for trails and text, pixels
// for the 2D layer. The matrix passed to UsePass decides which of the two is meant.
const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aAux;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
out vec4 vAux;
out vec3 vWorld;
void main() {
  vUv = aUv;
  vColor = aColor;
  vAux = aAux;
  vWorld = aPosition;
  gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Plain sprites multiply texture and colour; distance-field text draws its fill and outline
// from the glyph field, anti-aliased by how fast the field changes on screen. The field SDL_ttf
// makes is the distance outside a glyph: about 0.94 on the outline (1 inside), falling to 0 a
// spread away; so fill and outline fade out just outside their edges.
const char* kSpriteFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
in vec4 vAux;
in vec3 vWorld;
uniform sampler2D uTexture;
uniform int uMode;
uniform int uAdditive;
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFog;
out vec4 fragColor;
void main() {
  vec4 c;
  if (uMode == 1) {
    const float edge = 0.94;
    float d = texture(uTexture, vUv).r;
    float w = clamp(fwidth(d), 0.004, 0.3);
    float fill = smoothstep(edge - w, edge, d);
    float ow = vAux.a;
    float shape = ow > 0.0 ? smoothstep(edge - ow - w, edge - ow, d) : fill;
    c = vec4(mix(vAux.rgb, vColor.rgb, fill), shape * vColor.a);
  } else {
    c = texture(uTexture, vUv) * vColor;
  }
  if (uFog.y > uFog.x) {
    float f = clamp((length(vWorld - uCameraPos) - uFog.x) / (uFog.y - uFog.x), 0.0, 1.0);
    if (uAdditive == 1) c.a *= 1.0 - f; else c.rgb = mix(c.rgb, uFogColor, f * f);
  }
  if (c.a < 0.003) discard;
  fragColor = c;
}
)";

// A gradient behind everything, from the horizon colour up to the overhead one, found from the
// direction each pixel looks in.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vNdc = p;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Each pixel is projected back onto the far plane, and the direction to it from the camera picks
// the colour. Looking level or down gives the horizon colour. The 0.55 power makes the change
// quick near the horizon: a direction with y = 0.25 is already about 47% overhead colour.
const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uCameraPos;
uniform vec3 uHorizon;
uniform vec3 uZenith;
out vec4 fragColor;
void main() {
  vec4 p = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
  vec3 dir = normalize(p.xyz / p.w - uCameraPos);
  float t = pow(clamp(dir.y, 0.0, 1.0), 0.55);
  fragColor = vec4(mix(uHorizon, uZenith, t), 1.0);
}
)";

// Returns a shader name that the caller has to delete, or 0 with the compiler's log in error. A
// log longer than the local buffer is cut short.
uint32_t Compile(GLenum kind, const char* source, std::string& error) {
  const GLuint s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof(log), nullptr, log);
    error = log;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Zeroing the name makes a second call harmless.
void DeleteBuffer(uint32_t& b) {
  if (b) glDeleteBuffers(1, &b);
  b = 0;
}

/// Fills a stream buffer, growing it when needed. Fresh storage every frame (orphaning) means
/// the driver never waits for the previous frame to finish with the old contents.
void Upload(uint32_t buffer, size_t& capacity, const void* data, size_t bytes) {
  glBindBuffer(GL_ARRAY_BUFFER, buffer);
  // Capacity is in bytes and doesn't shrink. With 1000 bytes held, a need for 1200 grows it to
  // 2000, while a need for 5000 goes straight to 5000, so a slowly growing scene doesn't resize
  // every frame.
  if (bytes > capacity) capacity = std::max(bytes, capacity * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
  if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
}

// Records the SpriteVertex layout into the bound vertex array, reading from whatever buffer is
// bound to GL_ARRAY_BUFFER, so both have to be bound first. The locations match kSpriteVertex.
// Upload replaces a buffer's storage but keeps its name, so this needs doing only once per vertex
// array.
void SpriteAttributes() {
  const GLsizei stride = sizeof(SpriteVertex);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(SpriteVertex, aux)));
}
}  // namespace

// Kind 0 is a texture, 2 a framebuffer with its depth renderbuffer, and anything else a mesh's
// vertex array with its two buffers. Names are deleted only if they belong to the live context; in
// another one the same number could be a different object. The handle is cleared either way, so
// releasing it twice does nothing more.
void ReleaseGpuHandle(GpuHandle& h, int kind) {
  if (h.context != 0 && h.context == liveContext) {
    if (kind == 0) {
      if (h.id) glDeleteTextures(1, &h.id);
    } else if (kind == 2) {
      if (h.id) glDeleteFramebuffers(1, &h.id);
      if (h.buffer) glDeleteRenderbuffers(1, &h.buffer);
    } else {
      if (h.id) glDeleteVertexArrays(1, &h.id);
      if (h.buffer) glDeleteBuffers(1, &h.buffer);
      if (h.buffer2) glDeleteBuffers(1, &h.buffer2);
    }
  }
  h = {};
}

bool GlRenderer::Build(Program& p, const char* vertex, const char* fragment, const char* name) {
  std::string why;
  const uint32_t vs = Compile(GL_VERTEX_SHADER, vertex, why);
  // The fragment shader is skipped once the vertex shader has failed, so why still holds the first
  // error.
  const uint32_t fs = vs ? Compile(GL_FRAGMENT_SHADER, fragment, why) : 0;
  if (!vs || !fs) {
    error_ = std::string("the ") + name + " shader does not compile: " + why;
    if (vs) glDeleteShader(vs);
    return false;
  }
  p.id = glCreateProgram();
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glLinkProgram(p.id);
  // GL keeps attached shaders until the program itself goes, so dropping our names here leaves the
  // program intact and frees both along with it.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p.id, sizeof(log), nullptr, log);
    error_ = std::string("the ") + name + " shader does not link: " + log;
    // p.id stays set after a failed link; the destructor deletes it with the other programs.
    return false;
  }
  // A uniform that a program lacks or doesn't use gets location -1, which the glUniform calls
  // ignore. That lets UsePass set one full list of values for quite different shaders.
  auto loc = [&](const char* u) { return glGetUniformLocation(p.id, u); };
  p.viewProjection = loc("uViewProjection");
  p.texture = loc("uTexture");
  p.lightDir = loc("uLightDir");
  p.lightColor = loc("uLightColor");
  p.ambientSky = loc("uAmbientSky");
  p.ambientGround = loc("uAmbientGround");
  p.cameraPos = loc("uCameraPos");
  p.fogColor = loc("uFogColor");
  p.fog = loc("uFog");
  p.mode = loc("uMode");
  p.camRight = loc("uCamRight");
  p.camUp = loc("uCamUp");
  p.additive = loc("uAdditive");
  return true;
}

// Needs a current GL context. If a shader fails, the error is logged and the constructor stops
// before making any buffer, so Draw has to check ok() first.
GlRenderer::GlRenderer() {
  // Taking a new generation makes handles filled under an earlier renderer look stale, so
  // BindTexture, BindMesh and BeginTarget make their objects afresh.
  context_ = liveContext = ++contextCounter;
  if (const GLubyte* v = glGetString(GL_VERSION)) version_ = reinterpret_cast<const char*>(v);
  if (!Build(mesh_, kMeshVertex, kMeshFragment, "mesh") || !Build(blob_, kMeshVertex, kBlobFragment, "shadow") ||
      !Build(particle_, kParticleVertex, kSpriteFragment, "particle") || !Build(sprite_, kSpriteVertex, kSpriteFragment, "sprite") ||
      !Build(sky_, kSkyVertex, kSkyFragment, "sky")) {
    Log::Error(error_);
    return;
  }
  uint32_t buffers[6];
  glGenBuffers(6, buffers);
  instanceBuffer_ = buffers[0], blobBuffer_ = buffers[1], particleBuffer_ = buffers[2];
  spriteBuffer_ = buffers[3], overlayBuffer_ = buffers[4], quadBuffer_ = buffers[5];
  uint32_t vaos[4];
  glGenVertexArrays(4, vaos);
  // The sky's vertex array stays empty because its shader works from gl_VertexID alone, but a core
  // profile still needs one bound to draw.
  spriteVao_ = vaos[0], overlayVao_ = vaos[1], particleVao_ = vaos[2], skyVao_ = vaos[3];
  glBindVertexArray(spriteVao_);
  glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
  SpriteAttributes();
  glBindVertexArray(overlayVao_);
  glBindBuffer(GL_ARRAY_BUFFER, overlayBuffer_);
  SpriteAttributes();
  glBindVertexArray(particleVao_);
  // In triangle-strip order: bottom left, bottom right, top left, top right. This is the particle
  // quad's per-vertex data; its per-instance attributes are pointed at each batch in Draw.
  const float corners[8] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
  glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
  glBindVertexArray(0);
  white_ = Texture::Builtin("white");
  blobMesh_ = MeshBuilder().Plane(1).Build("shadow");
}

GlRenderer::~GlRenderer() {
  if (liveContext != context_) return;  // the context (and every name in it) is already gone
  for (uint32_t* b : {&instanceBuffer_, &blobBuffer_, &particleBuffer_, &spriteBuffer_, &overlayBuffer_, &quadBuffer_}) DeleteBuffer(*b);
  for (uint32_t* v : {&spriteVao_, &overlayVao_, &particleVao_, &skyVao_})
    if (*v) glDeleteVertexArrays(1, v);
  for (Program* p : {&mesh_, &blob_, &particle_, &sprite_, &sky_})
    if (p->id) glDeleteProgram(p->id);
  // These go before liveContext is cleared, because ReleaseGpuHandle deletes nothing once the
  // context no longer matches.
  white_.reset();
  blobMesh_.reset();
  liveContext = 0;
}

// Leaves the texture bound to unit 0, uploading its pixels only if this context hasn't seen the
// current version. A null texture becomes plain white, so untextured batches can use the same
// shaders: multiplying by white changes nothing.
void GlRenderer::BindTexture(const Texture* t) {
  if (!t) t = white_.get();
  GpuHandle& g = t->gpu;
  // Names from another context are forgotten, not deleted, since in this one they could belong to
  // something else.
  if (g.context != context_) g = {};
  if (!g.id) glGenTextures(1, &g.id);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, g.id);
  if (g.context != context_ || g.version != t->version()) {
    const bool rgba = t->format() == TextureFormat::RGBA8;
    // Rows are tightly packed. A one-channel image 5 pixels wide has 5-byte rows, which the
    // default alignment of 4 would read as 8 bytes each, skewing the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : GL_R8, t->width(), t->height(), 0, rgba ? GL_RGBA : GL_RED, GL_UNSIGNED_BYTE,
                 t->pixels().data());
    // Wrapping and filtering are set only along with an upload, so a change to repeat or smooth
    // shows once version() changes too.
    const GLint wrap = t->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    if (t->smooth) {
      glGenerateMipmap(GL_TEXTURE_2D);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    } else {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    g.context = context_;
    g.version = t->version();
  }
}

// Leaves the mesh's vertex array bound with its data up to date. The per-instance attributes are
// switched on here but not pointed anywhere, so SetInstanceAttributes has to follow before
// drawing.
void GlRenderer::BindMesh(const Mesh& mesh) {
  GpuHandle& g = mesh.gpu;
  if (g.context != context_) g = {};
  if (!g.id) {
    glGenVertexArrays(1, &g.id);
    glGenBuffers(1, &g.buffer);
    glGenBuffers(1, &g.buffer2);
  }
  // Bound before the buffers because the index buffer binding and the attribute setup are stored
  // in the vertex array; with another one bound, they would overwrite that one's.
  glBindVertexArray(g.id);
  if (g.context != context_ || g.version != mesh.version()) {
    glBindBuffer(GL_ARRAY_BUFFER, g.buffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.vertices.size() * sizeof(Vertex)), mesh.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.buffer2);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)), mesh.indices.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, uv)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Vertex, color)));
    // Locations 4 to 10 are the instance inputs of kMeshVertex: four matrix columns, colour,
    // texture scale and offset, and params. A divisor of 1 moves them on once per instance instead
    // of once per vertex.
    for (int i = 4; i <= 10; ++i) {
      glEnableVertexAttribArray(i);
      glVertexAttribDivisor(i, 1);
    }
    g.context = context_;
    g.version = mesh.version();
  }
}

// Expects the mesh's vertex array and the right instance buffer to be bound, as the pointers are
// taken from both. An instance takes 112 bytes, so a batch with first = 10 starts its matrix at
// byte 1120 and its colour at 1184.
void GlRenderer::SetInstanceAttributes(uint32_t first) {
  // No base-instance drawing in GL 3.3: point the per-instance attributes at the batch instead.
  const GLsizei stride = sizeof(InstanceData);
  const size_t base = static_cast<size_t>(first) * sizeof(InstanceData);
  for (int c = 0; c < 4; ++c)
    glVertexAttribPointer(4 + c, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, model) + sizeof(Vec4) * c));
  glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, color)));
  glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, uvScaleOffset)));
  glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(base + offsetof(InstanceData, params)));
}

// Directs drawing into the target's image. On false the window's framebuffer is bound and the pass
// has to be skipped; on true EndTarget has to follow. Here the handle's version holds the GL name
// of the attached colour texture, not a content version.
bool GlRenderer::BeginTarget(const RenderTexture& target) {
  const Texture& color = *target.texture();
  BindTexture(&color);
  // Drawing into the image fills only its base level. BindTexture may have chosen a mipmapped
  // filter, which would go on sampling smaller levels made from the old pixels.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  GpuHandle& g = target.gpu;
  if (g.context != context_) g = {};
  if (!g.id || g.version != color.gpu.id) {
    // Made once per context, or again if the colour texture got a new GL name.
    if (!g.id) glGenFramebuffers(1, &g.id);
    glBindFramebuffer(GL_FRAMEBUFFER, g.id);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color.gpu.id, 0);
    if (target.depthBits() > 0) {
      if (!g.buffer) glGenRenderbuffers(1, &g.buffer);
      glBindRenderbuffer(GL_RENDERBUFFER, g.buffer);
      glRenderbufferStorage(GL_RENDERBUFFER, target.depthBits() >= 32 ? GL_DEPTH_COMPONENT32F : GL_DEPTH_COMPONENT24, target.width(),
                            target.height());
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, g.buffer);
    }
    g.context = context_;
    g.version = color.gpu.id;
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      // Such a camera draws nothing rather than over the window.
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      // This value can't equal a 32-bit GL name, so the next call attaches everything and checks
      // again.
      g.version = ~uint64_t{0};
      return false;
    }
  } else {
    glBindFramebuffer(GL_FRAMEBUFFER, g.id);
  }
  if (g.version == ~uint64_t{0}) return false;
  glDisable(GL_SCISSOR_TEST);  // the play area's box is the window's, not the image's
  glViewport(0, 0, target.width(), target.height());
  intoTarget_ = true;
  return true;
}

// Undoes BeginTarget: the window's framebuffer, viewport and, when the play area is smaller than
// the framebuffer, its scissor box. The test has to agree with boxed in Draw, or later clears
// would spill into the bars.
void GlRenderer::EndTarget(const FramePlan& plan) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(plan.x, plan.y, plan.width, plan.height);
  const int framebufferWidth = plan.framebufferWidth > 0 ? plan.framebufferWidth : plan.width;
  const int framebufferHeight = plan.framebufferHeight > 0 ? plan.framebufferHeight : plan.height;
  if (plan.x != 0 || plan.y != 0 || framebufferWidth != plan.width || framebufferHeight != plan.height) {
    glEnable(GL_SCISSOR_TEST);
    glScissor(plan.x, plan.y, plan.width, plan.height);
  }
  intoTarget_ = false;
}

void GlRenderer::SetBlend(RenderMode mode) {
  if (mode == RenderMode::Opaque) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  // The framebuffer's alpha stays opaque, so screenshots are never see-through; an image drawn
  // into gathers the coverage of what is drawn, so it can be laid over the interface.
  const GLenum alphaSource = intoTarget_ ? GL_ONE : GL_ZERO;
  // When drawing into an image, two layers of alpha 0.5 leave 0.5 + 0.5 * 0.5 = 0.75 coverage. In
  // the window the source factor is zero and the old alpha is kept as it was.
  if (mode == RenderMode::Additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, alphaSource, GL_ONE);
  else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, alphaSource, intoTarget_ ? GL_ONE_MINUS_SRC_ALPHA : GL_ONE);
}

// Makes the program current and loads the pass's values. Uniforms persist in a program between
// uses, so mode and additive are put back to 0 here, and callers set them per batch afterwards.
void GlRenderer::UsePass(const Program& p, const CameraPass& pass, const Mat4& viewProjection, bool fog) {
  glUseProgram(p.id);
  glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, &viewProjection[0][0]);
  glUniform1i(p.texture, 0);
  glUniform3f(p.lightDir, pass.lightDirection.x, pass.lightDirection.y, pass.lightDirection.z);
  glUniform3f(p.lightColor, pass.lightColor.r, pass.lightColor.g, pass.lightColor.b);
  glUniform3f(p.ambientSky, pass.ambientSky.r, pass.ambientSky.g, pass.ambientSky.b);
  glUniform3f(p.ambientGround, pass.ambientGround.r, pass.ambientGround.g, pass.ambientGround.b);
  glUniform3f(p.cameraPos, pass.position.x, pass.position.y, pass.position.z);
  glUniform3f(p.fogColor, pass.fogColor.r, pass.fogColor.g, pass.fogColor.b);
  // The shaders apply fog only where the end lies beyond the start, so two zeros switch it off.
  glUniform2f(p.fog, fog ? pass.fogStart : 0.0f, fog ? pass.fogEnd : 0.0f);
  glUniform3f(p.camRight, pass.right.x, pass.right.y, pass.right.z);
  glUniform3f(p.camUp, pass.up.x, pass.up.y, pass.up.z);
  glUniform1i(p.mode, 0);
  glUniform1i(p.additive, 0);
}

// Returns the number of draw calls issued, or 0 if the renderer failed to build. The window's
// framebuffer is expected to be bound on entry, since only a pass with a target changes it.
int GlRenderer::Draw(const FramePlan& plan) {
  drawCalls_ = 0;
  if (!ok()) return 0;
  const int framebufferWidth = plan.framebufferWidth > 0 ? plan.framebufferWidth : plan.width;
  const int framebufferHeight = plan.framebufferHeight > 0 ? plan.framebufferHeight : plan.height;
  const bool boxed = plan.x != 0 || plan.y != 0 || framebufferWidth != plan.width || framebufferHeight != plan.height;
  // Clears follow the scissor, not the viewport: while boxed, the scissor keeps every clear and
  // every 2D batch inside the play area.
  auto scissorToViewport = [&] {
    if (!boxed) {
      glDisable(GL_SCISSOR_TEST);
      return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(plan.x, plan.y, plan.width, plan.height);
  };
  // The bars are painted first, over the whole framebuffer with the scissor off. Their colour
  // comes from the first pass that draws to the window, at 0.35 of its brightness: a channel of
  // 0.8 becomes 0.28.
  if (boxed) {
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, framebufferWidth, framebufferHeight);
    const auto window = std::find_if(plan.passes.begin(), plan.passes.end(), [](const CameraPass& p) { return !p.target; });
    const Color bars = window == plan.passes.end() ? Color{0.1f, 0.1f, 0.12f} : window->clearColor;
    constexpr float kBarShade = 0.35f;
    glClearColor(bars.r * kBarShade, bars.g * kBarShade, bars.b * kBarShade, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  scissorToViewport();
  glViewport(plan.x, plan.y, plan.width, plan.height);
  // All data goes up before the first pass, because one buffer serves every pass. Uploading again
  // midway would replace the ranges that later batches index into.
  Upload(instanceBuffer_, instanceCapacity_, plan.instances.data(), plan.instances.size() * sizeof(InstanceData));
  Upload(blobBuffer_, blobCapacity_, plan.blobs.data(), plan.blobs.size() * sizeof(InstanceData));
  Upload(particleBuffer_, particleCapacity_, plan.particles.data(), plan.particles.size() * sizeof(ParticleInstance));
  Upload(spriteBuffer_, spriteCapacity_, plan.sprites.data(), plan.sprites.size() * sizeof(SpriteVertex));
  Upload(overlayBuffer_, overlayCapacity_, plan.overlayVertices.data(), plan.overlayVertices.size() * sizeof(SpriteVertex));
  glFrontFace(GL_CCW);
  glCullFace(GL_BACK);
  glDepthFunc(GL_LEQUAL);
  // With no pass drawing to the window, nothing else would clear it, and the overlay would land on
  // old contents.
  if (std::none_of(plan.passes.begin(), plan.passes.end(), [](const CameraPass& p) { return !p.target; })) {
    glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const CameraPass& pass : plan.passes) {
    // A failed BeginTarget has put the window's framebuffer back and left the scissor alone, so no
    // EndTarget is needed.
    if (pass.target && !BeginTarget(*pass.target)) continue;
    glEnable(GL_DEPTH_TEST);
    // glClear obeys the depth mask, and the previous pass ended with it off; without this line the
    // depth buffer would keep that pass's values.
    glDepthMask(GL_TRUE);
    if (pass.clear) {
      // An image keeps the clear colour's own alpha, so it can start transparent and gather
      // coverage as things are drawn. The window is cleared opaque.
      glClearColor(pass.clearColor.r, pass.clearColor.g, pass.clearColor.b, pass.target ? pass.clearColor.a : 1.0f);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      if (pass.skyColor.a > 0) {
        // With the depth test off GL writes no depth either, so the sky leaves the cleared depth
        // alone and everything after it draws in front. Culling is off so the triangle's winding
        // doesn't matter.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(sky_.id);
        const Mat4 inverse = glm::inverse(pass.viewProjection);
        glUniformMatrix4fv(glGetUniformLocation(sky_.id, "uInverseViewProjection"), 1, GL_FALSE, &inverse[0][0]);
        glUniform3f(sky_.cameraPos, pass.position.x, pass.position.y, pass.position.z);
        glUniform3f(glGetUniformLocation(sky_.id, "uHorizon"), pass.clearColor.r, pass.clearColor.g, pass.clearColor.b);
        glUniform3f(glGetUniformLocation(sky_.id, "uZenith"), pass.skyColor.r, pass.skyColor.g, pass.skyColor.b);
        glBindVertexArray(skyVao_);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++drawCalls_;
        glEnable(GL_DEPTH_TEST);
      }
    } else {
      // A pass that doesn't clear keeps the colours below it but starts with fresh depth, so it
      // lies wholly over the earlier passes.
      glClear(GL_DEPTH_BUFFER_BIT);
    }
    auto drawMeshes = [&](const std::vector<MeshBatch>& batches) {
      for (const MeshBatch& b : batches) {
        BindMesh(*b.mesh);
        BindTexture(b.material->mainTexture.get());
        if (b.material->doubleSided) glDisable(GL_CULL_FACE);
        else glEnable(GL_CULL_FACE);
        SetBlend(b.material->renderMode);
        // BindMesh may have left the mesh's own vertex buffer bound, and attribute pointers
        // capture the current array buffer, so this has to sit between the two calls.
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
        SetInstanceAttributes(b.first);
        glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(b.mesh->indices.size()), GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.count));
        ++drawCalls_;
      }
    };
    UsePass(mesh_, pass, pass.viewProjection, true);
    drawMeshes(pass.opaque);
    // From here on things test depth without writing it: opaque meshes still hide them, but
    // see-through surfaces can't cut holes in one another.
    glDepthMask(GL_FALSE);
    if (pass.blobCount > 0) {
      UsePass(blob_, pass, pass.viewProjection, true);
      glEnable(GL_CULL_FACE);
      SetBlend(RenderMode::Transparent);
      // Pulls the shadow slightly towards the camera in depth, so it doesn't flicker against the
      // ground it lies on.
      glEnable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(-1.0f, -4.0f);
      BindMesh(*blobMesh_);
      glBindBuffer(GL_ARRAY_BUFFER, blobBuffer_);
      SetInstanceAttributes(pass.blobFirst);
      glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(blobMesh_->indices.size()), GL_UNSIGNED_INT, nullptr,
                              static_cast<GLsizei>(pass.blobCount));
      ++drawCalls_;
      glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // The shadows may have switched programs, so the mesh shader is selected again.
    UsePass(mesh_, pass, pass.viewProjection, true);
    drawMeshes(pass.transparent);
    // Trails, particles and text are flat and may face either way, so both sides are drawn.
    glDisable(GL_CULL_FACE);
    // Relies on the caller having sprite_ in use and the right vertex array bound. The additive
    // flag makes fog fade the alpha, since mixing in fog colour would add light to the scene.
    auto drawSprites = [&](const std::vector<SpriteBatch>& batches) {
      for (const SpriteBatch& b : batches) {
        BindTexture(b.texture);
        SetBlend(b.blend);
        glUniform1i(sprite_.mode, b.kind == SpriteKind::DistanceField ? 1 : 0);
        glUniform1i(sprite_.additive, b.blend == RenderMode::Additive ? 1 : 0);
        glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
        ++drawCalls_;
      }
    };
    if (!pass.trails.empty()) {
      UsePass(sprite_, pass, pass.viewProjection, true);
      glBindVertexArray(spriteVao_);
      drawSprites(pass.trails);
    }
    if (!pass.particles.empty()) {
      UsePass(particle_, pass, pass.viewProjection, true);
      glBindVertexArray(particleVao_);
      glBindBuffer(GL_ARRAY_BUFFER, particleBuffer_);
      for (const ParticleBatch& b : pass.particles) {
        BindTexture(b.texture);
        SetBlend(b.blend);
        glUniform1i(particle_.additive, b.blend == RenderMode::Additive ? 1 : 0);
        // As with meshes, the batch's start goes into the attribute pointers. Particles take 32
        // bytes each, so first = 3 puts positionSize at byte 96 and the colour at 112.
        const size_t base = static_cast<size_t>(b.first) * sizeof(ParticleInstance);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(base + offsetof(ParticleInstance, positionSize)));
        glVertexAttribDivisor(1, 1);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), reinterpret_cast<void*>(base + offsetof(ParticleInstance, color)));
        glVertexAttribDivisor(2, 1);
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(b.count));
        ++drawCalls_;
      }
    }
    if (!pass.text.empty()) {
      UsePass(sprite_, pass, pass.viewProjection, true);
      glBindVertexArray(spriteVao_);
      drawSprites(pass.text);
    }
    if (pass.target) EndTarget(plan);
  }
  // The 2D layer: window pixels, origin bottom-left, over everything.
  if (!plan.overlayBatches.empty()) {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // Written column by column: scales pixels to the range -1 to 1 and moves the origin to the
    // bottom-left corner. On a 1080-wide viewport x = 0 maps to -1, 540 to 0 and 1080 to 1.
    const Mat4 ortho = glm::mat4(2.0f / plan.width, 0, 0, 0, 0, 2.0f / plan.height, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1);
    CameraPass flat;
    UsePass(sprite_, flat, ortho, false);
    glBindVertexArray(overlayVao_);
    for (const SpriteBatch& b : plan.overlayBatches) {
      if (b.clipped) {
        // The clip is in viewport pixels, and never reaches into the bars.
        const int x0 = plan.x + std::max(0, static_cast<int>(b.clip.x));
        const int y0 = plan.y + std::max(0, static_cast<int>(b.clip.y));
        const int x1 = plan.x + std::min(plan.width, static_cast<int>(b.clip.z));
        const int y1 = plan.y + std::min(plan.height, static_cast<int>(b.clip.w));
        glEnable(GL_SCISSOR_TEST);
        // glScissor rejects negative sizes. A clip from 1200 to 1300 on a 1080-wide viewport would
        // give -120, so it becomes an empty box that draws nothing.
        glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
      } else {
        // Puts back the play area's box, or none, so a clip doesn't carry over to the next batch.
        scissorToViewport();
      }
      BindTexture(b.texture);
      SetBlend(b.blend);
      // The additive flag can stay at 0: the shader reads it only inside the fog branch, which is
      // off for this layer.
      glUniform1i(sprite_.mode, b.kind == SpriteKind::DistanceField ? 1 : 0);
      glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
      ++drawCalls_;
    }
  }
  glDisable(GL_SCISSOR_TEST);
  glBindVertexArray(0);
  // The next frame clears the bars before any pass sets the mask, so it has to be on by then.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  return drawCalls_;
}

// Reads from the framebuffer now bound, starting at its bottom-left corner, and returns tightly
// packed RGBA rows with the bottom row first. Alpha is forced to 255 whatever the framebuffer
// holds.
std::vector<uint8_t> GlRenderer::ReadPixels(int width, int height) const {
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 255;
  return pixels;
}

// Saves what is in the framebuffer at the time, so call it after Draw. The size counts from the
// framebuffer's corner, not the viewport's: covering a boxed frame with its bars takes the full
// framebuffer size. The rows go to SavePng in the order ReadPixels returns them.
bool GlRenderer::SaveScreenshot(const std::string& file, int width, int height, std::string& error) const {
  const std::vector<uint8_t> pixels = ReadPixels(width, height);
  return Texture::SavePng(file, width, height, pixels.data(), error);
}

}  // namespace engine
