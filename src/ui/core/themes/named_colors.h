#pragma once
// The fixed colours the screens use besides the theme's scheme, named once.

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// `color: NamedColors.grey600`. Material's grey, red, green, blue and orange shades that the screens
// name (muted texts, placeholders, the red badge, success and failure, the operator tip box, the
// status page's warnings), the PIX
// mark's colour and the focus ring's dark outline. Colours that follow the shop's branding come
// from AppTheme instead.
class NamedColors : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor grey100 MEMBER grey100 CONSTANT)
    Q_PROPERTY(QColor grey200 MEMBER grey200 CONSTANT)
    Q_PROPERTY(QColor grey300 MEMBER grey300 CONSTANT)
    Q_PROPERTY(QColor grey400 MEMBER grey400 CONSTANT)
    Q_PROPERTY(QColor grey500 MEMBER grey500 CONSTANT)
    Q_PROPERTY(QColor grey600 MEMBER grey600 CONSTANT)
    Q_PROPERTY(QColor grey700 MEMBER grey700 CONSTANT)
    Q_PROPERTY(QColor red600 MEMBER red600 CONSTANT)
    Q_PROPERTY(QColor red700 MEMBER red700 CONSTANT)
    Q_PROPERTY(QColor red800 MEMBER red800 CONSTANT)
    Q_PROPERTY(QColor green700 MEMBER green700 CONSTANT)
    Q_PROPERTY(QColor green800 MEMBER green800 CONSTANT)
    Q_PROPERTY(QColor blue50 MEMBER blue50 CONSTANT)
    Q_PROPERTY(QColor blue500 MEMBER blue500 CONSTANT)
    Q_PROPERTY(QColor blue700 MEMBER blue700 CONSTANT)
    Q_PROPERTY(QColor blue900 MEMBER blue900 CONSTANT)
    Q_PROPERTY(QColor orange50 MEMBER orange50 CONSTANT)
    Q_PROPERTY(QColor orange800 MEMBER orange800 CONSTANT)
    Q_PROPERTY(QColor brown700 MEMBER brown700 CONSTANT)
    Q_PROPERTY(QColor pix MEMBER pix CONSTANT)
    Q_PROPERTY(QColor focusRing MEMBER focusRing CONSTANT)

public:
    explicit NamedColors(QObject* parent = nullptr) : QObject(parent) {}

    const QColor grey100{0xF5, 0xF5, 0xF5};
    const QColor grey200{0xEE, 0xEE, 0xEE};
    const QColor grey300{0xE0, 0xE0, 0xE0};
    const QColor grey400{0xBD, 0xBD, 0xBD};
    const QColor grey500{0x9E, 0x9E, 0x9E};
    const QColor grey600{0x75, 0x75, 0x75};
    const QColor grey700{0x61, 0x61, 0x61};
    const QColor red600{0xE5, 0x39, 0x35};
    const QColor red700{0xD3, 0x2F, 0x2F};
    const QColor red800{0xC6, 0x28, 0x28};
    const QColor green700{0x38, 0x8E, 0x3C};
    const QColor green800{0x2E, 0x7D, 0x32};
    const QColor blue50{0xE3, 0xF2, 0xFD};
    const QColor blue500{0x21, 0x96, 0xF3};
    const QColor blue700{0x19, 0x76, 0xD2};
    const QColor blue900{0x0D, 0x47, 0xA1};
    // The status page's interrupted sales: a warning, not a failure.
    const QColor orange50{0xFF, 0xF3, 0xE0};
    const QColor orange800{0xEF, 0x6C, 0x00};
    const QColor brown700{0x5D, 0x40, 0x37};
    // The PIX mark: red 0x32, green 0xBC, blue 0xAD.
    const QColor pix{0x32, 0xBC, 0xAD};
    const QColor focusRing{0x20, 0x20, 0x20};
};

}  // namespace zelbo
