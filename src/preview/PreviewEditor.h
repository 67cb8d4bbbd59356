#pragma once
// What the live preview asks of the editor on each redraw, without knowing
// the editor: a fresh composer for the drawable and video sizes, and the few
// observable settings the preview reads itself. The editor view fills both
// (the composer from EditorModel::makeComposer, the state from the model's
// properties and the theme). Both are called on the main thread only.
#include "compose/composer/FrameComposer.h"
#include "model/StyleEnums.h"

#include <QColor>
#include <QSizeF>

#include <functional>

namespace ostrel {

struct PreviewEditorState {
    BackgroundType bgType = BackgroundType::None;
    QColor bgColor{Qt::black};
    QColor bgTop{Qt::black};
    QColor bgBottom{Qt::black};
    bool cameraOn = false;
    bool hasCameraPath = false;
    bool alwaysPointerCursor = false;
    bool showKeystrokes = false;
    int keyPressCount = 0;
    bool darkAppearance = true; // the theme's appearance now
    bool operator==(const PreviewEditorState&) const = default;
};

struct PreviewEditor {
    std::function<FrameComposer(QSizeF canvasSize, QSizeF videoSize)> makeComposer;
    std::function<PreviewEditorState()> state;
};

} // namespace ostrel
