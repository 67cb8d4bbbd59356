#pragma once
// The compositor's GLSL programs, built from the shader files embedded in the
// library (":/compose/shaders/"). A program is named by its vertex and
// fragment entry points ("compositor_vertex", "compositor_fragment", …) and a
// set of preprocessor definitions that picks a variant; variants are compiled
// on first use and kept. Every program gets the shared uniform blocks bound
// to their binding points and its samplers to fixed texture units.
//
// Thread: the owning context's thread, with the context current; destroy it
// there too. Failure: program() yields nullptr when a source is missing or
// does not compile or link; lastError() then says why.

#include <QByteArray>
#include <QString>

#include <map>
#include <memory>

class QOpenGLShaderProgram;

namespace ostrel {

class ShaderLibrary {
public:
    enum Binding : unsigned { SceneBinding = 0, OverlayBinding = 1, CameraBinding = 2, DerivedBinding = 3 };

    ShaderLibrary();
    ~ShaderLibrary();

    QOpenGLShaderProgram* program(const QString& vertex, const QString& fragment,
                                  const QByteArray& definitions = {});
    QString lastError() const { return lastError_; }

private:
    std::unique_ptr<QOpenGLShaderProgram> build(const QString& vertex, const QString& fragment,
                                                const QByteArray& definitions);

    std::map<QByteArray, std::unique_ptr<QOpenGLShaderProgram>> programs_;
    QString lastError_;
};

} // namespace ostrel
