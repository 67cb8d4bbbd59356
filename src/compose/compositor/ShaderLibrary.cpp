/*
 * Builds shader programs from resource files on first request and keeps them for later ones. A
 * program's text is a prelude (version, definitions, tilt switch, uniforms), then the library
 * pieces its fragment needs, then the shader body. After linking, uniform blocks and samplers are
 * tied to fixed binding points and texture units, so drawing code need only bind its buffers and
 * textures there. An OpenGL context must be current whenever a program has to be built.
 */
#include "compose/compositor/ShaderLibrary.h"

#include <QFile>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLShaderProgram>

// The shaders live in this static library's resources; the linker keeps them
// only when something names them.
static void initComposeShaders()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so this function stands outside ostrel.
    Q_INIT_RESOURCE(compose_shaders);
}

namespace ostrel {

namespace {

// An unreadable file gives empty text. build() checks for that only in the two shader bodies; a
// library piece that can't be read is simply left out of the source.
QByteArray source(const QString& file)
{
    QFile in(QStringLiteral(":/compose/shaders/") + file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return in.readAll();
}

bool isOverlayFragment(const QString& fragment)
{
    return fragment == QLatin1String("cursor_fragment") || fragment == QLatin1String("ripple_fragment")
        || fragment == QLatin1String("dot_fragment") || fragment == QLatin1String("chip_fragment")
        || fragment == QLatin1String("camera_fragment") || fragment == QLatin1String("chip_over_scene_fragment");
}

// Both names are overlay fragments too, so they get overlay.glsl as well as chip.glsl.
bool isChipFragment(const QString& fragment)
{
    return fragment == QLatin1String("chip_fragment") || fragment == QLatin1String("chip_over_scene_fragment");
}

struct SamplerUnit {
    const char* name;
    int unit;
};

// Names that share a unit, such as videoTexture and spriteTexture on 0, read the same binding, so
// one program cannot use them for two different textures.
constexpr SamplerUnit samplerUnits[] = {
    {"videoTexture", 0},  {"backgroundTexture", 1}, {"blurredTexture", 2}, {"spriteTexture", 0},
    {"backdropTexture", 1}, {"sceneTexture", 0},    {"sourceTexture", 0},    {"layerTexture", 3},
    {"underTexture", 2},
};

} // namespace

ShaderLibrary::ShaderLibrary()
{
    initComposeShaders();
}

ShaderLibrary::~ShaderLibrary() = default;

QOpenGLShaderProgram* ShaderLibrary::program(const QString& vertex, const QString& fragment,
                                             const QByteArray& definitions)
{
    // The definitions are part of the key as plain text, so the same defines in another order
    // would build a second program.
    const QByteArray key = vertex.toLatin1() + '|' + fragment.toLatin1() + '|' + definitions;
    auto found = programs_.find(key);
    if (found != programs_.end())
        return found->second.get();
    auto built = build(vertex, fragment, definitions);
    // A failure is not stored: the next request tries the build again, and lastError_ holds the
    // reason.
    if (!built)
        return nullptr;
    // The map keeps ownership; callers get a plain pointer that they must not delete.
    return programs_.emplace(key, std::move(built)).first->second.get();
}

std::unique_ptr<QOpenGLShaderProgram> ShaderLibrary::build(const QString& vertex, const QString& fragment,
                                                           const QByteArray& definitions)
{
    const QByteArray vertexBody = source(vertex + QStringLiteral(".vert"));
    const QByteArray fragmentBody = source(fragment + QStringLiteral(".frag"));
    if (vertexBody.isEmpty() || fragmentBody.isEmpty()) {
        lastError_ = QStringLiteral("missing shader source for %1/%2").arg(vertex, fragment);
        return nullptr;
    }
    const bool overlayProgram = isOverlayFragment(fragment);
    // GLSL wants #version before everything but comments and white space, so the definitions
    // follow it.
    QByteArray prelude = "#version 330 core\n" + definitions + "\n";
    // Overlays test the tilt at run time from the scene's uniforms. Other programs fix it at
    // compile time through TILT, which falls back to 0 when the definitions don't set it.
    prelude += overlayProgram ? "#define TILT_ON (scene.tiltOn > 0.5)\n" : "#ifndef TILT\n#define TILT 0\n#endif\n#define TILT_ON (TILT == 1)\n";
    prelude += source(QStringLiteral("uniforms.glsl"));
    const bool sceneProgram = fragment == QLatin1String("compositor_fragment");
    // The pieces go ahead of the body because GLSL needs functions declared before they are used.
    const QByteArray library = source(QStringLiteral("color.glsl")) + source(QStringLiteral("shape.glsl"))
        + (overlayProgram ? source(QStringLiteral("overlay.glsl")) : QByteArray())
        + (isChipFragment(fragment) ? source(QStringLiteral("chip.glsl")) : QByteArray())
        + (sceneProgram ? source(QStringLiteral("scene_derived.glsl")) : QByteArray())
        + (sceneProgram || fragment == QLatin1String("resolve_fragment")
                   || fragment == QLatin1String("chip_over_scene_fragment")
               ? source(QStringLiteral("encode.glsl"))
               : QByteArray())
        + (sceneProgram ? source(QStringLiteral("glare.glsl")) : QByteArray());
    // The zones' vertices work out the scene's values for the interior.
    const QByteArray vertexLibrary = vertex == QLatin1String("zone_vertex")
        ? source(QStringLiteral("scene_derived.glsl")) + source(QStringLiteral("glare.glsl"))
        : QByteArray();

    auto program = std::make_unique<QOpenGLShaderProgram>();
    // With the cacheable calls Qt may put off compiling until link(), so a syntax error can first
    // show there; the log is read after any of the three fails.
    if (!program->addCacheableShaderFromSourceCode(QOpenGLShader::Vertex, prelude + vertexLibrary + vertexBody)
        || !program->addCacheableShaderFromSourceCode(QOpenGLShader::Fragment, prelude + library + fragmentBody)
        || !program->link()) {
        lastError_ = QStringLiteral("%1/%2: %3").arg(vertex, fragment, program->log());
        return nullptr;
    }

    QOpenGLExtraFunctions* gl = QOpenGLContext::currentContext()->extraFunctions();
    const GLuint id = program->programId();
    const struct {
        const char* block;
        unsigned binding;
    } blocks[] = {{"SceneUniforms", SceneBinding}, {"OverlayUniforms", OverlayBinding}, {"CameraUniforms", CameraBinding},
                  {"SceneDerived", DerivedBinding}};
    // GLSL 3.30 has no binding qualifier for blocks, so the points are set here. A block the
    // program doesn't use has no index and is skipped.
    for (const auto& block : blocks) {
        const GLuint index = gl->glGetUniformBlockIndex(id, block.block);
        if (index != GL_INVALID_INDEX)
            gl->glUniformBlockBinding(id, index, block.binding);
    }
    // setUniformValue acts on the bound program, hence the bind and release around the loop.
    // Samplers the program lacks report location -1.
    program->bind();
    for (const SamplerUnit& sampler : samplerUnits) {
        const int location = program->uniformLocation(sampler.name);
        if (location >= 0)
            program->setUniformValue(location, sampler.unit);
    }
    program->release();
    return program;
}

} // namespace ostrel
