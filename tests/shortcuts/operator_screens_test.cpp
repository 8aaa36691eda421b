// The operator pages inside the real shell: the shortcuts on every page and over a dialog, the PIN
// page, the configuration form from first opening to saved row, and the status page's cards.
#include "images/config_database.h"
#include "support/fake_timers.h"
#include "tef/tef_test_support.h"
#include "data/services/tef/tef_providers.h"
#include "ui/shell_harness.h"
#include "ui/shortcuts/operator_pin_gate.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QAccessible>
#include <QColor>
#include <QFileInfo>
#include <QQmlComponent>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

namespace zelbo {
namespace {

using test::ShellHarness;

constexpr auto ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
const QString requiredText = QStringLiteral("This field is required");

// Runs each test against a whole shell with its own provider container and configuration database.
// SetUp does not start the shell: a test first stores a row or sets a PIN if it needs one, and
// then calls _shell.start().
class OperatorScreens : public testing::Test {
protected:
    void SetUp() override
    {
        _database.attach(_container);
        // No TEF service anywhere: its card fails at once instead of asking this machine's port 8080.
        const QUrl closed(QStringLiteral("http://127.0.0.1:%1").arg(test::closedPort()));
        // The URL is captured by value because the provider builds its settings later, when SetUp
        // and its local variable are gone.
        _container.overrideWith<TefSettings>(tefSettingsProvider, [closed](Ref&) { return TefSettings{closed, {}}; });
    }

    // Replaces the gate's provider, so it is called before the shell starts and the pages meet the
    // gate with this PIN. The setting goes through the same parsing as a real environment
    // variable.
    void requirePin(const QString& pin)
    {
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("ZELBO_OPERATOR_PIN"), pin);
        const OperatorPinSetting setting = operatorPinSettingFrom({}, environment);
        _container.overrideWith<std::shared_ptr<OperatorPinGate>>(
            operatorPinGateProvider, [setting](Ref&) { return makeSharedQObject<OperatorPinGate>(setting); });
    }

    // How many visible texts read exactly `text`.
    int shown(const QString& text) const { return int(_shell.visibleTexts().count(text)); }
    // How many field messages read `text`, scrolled into sight or not (the form is taller than the window).
    int fieldMessages(const QString& text) const
    {
        // Looks each message up by name, such as "storeIdFieldError", instead of searching the
        // visible texts, which would miss messages scrolled out of sight. A message item that does
        // not exist counts as 0.
        int count = 0;
        for (const char* field : {"storeIdField", "zelboIdField", "apiKeyField", "apiBaseUrlField", "natsUrlField",
                                  "storeConfigurationField"}) {
            QQuickItem* message = _shell.find(QString::fromLatin1(field) + QStringLiteral("Error"));
            count += message && message->isVisible() && message->property("text").toString() == text;
        }
        return count;
    }

    // Scrolls the configuration form until the named item is in view (the form is taller than the window).
    void bringIntoView(const QString& name)
    {
        QQuickItem* form = _shell.find(QStringLiteral("configForm"));
        QQuickItem* item = _shell.find(name);
        ASSERT_TRUE(form && item);
        // Positions are measured against the scrolled content, not the window, so the result does
        // not depend on how far the form is scrolled already.
        auto* content = form->property("contentItem").value<QQuickItem*>();
        const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
        // The furthest the form can scroll. It is held at 0 for a form shorter than its view,
        // because std::clamp needs an upper bound that is not below the lower one.
        const qreal most = std::max<qreal>(0, form->property("contentHeight").toReal() - form->height());
        // Puts the item a third of the way down the view. With a view of 600 and content of 1500,
        // an item at 900 gives 900 - 200 = 700, while one at 1400 gives 1200 and is held at the
        // limit of 900.
        form->setProperty("contentY", std::clamp<qreal>(top - form->height() / 3, 0, most));
    }

