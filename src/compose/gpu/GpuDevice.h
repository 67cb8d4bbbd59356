#pragma once
// The GPU everything of one client is made on: an OpenGL 3.3 core context
// and a surface to make it current on. Every client (the preview, a snapshot,
// an export run) owns its device and its GlCompositor.
//
// Thread: a device is used only on the thread that owns its context, with the
// context current (makeCurrent()). createOffscreen() must run on the GUI
// thread (X11 surfaces are made there); moveToThread() then hands the context
// to a worker, which calls makeCurrent() itself.
// Failure: createOffscreen() yields nothing when no GL 3.3 core context can be
// made (no X display, e.g. Qt's offscreen platform); texture makers yield
// nothing when GL refuses the texture.

#include "compose/gpu/GpuTexture.h"

#include <QString>

#include <memory>
#include <mutex>
#include <vector>

class QImage;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLExtraFunctions;
class QSurface;
class QThread;

namespace ostrel {

// Texture names released while their context was not current; guarded by mutex.
class GpuDeviceBin {
public:
    explicit GpuDeviceBin(QOpenGLContext* context) : context_(context) {}
    QOpenGLContext* context() const { return context_; }
    void add(unsigned textureId);
    std::vector<unsigned> take();

private:
    QOpenGLContext* const context_;
    std::mutex mutex_;
    std::vector<unsigned> textures_; // guarded by mutex_
};

class GpuDevice {
public:
    // A new context with its own offscreen surface.
    static std::shared_ptr<GpuDevice> createOffscreen();
    // A context someone else owns and makes current (a preview widget's).
    static std::shared_ptr<GpuDevice> wrap(QOpenGLContext* context);

    GpuDevice(const GpuDevice&) = delete;
    GpuDevice& operator=(const GpuDevice&) = delete;
    ~GpuDevice();

    // Makes the owned context current on its surface; false for a wrapped
    // context that is not current already.
    bool makeCurrent();
    void doneCurrent();
    bool isCurrent() const;
    // Hands an owned context to another thread (call on the owning thread).
    void moveToThread(QThread* thread);

    QOpenGLContext* context() const { return context_; }
    QOpenGLExtraFunctions* gl() const;
    // The GL renderer's name, e.g. "llvmpipe (LLVM 15.0.6, 256 bits)".
    QString rendererName() const;
    // Whether the driver draws on the CPU (Mesa's llvmpipe or softpipe):
    // there a full-picture pass costs more than the same work done by
    // vectorised code, so callers choose their way by it.
    bool rendersInSoftware() const;

    // An image as a premultiplied RGBA8 texture, row 0 at the picture's top.
    GpuTextureRef createTexture(const QImage& image);
    // An uninitialised texture for rendering into.
    GpuTextureRef createTexture(QSize size, GpuTexture::Format format);

    // Deletes the textures released while the context was not current.
    void collectGarbage();

private:
    GpuDevice() = default;

    QOpenGLContext* context_ = nullptr;   // owned when ownsContext_
    QOffscreenSurface* surface_ = nullptr; // owned
    bool ownsContext_ = false;
    std::shared_ptr<GpuDeviceBin> bin_;
};

} // namespace ostrel
