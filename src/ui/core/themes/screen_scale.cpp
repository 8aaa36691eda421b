/*
 * Turns the window's size into layout factors and a width class. Both size setters go through
 * _update, which recomputes all four factors together and signals only once the new state is
 * stored.
 */
#include "ui/core/themes/screen_scale.h"

#include <QtGlobal>

#include <algorithm>

namespace zelbo {

ScreenScale::ScreenScale(QObject* parent) : QObject(parent) {}

ScaleFactors ScreenScale::factorsFor(qreal windowWidth, qreal windowHeight)
{
    const qreal w = windowWidth / designWidth;
    // A 540 x 600 window gives w 0.5 but h 700 / 1920, about 0.365, and r takes that smaller
    // value.
    const qreal h = std::max(windowHeight, minimumHeight) / designHeight;
    return {w, h, w, std::min(w, h)};
}

ScreenScale::WidthClass ScreenScale::widthClassFor(qreal windowWidth)
{
    if (windowWidth <= 450)
        return Mobile;
    if (windowWidth <= 800)
        return Tablet;
    if (windowWidth <= 1920)
        return Desktop;
    return FourK;
}

QString ScreenScale::nameOf(WidthClass widthClass)
{
    switch (widthClass) {
    case Mobile:
        return QStringLiteral("MOBILE");
    case Tablet:
        return QStringLiteral("TABLET");
    case Desktop:
        return QStringLiteral("DESKTOP");
    case FourK:
        return QStringLiteral("4K");
    }
    return {};
}

void ScreenScale::setWindowWidth(qreal width)
{
    _update(width, _windowHeight);
}

void ScreenScale::setWindowHeight(qreal height)
{
    _update(_windowWidth, height);
}

void ScreenScale::setTextScale(qreal scale)
{
    // A zero or negative scale is ignored and the last one stays in force.
    if (scale <= 0 || qFuzzyCompare(scale, _textScale))
        return;
    _textScale = scale;
    emit textSizeChanged();
}

void ScreenScale::_update(qreal width, qreal height)
{
    if (width == _windowWidth && height == _windowHeight)
        return;
    _windowWidth = width;
    _windowHeight = height;
    // Text depends on the width alone, so a change of height only does not make font bindings run
    // again.
    const qreal spBefore = _factors.sp;
    _factors = factorsFor(width, height);
    emit windowSizeChanged();
    if (_factors.sp != spBefore)
        emit textSizeChanged();
}

}  // namespace zelbo
