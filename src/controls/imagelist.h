// A list of pictures of one size (the state pictures of glyph check boxes).
// Users follow `changed` and QObject::destroyed; they never own the list.
#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QVector>

namespace vordex::controls {

class ImageList : public QObject {
    Q_OBJECT
public:
    ImageList(int width, int height, QObject* parent = nullptr);

    int width() const { return size_.width(); }
    int height() const { return size_.height(); }
    int count() const { return static_cast<int>(images_.size()); }
    // The picture at `index`, converted to the list's size; transparent
    // pixels stay transparent.
    const QImage& image(int index) const { return images_.at(index); }

    void add(const QImage& image);
    void clear();

signals:
    void changed();

private:
    QSize size_;
    QVector<QImage> images_;
};

} // namespace vordex::controls
