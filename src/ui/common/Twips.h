#pragma once

#include <QRect>
#include <QtMath>

// Window layouts are given in twips; the screen has 15 twips per pixel.
namespace Twips {
constexpr int PerPixel = 15;
inline int toPixels(int twips)
{
    return qRound(twips / double(PerPixel));
}
inline int fromPixels(int pixels)
{
    return pixels * PerPixel;
}
inline QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}
} // namespace Twips