    // Types into a field of the configuration form, as the operator does after tapping it.
    void fill(const char* field, const QString& text)
    {
        // The input inside a field is named after it: "storeIdField" has "storeIdFieldInput".
        const QString input = QString::fromLatin1(field) + QStringLiteral("Input");
        bringIntoView(input);
        // The click comes after scrolling, since it needs the input in view, and before typing,
        // since the keys go to whatever has the focus.
        ASSERT_TRUE(_shell.click(input));
        _shell.type(text);
    }

    // A missing input gives "<missing>" and not an empty text, so a check that a field is empty
    // cannot pass because the field was not found.
    QString fieldText(const char* field) const
    {
        QQuickItem* input = _shell.find(QString::fromLatin1(field) + QStringLiteral("Input"));
        return input ? input->property("text").toString() : QStringLiteral("<missing>");
    }

    // Lets every key press and the page transitions it caused run to their end.
    void settle()
    {
        // Delivers the events already queued first, so that a page they open has begun its
        // transition before the shell is asked to settle.
        QCoreApplication::processEvents();
        _shell.settle();
    }

    // The shell is built from this container and declared after it, so it is also destroyed before
    // it.
    ProviderContainer _container{std::make_shared<test::FakeTimers>()};
    test::ConfigDatabase _database;
    ShellHarness _shell{_container};
};

TEST_F(OperatorScreens, ControlAltKTwiceOpensTwoConfigurationPagesClosedOneByOne)
{
    ASSERT_TRUE(_shell.start());
    _shell.key(Qt::Key_K, ctrlAlt);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("configScreen")));
    _shell.key(Qt::Key_K, ctrlAlt);
    // Both pages have the same name, so waiting for configScreen would succeed at once on the
    // first one. Only the depth shows the second: the welcome page and two configuration pages
    // make 3.
    ASSERT_TRUE(_shell.waitUntil([&] { return _shell.depth() == 3; }));
    EXPECT_TRUE(_shell.waitForPage(QStringLiteral("configScreen")));

    ASSERT_TRUE(_shell.click(QStringLiteral("topBarBack")));
    // Again the depth is what proves that one page closed, because the page below has the same
    // name.
    ASSERT_TRUE(_shell.waitUntil([&] { return _shell.depth() == 2; }));
    EXPECT_TRUE(_shell.waitForPage(QStringLiteral("configScreen")));
    ASSERT_TRUE(_shell.click(QStringLiteral("topBarBack")));
    EXPECT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    EXPECT_EQ(_shell.depth(), 1);
}

TEST_F(OperatorScreens, ShiftMetaOrNoModifiersOpenNothing)
{
    ASSERT_TRUE(_shell.start());
    _shell.key(Qt::Key_K, ctrlAlt | Qt::ShiftModifier);
    _shell.key(Qt::Key_M, ctrlAlt | Qt::MetaModifier);
    _shell.key(Qt::Key_K);
    _shell.key(Qt::Key_M, Qt::ControlModifier);
    // Nothing is expected to happen, so there is no change to wait for. Settling gives a wrongly
    // opened page the time to appear before the depth is checked.
    settle();
    EXPECT_EQ(_shell.depth(), 1);
    EXPECT_EQ(_shell.currentPage(), QStringLiteral("welcomePage"));
}

