/*
 * Keeps pictures at one size: add paints each image at the top-left of a transparent canvas of the
 * list's size, so larger images are clipped and smaller ones padded, and every change emits
 * changed.
 */
#include "controls/imagelist.h"

#include <QPainter>

namespace vordex::controls {

ImageList::ImageList(int width, int height, QObject* parent)
    : QObject(parent), size_(width, height) {}

void ImageList::add(const QImage& image) {
    QImage picture(size_, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.drawImage(0, 0, image);
    p.end();
    images_.push_back(picture);
    emit changed();
}

void ImageList::clear() {
    images_.clear();
    emit changed();
}

} // namespace vordex::controls
