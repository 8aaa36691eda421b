// The configuration page's loading, filling, checking and saving, against a real database file.
#include "ui/config/view_models/config_form.h"
#include "ui/config/view_models/config_view_model.h"

#include "core/clock.h"
#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "support/fake_timers.h"
#include "core/wait.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/SQLiteCpp.h>

#include <vector>

namespace zelbo {
namespace {



// Drives the configuration page's view model and form against an SQLite file in a temporary
// directory. The fixture puts the database into a provider container; tests store rows through it,
// open the view model and run the Qt event loop until its state stops loading. The loaded row goes
// into a ConfigForm through fillOnce, typed values go back through saveConfig, and a second, raw
// connection checks the columns. A save is refused while the row is being read, after a failed
// read and while another save runs, so the order of these steps matters.
db::ZelboConfigCompanion storedRow()
{
    db::ZelboConfigCompanion c;
    c.id = std::int64_t(1);
    c.storeId = "store-1";
    c.zelboId = "kiosk-1";
    c.apiKey = "secret-key";
    c.apiBaseUrl = "https://api.example.test";
    c.natsUrl = "nats://10.0.0.5:4222";
    c.storeConfiguration = R"({"storeName": "Lanchonete"})";
    c.minioEndpoint = std::optional<QString>(QStringLiteral("minio.example.test:9000"));
    c.minioAccessKey = std::optional<QString>(QStringLiteral("access"));
    c.minioSecretKey = std::optional<QString>(QStringLiteral("s3cr3t"));
    c.minioBucket = std::optional<QString>(QStringLiteral("kiosk"));
    // The opposite of the form's own default, true, so a fill that skipped this field would show.
    c.minioUseSSL = false;
    c.printerPort = std::optional<QString>(QStringLiteral("/dev/usb/lp0"));
    c.lastSyncAt = std::optional<QDateTime>(QDateTime::fromSecsSinceEpoch(1'700'000'000));
    c.updatedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000);
    return c;
}

// The texts differ from those of storedRow, which shows whose values ended up in the row. The
// optional fields have no value, which a save writes as NULL over whatever was there.
SaveConfigArguments typedArguments()
{
    return SaveConfigArguments{.storeId = "store-9",
                               .zelboId = "kiosk-9",
                               .apiKey = "new-key",
                               .apiBaseUrl = "https://api.shop.test",
                               .natsUrl = "nats://127.0.0.1:4222",
                               .storeConfiguration = "{}",
                               .minioEndpoint = std::nullopt,
                               .minioAccessKey = std::nullopt,
                               .minioSecretKey = std::nullopt,
                               .minioBucket = std::nullopt,
                               .printerPort = std::nullopt,
                               .minioUseSSL = true};
}

class ConfigPage : public testing::Test {
protected:
    void SetUp() override
    {
        const QString path = _dir.filePath(QStringLiteral("zelbo.db"));
        _path = path.toStdString();
        // The override has to be in place before the first read below, which creates the database.
        // The factory keeps its own copy of the path because it outlives this function.
        _container.overrideWith<std::shared_ptr<db::AppDatabase>>(
            appDatabaseProvider, [path](Ref&) { return std::make_shared<db::AppDatabase>(path); });
        _database = _container.read(appDatabaseProvider);
    }

    void store(db::ZelboConfigCompanion row) { zelbo::waitFor(_database->insertConfig(std::move(row))); }

    // Opens the page's entry and waits for its view model to finish reading the row.
    std::shared_ptr<ConfigViewModel> open()
    {
        // The subscription keeps the container's entry in use while the page counts as open;
        // dropping it lets the entry go.
        _subscription = _container.listen(configViewModelProvider);
        auto viewModel = _container.read(configViewModelProvider);
        // ASSERT_TRUE would not compile here: it returns without a value, and this function has to
        // return one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !viewModel->state().isLoading(); }, 5000));
        return viewModel;
    }

    // Two rows cannot be one configuration: reading it fails.
    void storeTwoRows()
    {
        store(storedRow());
        db::ZelboConfigCompanion second = storedRow();
        second.id = std::int64_t(2);
        store(second);
    }

    // A second connection to the same file, so tests see what was written and not what the view
    // model believes. Without OPEN_CREATE a missing file throws.
    SQLite::Database raw() const { return SQLite::Database(_path, SQLite::OPEN_READWRITE); }

    // Members are destroyed in reverse order: the subscription goes before the container, and the
    // container and database go before the directory that holds the file. Keep _dir first and
    // _subscription last.
    QTemporaryDir _dir;
    std::string _path;
    // Time passes only when a test calls advance(), so retry pauses neither slow a test down nor
    // end unasked.
    std::shared_ptr<test::FakeTimers> _timers = std::make_shared<test::FakeTimers>();
    ProviderContainer _container{_timers};
    std::shared_ptr<db::AppDatabase> _database;
    Subscription _subscription;
};

TEST_F(ConfigPage, NewKioskLoadsNoRowAndTheFormStartsWithTheDefaults)
{
    _subscription = _container.listen(configViewModelProvider);
    const auto viewModel = _container.read(configViewModelProvider);
    // Made at once, reading.
    EXPECT_EQ(viewModel->state(), ConfigState());
    EXPECT_TRUE(viewModel->state().isLoading());
    // Refused because the row has not been read yet. The state checked afterwards shows that the
    // refusal left neither a row nor an error.
    EXPECT_FALSE(zelbo::waitFor(viewModel->saveConfig(typedArguments())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel->state().isLoading(); }, 5000));
    EXPECT_EQ(viewModel->state(), ConfigState(ConfigState::Fields{.isLoading = false}));
    EXPECT_TRUE(viewModel->state().isLoaded());

    ConfigForm form;
    // No row still counts as a fill: filled() turns true and the defaults go in.
    form.fillOnce(viewModel->state().config());
    EXPECT_TRUE(form.filled());
    EXPECT_EQ(form.natsUrl, QStringLiteral("nats://localhost:4222"));
    EXPECT_EQ(form.storeConfiguration, QStringLiteral("{}"));
    EXPECT_TRUE(form.minioUseSSL);
    for (const QString* text : {&form.storeId, &form.zelboId, &form.apiKey, &form.apiBaseUrl, &form.minioEndpoint,
                                &form.minioAccessKey, &form.minioSecretKey, &form.minioBucket, &form.printerPort})
        EXPECT_TRUE(text->isEmpty());
}

TEST_F(ConfigPage, StoredRowFillsEveryFieldOnceAndNullsGiveEmptyFields)
{
    db::ZelboConfigCompanion row = storedRow();
    // An assigned empty optional is stored as NULL, which the form shows as empty text.
    row.minioBucket = std::optional<QString>();
    row.printerPort = std::optional<QString>();
    store(row);
    const auto viewModel = open();
    ASSERT_TRUE(viewModel->state().config());

    ConfigForm form;
    QSignalSpy switchChanges(&form, &ConfigForm::minioUseSSLChanged);
    form.fillOnce(viewModel->state().config());
    EXPECT_EQ(form.storeId, QStringLiteral("store-1"));
    EXPECT_EQ(form.zelboId, QStringLiteral("kiosk-1"));
    EXPECT_EQ(form.apiKey, QStringLiteral("secret-key"));
    EXPECT_EQ(form.apiBaseUrl, QStringLiteral("https://api.example.test"));
    EXPECT_EQ(form.natsUrl, QStringLiteral("nats://10.0.0.5:4222"));
    EXPECT_EQ(form.storeConfiguration, QStringLiteral(R"({"storeName": "Lanchonete"})"));
    EXPECT_EQ(form.minioEndpoint, QStringLiteral("minio.example.test:9000"));
    EXPECT_EQ(form.minioAccessKey, QStringLiteral("access"));
    EXPECT_EQ(form.minioSecretKey, QStringLiteral("s3cr3t"));
    EXPECT_EQ(form.minioBucket, QString());
    EXPECT_EQ(form.printerPort, QString());
    EXPECT_FALSE(form.minioUseSSL);
    // One signal: the fill takes the switch from its default, true, to the stored false.
    EXPECT_EQ(switchChanges.count(), 1);

    // The operator's edits survive later loaded states: the form is never filled again.
    form.storeId = QStringLiteral("typed");
    form.fillOnce(viewModel->state().config());
    form.fillOnce(std::nullopt);
    EXPECT_EQ(form.storeId, QStringLiteral("typed"));
    EXPECT_EQ(form.natsUrl, QStringLiteral("nats://10.0.0.5:4222"));
}

TEST(ConfigFormRules, OnlyEmptyRequiredFieldsAreMarked)
{
    struct Case {
        // For a row that must fail, this is also the key under which errors() reports the field;
        // for the others it only describes the case.
        const char* name;
        QString ConfigForm::*field;
        QString text;
        bool passes;
    };
    const std::vector<Case> cases = {
        {"storeId", &ConfigForm::storeId, "", false},
        {"zelboId", &ConfigForm::zelboId, "", false},
        {"apiKey", &ConfigForm::apiKey, "", false},
        {"apiBaseUrl", &ConfigForm::apiBaseUrl, "", false},
        {"natsUrl", &ConfigForm::natsUrl, "", false},
        {"storeConfiguration", &ConfigForm::storeConfiguration, "", false},
        {"blank store id counts as filled", &ConfigForm::storeId, "   ", true},
        {"store configuration that is not JSON", &ConfigForm::storeConfiguration, "not json {", true},
        {"empty optional endpoint", &ConfigForm::minioEndpoint, "", true},
        {"empty optional printer port", &ConfigForm::printerPort, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigForm form;
        form.fillOnce(std::nullopt);
        // fillOnce already gives natsUrl and storeConfiguration a value, so filling these four is
        // enough for a form that passes. The row's own text goes in last, so that an empty text
        // breaks exactly one required field and one error is expected.
        for (QString ConfigForm::*required : {&ConfigForm::storeId, &ConfigForm::zelboId, &ConfigForm::apiKey,
                                              &ConfigForm::apiBaseUrl})
            form.*required = QStringLiteral("x");
        form.*(c.field) = c.text;
        EXPECT_EQ(form.validate(), c.passes);
        if (c.passes) {
            EXPECT_TRUE(form.errors().isEmpty());
        } else {
            EXPECT_EQ(form.errors().size(), 1);
            EXPECT_EQ(form.errors().value(QString::fromLatin1(c.name)).toString(),
                      QStringLiteral("This field is required"));
        }
    }
}

TEST(ConfigFormRules, ValuesAreCollectedAsTypedAndEmptyOptionalsBecomeNothing)
{
    ConfigForm form;
    form.fillOnce(std::nullopt);
    form.storeId = QStringLiteral("  store  ");
    form.minioBucket = QStringLiteral(" ");
    form.minioUseSSL = false;
    const SaveConfigArguments arguments = form.arguments();
    EXPECT_EQ(arguments.storeId, QStringLiteral("  store  "));
    // A single space is kept; only a text with no characters at all becomes nothing.
    EXPECT_EQ(arguments.minioBucket, std::optional<QString>(QStringLiteral(" ")));
    EXPECT_EQ(arguments.minioEndpoint, std::nullopt);
    EXPECT_EQ(arguments.minioAccessKey, std::nullopt);
    EXPECT_EQ(arguments.minioSecretKey, std::nullopt);
    EXPECT_EQ(arguments.printerPort, std::nullopt);
    EXPECT_FALSE(arguments.minioUseSSL);
}

TEST_F(ConfigPage, SavingOverAnExistingRowKeepsOneRowWithNullsAndTheSaveTime)
{
    store(storedRow());
    const auto viewModel = open();
    const std::optional<db::ZelboConfigData> before = viewModel->state().config();
    const QDateTime saveTime = QDateTime::fromSecsSinceEpoch(1'765'000'123);
    // The column keeps whole seconds, so the extra 456 ms must be gone when updated_at is read
    // back as 1765000123.
    ScopedFixedClock clock(saveTime.addMSecs(456));

    // Copies of the state at each signal, so the short-lived saving state can still be checked
    // after the save is over.
    std::vector<ConfigState> published;
    QObject::connect(viewModel.get(), &ConfigViewModel::stateChanged,
                     [&] { published.push_back(viewModel->state()); });
    SaveConfigArguments arguments = typedArguments();
    arguments.storeConfiguration = QStringLiteral("this is not JSON");
    arguments.minioUseSSL = false;
    EXPECT_TRUE(zelbo::waitFor(viewModel->saveConfig(arguments)));

    // Saving, then the row read back.
    ASSERT_EQ(published.size(), 2u);
    EXPECT_TRUE(published[0].isSaving());
    EXPECT_EQ(published[0].config(), before);
    EXPECT_FALSE(published[1].isSaving());
    EXPECT_FALSE(published[1].error());
    ASSERT_TRUE(published[1].config());
    EXPECT_EQ(published[1].config()->storeId, QStringLiteral("store-9"));
    EXPECT_EQ(published[1].config()->storeConfiguration, QStringLiteral("this is not JSON"));

    SQLite::Database db = raw();
    EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM zelbo_config").getInt64(), 1);
    EXPECT_EQ(db.execAndGet("SELECT id FROM zelbo_config").getInt64(), 1);
    // last_sync_at is not among the arguments, yet the stored row had one: a save replaces the
    // whole row and does not merge into it.
    for (const char* column : {"minio_endpoint", "minio_access_key", "minio_secret_key", "minio_bucket",
                               "printer_port", "last_sync_at"}) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(db.execAndGet(std::string("SELECT ") + column + " FROM zelbo_config").isNull());
    }
    EXPECT_EQ(db.execAndGet("SELECT minio_use_s_s_l FROM zelbo_config").getInt64(), 0);
    EXPECT_EQ(db.execAndGet("SELECT updated_at FROM zelbo_config").getInt64(), saveTime.toSecsSinceEpoch());
    EXPECT_EQ(db.execAndGet("SELECT store_configuration FROM zelbo_config").getString(), "this is not JSON");
}

TEST_F(ConfigPage, ASecondSaveWhileOneRunsIsRefused)
{
    const auto viewModel = open();
    // Not awaited here, so that the second call meets a running save. isSaving() is already true
    // when saveConfig returns.
    auto first = viewModel->saveConfig(typedArguments());
    EXPECT_TRUE(viewModel->state().isSaving());
    SaveConfigArguments other = typedArguments();
    other.storeId = QStringLiteral("second");
    // Refused, not queued: it answers false, and the row ends as store-9 rather than second.
    EXPECT_FALSE(zelbo::waitFor(viewModel->saveConfig(other)));
    EXPECT_TRUE(zelbo::waitFor(std::move(first)));
    EXPECT_FALSE(viewModel->state().isSaving());
    EXPECT_EQ(viewModel->state().config()->storeId, QStringLiteral("store-9"));
}

TEST_F(ConfigPage, AFailedSaveKeepsTheRowAndCarriesTheErrorUntilTheNextSave)
{
    store(storedRow());
    const auto viewModel = open();
    const std::optional<db::ZelboConfigData> before = viewModel->state().config();
    {
        // The trigger aborts each insert into the table with its own message, which must reach the
        // state's error text. The inner block closes this connection before the save begins.
        SQLite::Database db = raw();
        db.exec("CREATE TRIGGER refuse BEFORE INSERT ON zelbo_config BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    }
    EXPECT_FALSE(zelbo::waitFor(viewModel->saveConfig(typedArguments())));
    EXPECT_FALSE(viewModel->state().isSaving());
    EXPECT_EQ(viewModel->state().config(), before);
    ASSERT_TRUE(viewModel->state().error());
    EXPECT_TRUE(viewModel->state().error()->contains(QStringLiteral("disk is full"))) << viewModel->state().error()->toStdString();
    // A save that removed the old row before its insert, without undoing that on failure, would be
    // caught here.
    EXPECT_EQ(raw().execAndGet("SELECT store_id FROM zelbo_config").getString(), "store-1");

    // The next save starts by clearing the error.
    raw().exec("DROP TRIGGER refuse");
    std::vector<ConfigState> published;
    QObject::connect(viewModel.get(), &ConfigViewModel::stateChanged,
                     [&] { published.push_back(viewModel->state()); });
    EXPECT_TRUE(zelbo::waitFor(viewModel->saveConfig(typedArguments())));
    ASSERT_FALSE(published.empty());
    // The first state published already has no error; clearing it only with the result would show
    // the old message during the new save.
    EXPECT_TRUE(published.front().isSaving());
    EXPECT_FALSE(published.front().error());
    EXPECT_FALSE(viewModel->state().error());
}

TEST_F(ConfigPage, AFailedReadIsTheStatesErrorAndRetryMakesAFreshViewModelThatReadsAgain)
{
    storeTwoRows();
    const auto failed = open();
    ASSERT_TRUE(failed->state().loadError());
    // Loading has ended, yet isLoaded() is false: a failed read is told apart from an empty table,
    // which is loaded without a config.
    EXPECT_FALSE(failed->state().isLoaded());
    EXPECT_FALSE(failed->state().config());
    // Nothing to save over: the form is not shown.
    EXPECT_FALSE(zelbo::waitFor(failed->saveConfig(typedArguments())));
    EXPECT_EQ(raw().execAndGet("SELECT COUNT(*) FROM zelbo_config").getInt64(), 2);

    // The extra row goes before the entry is invalidated, so the new view model's first read finds
    // one row. The fake timers are not advanced, so a planned retry cannot be what repairs the
    // state.
    raw().exec("DELETE FROM zelbo_config WHERE id = 2");
    _container.invalidate(configViewModelProvider);
    // Comparing pointers works because failed still holds the old object, so a new one cannot have
    // the same address.
    ASSERT_TRUE(QTest::qWaitFor([&] { return _container.read(configViewModelProvider) != failed; }, 5000));
    const auto viewModel = _container.read(configViewModelProvider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel->state().isLoading(); }, 5000));
    EXPECT_FALSE(viewModel->state().loadError());
    ASSERT_TRUE(viewModel->state().config());
    EXPECT_EQ(viewModel->state().config()->id, 1);
}

TEST_F(ConfigPage, AFailedReadIsTriedAgainAfterGrowingPausesTenTimesAtMost)
{
    storeTwoRows();
    ConfigViewModel viewModel(_database, _timers.get());
    const auto readEnded = [&] { return QTest::qWaitFor([&] { return !viewModel.state().isLoading(); }, 5000); };
    ASSERT_TRUE(readEnded());
    ASSERT_TRUE(viewModel.state().loadError());

    // Every pause ends in "loading" and a new read, which fails again. The read may end before
    // the pause's turn does: what was published says it all.
    std::vector<ConfigState> published;
    QObject::connect(&viewModel, &ConfigViewModel::stateChanged, [&] { published.push_back(viewModel.state()); });
    for (int retry = 0; retry < ConfigViewModel::maxLoadRetries; ++retry) {
        SCOPED_TRACE(retry);
        ASSERT_EQ(_timers->pendingCount(), 1u);
        published.clear();
        // Advances by exactly the pause asked for last, 200 ms in the first round, so a single
        // retry fires.
        _timers->advance(_timers->delays().back());
        ASSERT_TRUE(readEnded());
        ASSERT_EQ(published.size(), 2u);
        EXPECT_TRUE(published.front().isLoading());
        EXPECT_FALSE(published.front().loadError());
        EXPECT_TRUE(viewModel.state().loadError());
    }
    using std::chrono::milliseconds;
    // The pause doubles from 200 ms: 200 * 2^5 = 6400 for the sixth, and it stays there to the
    // tenth. The list has to match maxLoadRetries in length.
    const std::vector<milliseconds> pauses = {milliseconds(200),  milliseconds(400),  milliseconds(800),
                                              milliseconds(1600), milliseconds(3200), milliseconds(6400),
                                              milliseconds(6400), milliseconds(6400), milliseconds(6400),
                                              milliseconds(6400)};
    EXPECT_EQ(_timers->delays(), pauses);
    // The tenth retry failed too, and no further one is planned.
    EXPECT_EQ(_timers->pendingCount(), 0u);
}

TEST_F(ConfigPage, AReadThatSucceedsOnItsRetryShowsTheRow)
{
    storeTwoRows();
    ConfigViewModel viewModel(_database, _timers.get());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel.state().isLoading(); }, 5000));
    ASSERT_TRUE(viewModel.state().loadError());