TEST_F(OperatorScreens, ControlAltMOpensTheStatusPageOverADialog)
{
    ASSERT_TRUE(_shell.start());
    // A modal dialog with the focus, as the cart's confirmation is.
    QQmlComponent component(&_shell.engine());
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        Dialog {
            objectName: "testDialog"
            modal: true
            focus: true
            title: "Clear the cart?"
            standardButtons: Dialog.Ok | Dialog.Cancel
        })",
                      QUrl());
    QObject* dialog = component.create();
    ASSERT_TRUE(dialog) << component.errorString().toStdString();
    // The dialog needs two parents. This one owns the object, so it is deleted along with the
    // window's content; the "parent" property set next is the item in which the popup is shown.
    dialog->setParent(_shell.window()->contentItem());
    dialog->setProperty("parent", QVariant::fromValue(_shell.window()->contentItem()));
    QMetaObject::invokeMethod(dialog, "open");
    // "opened" turns true only when the opening transition has finished, so the shortcut is
    // pressed with the dialog fully up.
    ASSERT_TRUE(_shell.waitUntil([&] { return dialog->property("opened").toBool(); }));

    _shell.key(Qt::Key_M, ctrlAlt);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("statusScreen")));
    // The dialog is not a page of the stack: the welcome page and the status page make 2.
    EXPECT_EQ(_shell.depth(), 2);
    // The dialog stepped aside: the page is on top and takes taps.
    EXPECT_TRUE(_shell.waitUntil([&] { return !dialog->property("visible").toBool(); }));
    // No configuration row is stored in this test, so five texts report that nothing is
    // configured.
    EXPECT_TRUE(_shell.waitUntil([&] { return shown(QStringLiteral("Not configured")) == 5; }));
    ASSERT_TRUE(_shell.click(QStringLiteral("checkAllAction")));

    // Back under the status page, the dialog is there again.
    ASSERT_TRUE(_shell.click(QStringLiteral("topBarBack")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    EXPECT_TRUE(_shell.waitUntil([&] { return dialog->property("opened").toBool(); }));
}

TEST_F(OperatorScreens, FirstOpeningAsksForTheRequiredFieldsAndSavesTheRow)
{
    ASSERT_TRUE(_shell.start());
    _shell.key(Qt::Key_K, ctrlAlt);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("configScreen")));
    ASSERT_TRUE(_shell.waitForItem(QStringLiteral("storeIdFieldInput")));
    // The row does not exist yet, so these values are the form's own defaults.
    EXPECT_EQ(fieldText("natsUrlField"), QStringLiteral("nats://localhost:4222"));
    EXPECT_EQ(fieldText("storeConfigurationField"), QStringLiteral("{}"));
    EXPECT_EQ(fieldText("storeIdField"), QString());
    EXPECT_TRUE(_shell.find(QStringLiteral("useSslSwitch"))->property("checked").toBool());
    // Nothing is checked while typing.
    EXPECT_EQ(fieldMessages(requiredText), 0);

    bringIntoView(QStringLiteral("saveButton"));
    ASSERT_TRUE(_shell.click(QStringLiteral("saveButton")));
    // Six fields can show this message. The NATS URL and the store configuration already hold
    // defaults, which leaves four empty ones.
    ASSERT_TRUE(_shell.waitUntil([&] { return fieldMessages(requiredText) == 4; }));
    // Checked after the messages have appeared, when the attempt to save has had its answer;
    // checked earlier, it would pass too easily.
    EXPECT_EQ(shown(QStringLiteral("Configuration saved successfully")), 0);

    fill("storeIdField", QStringLiteral("loja-1"));
    fill("zelboIdField", QStringLiteral("totem-01"));
    fill("apiKeyField", QStringLiteral("chave"));
    fill("apiBaseUrlField", QStringLiteral("https://api.loja.test"));
    fill("printerPortField", QStringLiteral("/dev/usb/lp0"));
    // Saves through the page's other save control, which is clicked without scrolling back to it.
    ASSERT_TRUE(_shell.click(QStringLiteral("saveAction")));
    ASSERT_TRUE(_shell.waitForText(QStringLiteral("Configuration saved successfully")));
    EXPECT_EQ(fieldMessages(requiredText), 0);

    // Reads the row from the database itself, so the test does not rely on the page's word that it
    // was saved.
    const auto stored = test::waitFor(_container.read(appDatabaseProvider)->getConfig());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->storeId, QStringLiteral("loja-1"));
    EXPECT_EQ(stored->apiKey, QStringLiteral("chave"));
    EXPECT_EQ(stored->natsUrl, QStringLiteral("nats://localhost:4222"));
    EXPECT_EQ(stored->printerPort, std::optional<QString>(QStringLiteral("/dev/usb/lp0")));
    // An optional field left untouched is stored as no value, not as an empty text.
    EXPECT_EQ(stored->minioEndpoint, std::nullopt);
    // The secret is shown as dots.
    EXPECT_EQ(_shell.find(QStringLiteral("apiKeyFieldInput"))->property("echoMode").toInt(), 2);

    // Reopened, the page shows what was stored.
    ASSERT_TRUE(_shell.click(QStringLiteral("topBarBack")));
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    _shell.key(Qt::Key_K, ctrlAlt);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("configScreen")));
    // The page can be up before the stored row has reached its fields, so this waits for the value
    // instead of reading it once.
    ASSERT_TRUE(_shell.waitUntil([&] { return fieldText("storeIdField") == QStringLiteral("loja-1"); }));
    EXPECT_EQ(fieldText("printerPortField"), QStringLiteral("/dev/usb/lp0"));
}

