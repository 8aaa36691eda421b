/*
 * Pairs a font family name with one-character strings, both exposed to QML as constant properties,
 * so that a view draws an icon as text in that family. The glyph getters build their strings from
 * fixed code points, keep no state and can be called from C++ without an instance. family() is the
 * one with work behind it: it registers the font and remembers the name. The code points lie in
 * Unicode's private use area, where other fonts have no agreed picture, so a glyph must be drawn
 * with this family.
 */
#pragma once
// The Material icon font built into the program, and the glyphs the screens use.

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace zelbo {

// For QML: `Icon { glyph: Icons.arrowBack }`. The font is registered once, when the first engine
// makes its instance. Code points are those of the font's own names (arrow_back, shopping_cart...).
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString family READ family CONSTANT)
    Q_PROPERTY(QString arrowBack READ arrowBack CONSTANT)
    Q_PROPERTY(QString arrowForwardIos READ arrowForwardIos CONSTANT)
    Q_PROPERTY(QString shoppingCart READ shoppingCart CONSTANT)
    Q_PROPERTY(QString category READ category CONSTANT)
    Q_PROPERTY(QString search READ search CONSTANT)
    Q_PROPERTY(QString close READ close CONSTANT)
    Q_PROPERTY(QString checkCircle READ checkCircle CONSTANT)
    Q_PROPERTY(QString tune READ tune CONSTANT)
    Q_PROPERTY(QString add READ add CONSTANT)
    Q_PROPERTY(QString remove READ remove CONSTANT)
    Q_PROPERTY(QString deleteIcon READ deleteIcon CONSTANT)
    Q_PROPERTY(QString creditCard READ creditCard CONSTANT)
    Q_PROPERTY(QString qrCode READ qrCode CONSTANT)
    Q_PROPERTY(QString error READ error CONSTANT)
    Q_PROPERTY(QString errorOutline READ errorOutline CONSTANT)
    Q_PROPERTY(QString fastfood READ fastfood CONSTANT)
    Q_PROPERTY(QString info READ info CONSTANT)
    Q_PROPERTY(QString refresh READ refresh CONSTANT)
    Q_PROPERTY(QString print READ print CONSTANT)
    Q_PROPERTY(QString lock READ lock CONSTANT)
    Q_PROPERTY(QString save READ save CONSTANT)
    Q_PROPERTY(QString restaurant READ restaurant CONSTANT)
    Q_PROPERTY(QString gridView READ gridView CONSTANT)
    Q_PROPERTY(QString searchOff READ searchOff CONSTANT)

public:
    // The default argument keeps the class default-constructible, which QML needs to make the
    // singleton itself. Construction also registers the font, so the family is there before a
    // property is read.
    explicit Icons(QObject* parent = nullptr);

    // The font family to draw the glyphs with.
    static QString family();

    // QChar holds one UTF-16 unit, so this pattern fits code points up to 0xffff; a glyph above
    // that would need a surrogate pair.
    static QString arrowBack() { return QString(QChar(0xe5c4)); }
    static QString arrowForwardIos() { return QString(QChar(0xe5e1)); }
    static QString shoppingCart() { return QString(QChar(0xe8cc)); }
    static QString category() { return QString(QChar(0xe574)); }
    static QString search() { return QString(QChar(0xe8b6)); }
    static QString close() { return QString(QChar(0xe5cd)); }
    static QString checkCircle() { return QString(QChar(0xe86c)); }
    static QString tune() { return QString(QChar(0xe429)); }
    static QString add() { return QString(QChar(0xe145)); }
    static QString remove() { return QString(QChar(0xe15b)); }
    // The plain word delete is a C++ keyword and cannot name a method, hence the longer name.
    static QString deleteIcon() { return QString(QChar(0xe872)); }
    static QString creditCard() { return QString(QChar(0xe870)); }
    static QString qrCode() { return QString(QChar(0xef6b)); }
    static QString error() { return QString(QChar(0xe000)); }
    static QString errorOutline() { return QString(QChar(0xe001)); }
    static QString fastfood() { return QString(QChar(0xe57a)); }
    static QString info() { return QString(QChar(0xe88e)); }
    static QString refresh() { return QString(QChar(0xe5d5)); }
    static QString print() { return QString(QChar(0xe8ad)); }
    static QString lock() { return QString(QChar(0xe897)); }
    static QString save() { return QString(QChar(0xe161)); }
    static QString restaurant() { return QString(QChar(0xe56c)); }
    static QString gridView() { return QString(QChar(0xe9b0)); }
    static QString searchOff() { return QString(QChar(0xea76)); }
};

}  // namespace zelbo
