// Which key presses open the operator pages, and that a focused text field does not swallow them.
#include "ui/shortcuts/keyboard_shortcut_handler.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QKeySequence>

#include <memory>
#include <vector>

namespace zelbo {
namespace {

using Intent = KeyboardShortcutHandler::Intent;

// Calls intentOf directly on events built in place, so the key rules are checked without a window,
// focus or a handler object.
TEST(ShortcutKeys, OnlyControlAltWithoutShiftOrMetaOpensAPage)
{
    struct Case {
        const char* name;
        QEvent::Type type;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool autoRepeat;
        Intent expected;
    };
    // Joining the two enum values gives a flag set, so the rows below can add a third modifier
    // with another |.
    const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    // The keypad and Shift rows together fix how modifiers must be compared. Asking for exactly
    // Ctrl and Alt would fail the keypad row, and asking only that both are held would let the
    // Shift and Meta rows through. The release row has the right key and modifiers and differs
    // from the first row only in its event type.
    const std::vector<Case> cases = {
        {"Ctrl+Alt+K", QEvent::KeyPress, Qt::Key_K, ctrlAlt, false, Intent::openConfig},
        {"Ctrl+Alt+M", QEvent::KeyPress, Qt::Key_M, ctrlAlt, false, Intent::openStatus},
        {"a repeat of Ctrl+Alt+M", QEvent::KeyPress, Qt::Key_M, ctrlAlt, true, Intent::openStatus},
        {"Ctrl+Alt+K with the keypad flag", QEvent::KeyPress, Qt::Key_K, ctrlAlt | Qt::KeypadModifier, false,
         Intent::openConfig},
        {"Ctrl+Shift+Alt+K", QEvent::KeyPress, Qt::Key_K, ctrlAlt | Qt::ShiftModifier, false, Intent::none},
        {"Ctrl+Alt+Meta+M", QEvent::KeyPress, Qt::Key_M, ctrlAlt | Qt::MetaModifier, false, Intent::none},
        {"K alone", QEvent::KeyPress, Qt::Key_K, Qt::NoModifier, false, Intent::none},
        {"Ctrl+K", QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, false, Intent::none},
        {"Alt+M", QEvent::KeyPress, Qt::Key_M, Qt::AltModifier, false, Intent::none},
        {"Ctrl+Alt+L", QEvent::KeyPress, Qt::Key_L, ctrlAlt, false, Intent::none},
        {"releasing Ctrl+Alt+K", QEvent::KeyRelease, Qt::Key_K, ctrlAlt, false, Intent::none},
    };
    for (const Case& c : cases) {
        // All rows share one EXPECT_EQ, so this name is what tells which row failed.
        SCOPED_TRACE(c.name);
        // The text argument stays empty, so the intent has to come from the event type, key and
        // modifiers.
        const QKeyEvent event(c.type, c.key, c.modifiers, QString(), c.autoRepeat);
        EXPECT_EQ(KeyboardShortcutHandler::intentOf(event), c.expected);
    }
}

// The key events of a real keyboard (QTest's own entry point, which also carries auto-repeats):
// qt_handleKeyEvent, declared by <QTest>.

// A window whose text field has the focus, as on the configuration page or inside a dialog.
class ShortcutWindow : public testing::Test {
protected:
    // A failed ASSERT in here makes the test framework skip the test body, so the tests can use
    // _window and _field without checking them.
    void SetUp() override
    {
        QQmlComponent component(&_engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            Window {
                width: 300; height: 200; visible: true
                TextField { objectName: "field"; focus: true; anchors.fill: parent }
            })",
                          QUrl());
        // create() hands the object to its caller, so the unique_ptr owns the window. A QML error
        // leaves the pointer null, and the next line then prints the component's own message.
        _window.reset(qobject_cast<QQuickWindow*>(component.create()));
        ASSERT_TRUE(_window) << component.errorString().toStdString();
        _window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(_window.get()));
        // Borrowed from the window's object tree: the pointer is valid only as long as _window
        // lives.
        _field = _window->findChild<QQuickItem*>(QStringLiteral("field"));
        ASSERT_TRUE(_field);
        _field->forceActiveFocus();
    }

    // Sends a full stroke, press and then release, to the window rather than to the handler.
    void press(int key, Qt::KeyboardModifiers modifiers, bool autoRepeat = false)
    {
        // The field inserts the text an event carries, not its key code. With Ctrl or Alt held the
        // text is empty; a plain Key_K is named "K" and becomes "k".
        const QString text = (modifiers & (Qt::ControlModifier | Qt::AltModifier)) ? QString()
                                                                                       : QKeySequence(key).toString().toLower();
        qt_handleKeyEvent(
            _window.get(), QEvent::KeyPress, key, modifiers, text, autoRepeat);
        qt_handleKeyEvent(
            _window.get(), QEvent::KeyRelease, key, modifiers, text, autoRepeat);
    }

    // Members are destroyed from the last to the first, so the window goes before the engine that
    // its QML objects depend on.
    QQmlEngine _engine;
    std::unique_ptr<QQuickWindow> _window;
    QQuickItem* _field = nullptr;
    // No test passes it the window or forwards a key to it; it has to notice the key events by
    // itself.
    KeyboardShortcutHandler _handler;
};

TEST_F(ShortcutWindow, AFocusedTextFieldDoesNotSwallowTheShortcuts)
{
    QSignalSpy config(&_handler, &KeyboardShortcutHandler::openConfigRequested);
    QSignalSpy status(&_handler, &KeyboardShortcutHandler::openStatusRequested);
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    press(Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    // Two strokes give 2, which also shows that releases do not count: they would make it 4.
    EXPECT_EQ(config.count(), 2);
    EXPECT_EQ(status.count(), 1);
    // Ordinary typing still reaches the field, and the shortcuts typed nothing into it.
    press(Qt::Key_K, Qt::NoModifier);
    EXPECT_EQ(_field->property("text").toString(), QStringLiteral("k"));
    EXPECT_EQ(config.count(), 2);
}

TEST_F(ShortcutWindow, HoldingTheKeysAsksOncePerRepeat)
{
    QSignalSpy status(&_handler, &KeyboardShortcutHandler::openStatusRequested);
    const auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    qt_handleKeyEvent(
        _window.get(), QEvent::KeyPress, Qt::Key_M, ctrlAlt, QString(), false);
    for (int repeat = 0; repeat < 3; ++repeat)
        qt_handleKeyEvent(
            _window.get(), QEvent::KeyPress, Qt::Key_M, ctrlAlt, QString(), true);
    qt_handleKeyEvent(
        _window.get(), QEvent::KeyRelease, Qt::Key_M, ctrlAlt, QString(), false);
    // One first press and three repeats make 4; the release adds nothing.
    EXPECT_EQ(status.count(), 4);
}

TEST_F(ShortcutWindow, ShiftHeldOrADisabledHandlerOpensNothing)
{
    QSignalSpy config(&_handler, &KeyboardShortcutHandler::openConfigRequested);
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    press(Qt::Key_K, Qt::NoModifier);
    // Switched off only after the first two strokes, so those are refused for their modifiers
    // alone, while the last one is a valid shortcut refused only because of this call.
    _handler.setEnabled(false);
    press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(config.count(), 0);
}

}  // namespace
}  // namespace zelbo
