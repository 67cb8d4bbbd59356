#pragma once
// The Qt image-format plugin behind HeifImageFormat: recognises HEIF files
// by their "ftyp" box and decodes them with libheif. Read-only.

#include <QImageIOHandler>
#include <QImageIOPlugin>

namespace ostrel {

class HeifImageHandler : public QImageIOHandler {
public:
    bool canRead() const override;
    bool read(QImage* image) override;
    static bool canRead(QIODevice* device);
};

class HeifImagePlugin : public QImageIOPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QImageIOHandlerFactoryInterface_iid FILE "heif.json")
public:
    Capabilities capabilities(QIODevice* device, const QByteArray& format) const override;
    QImageIOHandler* create(QIODevice* device, const QByteArray& format = QByteArray()) const override;
};

} // namespace ostrel