TEST_F(OperatorScreens, AFailedSaveShowsTheRedSnackBarAgainOnTheNextRedraw)
{
    _database.store(test::ConfigDatabase::row());
    ASSERT_TRUE(_shell.start());
    _shell.key(Qt::Key_K, ctrlAlt);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("configScreen")));
    // The stored row has to be in the form before the trigger is added, so that the failure below
    // belongs to the save and not to the loading.
    ASSERT_TRUE(_shell.waitUntil([&] { return fieldText("storeIdField") == QStringLiteral("store-1"); }));
    {
        // The database refuses the write.
        auto database = _container.read(appDatabaseProvider);
        test::waitFor(database->run([](SQLite::Database& db) {
            // The trigger aborts any insert into the table but leaves reading alone. Its text
            // becomes the database error, which the message on the page must contain.
            db.exec("CREATE TRIGGER refuse BEFORE INSERT ON zelbo_config BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
            return 0;
        }));
    }
    bringIntoView(QStringLiteral("saveButton"));
    ASSERT_TRUE(_shell.click(QStringLiteral("saveButton")));
    // The filter keeps each visible text containing "Error: ", so the rest of the message is free;
    // exactly one such text may be showing.
    ASSERT_TRUE(_shell.waitUntil([&] {
        return _shell.visibleTexts().filter(QStringLiteral("Error: ")).size() == 1;
    }));
    const QString message = _shell.visibleTexts().filter(QStringLiteral("Error: ")).first();
    EXPECT_TRUE(message.contains(QStringLiteral("disk is full"))) << message.toStdString();
    // After the failure the entries are still there and the button works, so the operator can try
    // again without typing everything anew.
    EXPECT_EQ(fieldText("storeIdField"), QStringLiteral("store-1"));
    EXPECT_TRUE(_shell.find(QStringLiteral("saveButton"))->isEnabled());
}

// A stored configuration that cannot be read: the error body, then "Retry" reads it again.
TEST_F(OperatorScreens, AFailedReadShowsTheErrorAndRetryReadsAgain)
{
    _database.store(test::ConfigDatabase::row());
    // Started while the table still holds a single row; the second is added before the
    // configuration page is opened.
    ASSERT_TRUE(_shell.start());
    auto database = _container.read(appDatabaseProvider);
    // A second row: the configuration is no longer one row.
    test::waitFor(database->run([](SQLite::Database& db) {
        // Going through a temporary table copies the row without naming its columns, and lets the
        // id be changed to 2 before it goes back beside the original.
        db.exec("CREATE TEMP TABLE copied AS SELECT * FROM zelbo_config");
        db.exec("UPDATE copied SET id = 2");
        db.exec("INSERT INTO zelbo_config SELECT * FROM copied");
        db.exec("DROP TABLE copied");
        return 0;
    }));
    _shell.key(Qt::Key_K, ctrlAlt);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("configScreen")));
    ASSERT_TRUE(_shell.waitUntil([&] {
        return _shell.visibleTexts().filter(QStringLiteral("Error loading configuration: ")).size() == 1;
    }));
    // With the configuration unread, the form and its save action stay hidden, so an unfilled form
    // cannot be saved over what is stored.
    EXPECT_FALSE(_shell.find(QStringLiteral("configForm"))->isVisible());
    EXPECT_FALSE(_shell.find(QStringLiteral("saveAction"))->isVisible());

    test::waitFor(database->run([](SQLite::Database& db) {
        // Removing the second row mends the data only; the page reads it again when Retry is
        // clicked.
        db.exec("DELETE FROM zelbo_config WHERE id = 2");
        return 0;
    }));
    ASSERT_TRUE(_shell.click(QStringLiteral("retryButton")));
    ASSERT_TRUE(_shell.waitUntil([&] { return fieldText("storeIdField") == QStringLiteral("store-1"); }));
    EXPECT_TRUE(_shell.find(QStringLiteral("configForm"))->isVisible());
    EXPECT_FALSE(_shell.find(QStringLiteral("loadError"))->isVisible());
    EXPECT_TRUE(_shell.find(QStringLiteral("saveAction"))->isVisible());
}

