#pragma once

#include <QImage>

// Whether every pixel of `image` has one colour: a blank area.
inline bool uniform(const QImage &image)
{
    const QImage plain = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < plain.height(); ++y) {
        for (int x = 0; x < plain.width(); ++x) {
            if (plain.pixel(x, y) != plain.pixel(0, 0))
                return false;
        }
    }
    return true;
}
