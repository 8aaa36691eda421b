/*
 * Derives one flag, shown(), from the request and the page, and pushes it into the scale and the
 * theme. Each setter stores its value, announces it and calls _apply().
 */
#include "ui/app/larger_text_look.h"

namespace zelbo {

LargerTextLook::LargerTextLook(QObject* parent) : QObject(parent) {}

bool LargerTextLook::isOperatorPage(const QString& objectName)
{
    return objectName == QLatin1String("configScreen") || objectName == QLatin1String("statusScreen")
           || objectName == QLatin1String("operatorPinPage");
}

void LargerTextLook::setAsked(bool asked)
{
    if (asked == _asked)
        return;
    // shown() is computed from the fields, so the old answer must be taken before the field
    // changes.
    const bool wasShown = shown();
    _asked = asked;
    emit askedChanged();
    _apply(wasShown);
}

void LargerTextLook::setPage(const QString& page)
{
    if (page == _page)
        return;
    const bool wasShown = shown();
    _page = page;
    emit pageChanged();
    _apply(wasShown);
}

void LargerTextLook::setTheme(AppTheme* theme)
{
    if (theme == _theme)
        return;
    _theme = theme;
    emit themeChanged();
    // A new theme cannot change shown(), so this only brings the new object to the current look,
    // without shownChanged.
    _apply(shown());
}

void LargerTextLook::setScale(ScreenScale* scale)
{
    if (scale == _scale)
        return;
    _scale = scale;
    emit scaleChanged();
    _apply(shown());
}

void LargerTextLook::_apply(bool wasShown)
{
    const bool now = shown();
    if (_scale)
        _scale->setTextScale(now ? textScale : 1);
    if (_theme)
        _theme->setHighContrast(now);
    if (now != wasShown)
        emit shownChanged();
}

}  // namespace zelbo
