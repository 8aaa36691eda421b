#pragma once
// What the screens look like for a customer who asked for larger text: the text scale and the
// high-contrast colours, on the customer pages only.

#include "ui/core/themes/app_theme.h"
#include "ui/core/themes/screen_scale.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// `LargerTextLook { asked: CustomerAids.largerText; page: navigator.currentItem.objectName;
// theme: AppTheme; scale: ScreenScale }`, declared once in the shell. While `asked` and a customer page
// is on top (the welcome page included), the scale's text is `textScale` times larger and the theme
// shows its high-contrast colours; the operator pages ("configScreen", "statusScreen",
// "operatorPinPage") keep the usual look whatever the customer chose. Lives on the event loop's thread.
class LargerTextLook : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool asked READ asked WRITE setAsked NOTIFY askedChanged)
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(zelbo::AppTheme* theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(zelbo::ScreenScale* scale READ scale WRITE setScale NOTIFY scaleChanged)
    // The larger text and the high contrast are on the screen now.
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

public:
    static constexpr qreal textScale = 1.5;

    explicit LargerTextLook(QObject* parent = nullptr);

    // True for the pages an operator uses, which keep their usual look.
    static bool isOperatorPage(const QString& objectName);

    bool asked() const { return _asked; }
    void setAsked(bool asked);
    const QString& page() const { return _page; }
    void setPage(const QString& page);
    AppTheme* theme() const { return _theme; }
    void setTheme(AppTheme* theme);
    ScreenScale* scale() const { return _scale; }
    void setScale(ScreenScale* scale);
    bool shown() const { return _asked && !isOperatorPage(_page); }

signals:
    void askedChanged();
    void pageChanged();
    void themeChanged();
    void scaleChanged();
    void shownChanged();

private:
    void _apply(bool wasShown);

    bool _asked = false;
    QString _page;
    QPointer<AppTheme> _theme;
    QPointer<ScreenScale> _scale;
};

}  // namespace zelbo