TEST_F(OperatorScreens, TheOperatorPinGuardsThePages)
{
    // Set before the shell starts; the shortcut then leads to the PIN page instead of the status
    // page.
    requirePin(QStringLiteral("2468"));
    ASSERT_TRUE(_shell.start());
    _shell.key(Qt::Key_M, ctrlAlt);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("operatorPinPage")));
    ASSERT_TRUE(_shell.click(QStringLiteral("pinField")));
    _shell.type(QStringLiteral("1111"));
    _shell.key(Qt::Key_Return);
    ASSERT_TRUE(_shell.waitForText(QStringLiteral("Wrong PIN. 4 tries left.")));
    EXPECT_EQ(_shell.currentPage(), QStringLiteral("operatorPinPage"));

    // Typed without clicking the field again, so the field must have kept the focus and dropped
    // the wrong entry; otherwise "11112468" would be submitted.
    _shell.type(QStringLiteral("2468"));
    _shell.key(Qt::Key_Return);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("statusScreen")));
    // The PIN page gave its place to the status page.
    EXPECT_EQ(_shell.depth(), 2);
}

TEST_F(OperatorScreens, StatusPageTestPrintShowsItsOutcome)
{
    QTemporaryDir dir;
    db::ZelboConfigCompanion row = test::ConfigDatabase::row();
    // The printer port is a path in the temporary directory, so the test print ends up in an
    // ordinary file that can be examined afterwards.
    row.printerPort = std::optional<QString>(dir.filePath(QStringLiteral("lp0")));
    _database.store(row);
    ASSERT_TRUE(_shell.start());
    _shell.key(Qt::Key_M, ctrlAlt);
    ASSERT_TRUE(_shell.waitForPage(QStringLiteral("statusScreen")));
    // Waits until the status page shows the stored configuration before asking for a print.
    ASSERT_TRUE(_shell.waitForText(QStringLiteral("Configured")));
    ASSERT_TRUE(_shell.click(QStringLiteral("testPrintButton")));
    ASSERT_TRUE(_shell.waitForText(QStringLiteral("Test print sent successfully")));
    QQuickItem* result = _shell.find(QStringLiteral("printerTestResult"));
    ASSERT_TRUE(result);
    // The result is written in green, #388E3C, so a success is told apart by its colour as well as
    // its words.
    EXPECT_EQ(result->property("color").value<QColor>(), QColor(0x38, 0x8E, 0x3C));
    // The message alone would not prove a print; bytes must have arrived at the configured port.
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("lp0"))).size() > 0);
}

TEST_F(OperatorScreens, OperatorPagesAreEnglishTheirBackArrowIncluded)
{
    ASSERT_TRUE(_shell.start());
    for (const auto key : {Qt::Key_K, Qt::Key_M}) {
        _shell.key(key, ctrlAlt);
        ASSERT_TRUE(_shell.waitForPage(key == Qt::Key_K ? QStringLiteral("configScreen") : QStringLiteral("statusScreen")));
        QQuickItem* back = _shell.waitForItem(QStringLiteral("topBarBack"));
        ASSERT_TRUE(back);
        // Asks for the name through Qt's accessibility interface, the way a screen reader does,
        // because the arrow itself may show no text.
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(back);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->text(QAccessible::Name).toStdString(), "Back");
        // Escape closes the page, and waiting for the welcome page means the second shortcut
        // starts from the same place as the first.
        _shell.key(Qt::Key_Escape);
        ASSERT_TRUE(_shell.waitForPage(QStringLiteral("welcomePage")));
    }
}

}  // namespace
}  // namespace zelbo
