#pragma once
// The export's scenes from the editor's frame composer: for each recording
// time, the composer's records and overlays with the card's hold progress
// applied, plus the keystroke caption, the annotation chips (text sprites
// rasterised once per run and cached by text, alignment and lightness) and
// the camera bubble from the camera movie. A sprite or camera frame that
// cannot be made leaves that overlay out of the one scene; the next scene
// tries again.
//
// Thread: made, used and destroyed on the export's rendering thread with the
// GL context current (text sprites are painted there too: QPainter on a
// QImage is safe off the main thread).

#include "export/CameraFrameFeed.h"
#include "export/ExportSceneBuilder.h"

#include "compose/composer/FrameComposer.h"
#include "compose/compositor/SpriteTextures.h"

#include <QHash>
#include <QString>

#include <memory>

namespace ostrel {

class ComposerSceneBuilder : public ExportSceneBuilder {
public:
    struct Inputs {
        FrameComposer composer;
        int fps = 60;
        bool alwaysPointer = false;
        std::optional<QString> cameraPath; // used only when the composer's camera is on
        double cameraOffset = 0;
    };

    ComposerSceneBuilder(Inputs inputs, GlCompositor& compositor);

    GlCompositor::Sample scene(double absTime, std::optional<double> enterOverride,
                                  std::optional<double> exitOverride) override;
    bool motionBlurred(double absTime) const override;
    GpuTextureRef background() const override { return background_; }

    // Key of an annotation chip's sprite: alignment, lightness and text.
    static QString annotationKey(const AnnotationItem& item);
    // Where an annotation chip of a sprite's pixel size lies on the canvas.
    static OverlayUniforms annotationPlacement(const AnnotationItem& item, QSizeF sprite, QSizeF canvas);

private:
    std::optional<KeystrokeSprite> sprite(const QString& key, const QString& text,
                                                           Qt::Alignment alignment, bool light);
    GpuTextureRef cameraTexture(double absTime);
    void loadBackground();

    Inputs inputs_;
    GlCompositor& compositor_;
    CursorSpriteSet cursors_;
    GpuTextureRef background_;
    std::unique_ptr<CameraFrameFeed> camera_;
    GpuTextureRef cameraTexture_;
    VideoImageRef cameraImage_; // the picture cameraTexture_ holds
    QHash<QString, KeystrokeSprite> sprites_;
};

} // namespace ostrel