    raw().exec("DELETE FROM zelbo_config WHERE id = 2");
    // 200 ms is the first pause, so this starts the first retry.
    _timers->advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !viewModel.state().isLoading(); }, 5000));
    EXPECT_TRUE(viewModel.state().isLoaded());
    ASSERT_TRUE(viewModel.state().config());
    EXPECT_EQ(viewModel.state().config()->storeId, QStringLiteral("store-1"));
    EXPECT_EQ(_timers->pendingCount(), 0u);
}

TEST_F(ConfigPage, ReopeningShowsTheStoredRowNotTheEditsOfTheClosedPage)
{
    auto viewModel = open();
    EXPECT_TRUE(zelbo::waitFor(viewModel->saveConfig(typedArguments())));
    // Gives up both the pointer and the subscription. The entry is dropped on a later turn of the
    // event loop, hence the wait; without it, open() could return the old view model with the
    // state it still holds.
    viewModel.reset();
    _subscription = Subscription();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !_container.exists(configViewModelProvider); }, 5000));

    const auto reopened = open();
    ASSERT_TRUE(reopened->state().config());
    EXPECT_EQ(reopened->state().config()->storeId, QStringLiteral("store-9"));
    ConfigForm form;
    form.fillOnce(reopened->state().config());
    EXPECT_EQ(form.storeId, QStringLiteral("store-9"));
    EXPECT_EQ(form.minioEndpoint, QString());
}

}  // namespace
}  // namespace zelbo
