#pragma once
// Screen-size scaling: every screen is laid out for a 1080 x 1920 portrait design and scaled to the window.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// The four design-unit factors for one window size.
struct ScaleFactors {
    qreal w;   // horizontal sizes: window width / 1080
    qreal h;   // vertical sizes: max(window height, 700) / 1920
    qreal sp;  // font sizes: window width / 1080
    qreal r;   // corner radii: the smaller of w and h

    bool operator==(const ScaleFactors&) const = default;
};

// The scaling factors and width class of the current window, for QML bindings such as
// `width: 120 * ScreenScale.w`. The shell writes the window size; the factors follow it.
class ScreenScale : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(qreal windowWidth READ windowWidth WRITE setWindowWidth NOTIFY windowSizeChanged)
    Q_PROPERTY(qreal windowHeight READ windowHeight WRITE setWindowHeight NOTIFY windowSizeChanged)
    Q_PROPERTY(qreal w READ w NOTIFY windowSizeChanged)
    Q_PROPERTY(qreal h READ h NOTIFY windowSizeChanged)
    Q_PROPERTY(qreal sp READ sp NOTIFY textSizeChanged)
    // 1, or 1.5 while a customer who asked for larger text is on a customer page: sp is multiplied by it.
    Q_PROPERTY(qreal textScale READ textScale WRITE setTextScale NOTIFY textSizeChanged)
    Q_PROPERTY(qreal r READ r NOTIFY windowSizeChanged)
    Q_PROPERTY(WidthClass widthClass READ widthClass NOTIFY windowSizeChanged)
    Q_PROPERTY(QString widthClassName READ widthClassName NOTIFY windowSizeChanged)

public:
    // Named ranges of the logical window width: up to 450, 800, 1920, and beyond.
    enum WidthClass { Mobile, Tablet, Desktop, FourK };
    Q_ENUM(WidthClass)

    static constexpr qreal designWidth = 1080;
    static constexpr qreal designHeight = 1920;
    static constexpr qreal minimumHeight = 700;

    explicit ScreenScale(QObject* parent = nullptr);

    static ScaleFactors factorsFor(qreal windowWidth, qreal windowHeight);
    static WidthClass widthClassFor(qreal windowWidth);
    // "MOBILE", "TABLET", "DESKTOP" or "4K".
    static QString nameOf(WidthClass widthClass);

    qreal windowWidth() const { return _windowWidth; }
    qreal windowHeight() const { return _windowHeight; }
    void setWindowWidth(qreal width);
    void setWindowHeight(qreal height);

    qreal w() const { return _factors.w; }
    qreal h() const { return _factors.h; }
    // Font sizes: the window's factor times textScale.
    qreal sp() const { return _factors.sp * _textScale; }
    qreal textScale() const { return _textScale; }
    void setTextScale(qreal scale);
    qreal r() const { return _factors.r; }
    WidthClass widthClass() const { return widthClassFor(_windowWidth); }
    QString widthClassName() const { return nameOf(widthClass()); }

signals:
    void windowSizeChanged();
    // sp changed: the window's width or the text scale.
    void textSizeChanged();

private:
    void _update(qreal width, qreal height);

    qreal _windowWidth = designWidth;
    qreal _windowHeight = designHeight;
    ScaleFactors _factors{1, 1, 1, 1};
    qreal _textScale = 1;
};

}  // namespace zelbo
