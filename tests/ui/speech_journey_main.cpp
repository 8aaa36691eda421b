// One customer's order by keyboard alone, spoken by the machine's real voice, as a customer who
// cannot see the screen does it: Tab on the welcome page turns the guidance on (the introduction),
// Tab to the start button, Tab through the menu to the first product, one more of it, the cart,
// payment by credit card, the order number. After each key the tool waits until the voice has said
// everything (the recording named by ZELBO_SPEECH_RECORDING stops growing), so that no utterance is
// cut short by the next key. Prints each utterance with the second it was handed to the voice.
// Runs as the kiosk does, inside the demo environment, under scripts/record-speech.sh:
//
//   scripts/record-speech-journey.sh OUT.wav
#include "app/startup.h"
#include "core/provider_container.h"
#include "data/services/speech/speech.h"
#include "data/services/speech/speech_providers.h"
#include "ui/shell_harness.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickStyle>

#include <cstdio>
#include <memory>

namespace {

using zelbo::test::ShellHarness;

QElapsedTimer sinceStart;

// The machine's voice, with each utterance printed as it is handed over.
class PrintedSpeech final : public zelbo::Speech {
public:
    explicit PrintedSpeech(std::shared_ptr<zelbo::Speech> voice) : _voice(std::move(voice)) {}

    void say(const QString& text, const QString& languageCode) override
    {
        std::printf("[%6.1f s] (%s) %s\n", double(sinceStart.elapsed()) / 1000, qPrintable(languageCode),
                    qPrintable(text));
        std::fflush(stdout);
        ++utterances;
        _voice->say(text, languageCode);
    }
    void stop() override { _voice->stop(); }

    int utterances = 0;

private:
    std::shared_ptr<zelbo::Speech> _voice;
};

class Journey {
public:
    Journey(ShellHarness& shell, PrintedSpeech& voice, QString recording)
        : _shell(shell), _voice(voice), _recording(std::move(recording))
    {
    }

    QString focused() const { return _shell.focusedItem() ? _shell.focusedItem()->objectName() : QString(); }

    // A key, then the voice's whole answer.
    void press(Qt::Key key)
    {
        const int before = _voice.utterances;
        const qint64 size = recorded();
        _shell.key(key);
        listen(before, size);
    }
    // Until the voice has said all it was handed after `before` utterances and `size` bytes of
    // recording: an utterance comes within `withinMs`, or none (a key with nothing to say).
    void listen(int before, qint64 size, int withinMs = 1500)
    {
        if (!ShellHarness::waitUntil([&] { return _voice.utterances > before; }, withinMs))
            return;
        // The voice starts within a few seconds (the first utterance starts the engine), then
        // goes on until the recording has not grown for a second.
        ShellHarness::waitUntil([&] { return recorded() > size; }, 10000);
        qint64 last = recorded();
        QElapsedTimer still;
        still.start();
        QElapsedTimer limit;
        limit.start();
        while (still.elapsed() < 1000 && limit.elapsed() < 60000) {
            ShellHarness::waitUntil([] { return false; }, 100);
            if (const qint64 now = recorded(); now != last) {
                last = now;
                still.restart();
            }
        }
    }
    // Tab, listening each time, until the control whose name starts with `prefix` has the focus.
    bool tabTo(const QString& prefix)
    {
        for (int i = 0; i < 40 && !focused().startsWith(prefix); ++i)
            press(Qt::Key_Tab);
        return focused().startsWith(prefix);
    }
    bool choose(const QString& prefix)
    {
        if (!tabTo(prefix))
            return false;
        press(Qt::Key_Return);
        return true;
    }

    qint64 recorded() const { return QFileInfo(_recording).size(); }

private:

    ShellHarness& _shell;
    PrintedSpeech& _voice;
    QString _recording;
};

int fail(const char* what)
{
    std::fprintf(stderr, "speech journey: %s\n", what);
    return 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    const QString recording = qEnvironmentVariable("ZELBO_SPEECH_RECORDING");
    if (recording.isEmpty())
        return fail("ZELBO_SPEECH_RECORDING names no file (run it under scripts/record-speech.sh)");
    sinceStart.start();

    zelbo::ProviderContainer container;
    auto voice = std::make_shared<PrintedSpeech>(zelbo::makeSystemSpeech(QStringLiteral("speechd")));
    container.overrideWith<std::shared_ptr<zelbo::Speech>>(zelbo::speechProvider,
                                                          [voice](zelbo::Ref&) -> std::shared_ptr<zelbo::Speech> {
                                                              return voice;
                                                          });
    auto nats = zelbo::initializeNatsAtStart(container);
    auto tef = zelbo::initializeTefAtStart(container);

    ShellHarness shell(container);
    if (!shell.start(QSize(1080, 1920)))
        return fail("the shell did not start");
    Journey journey(shell, *voice, recording);
    if (!shell.waitForItem(QStringLiteral("startOrderButton"), 15000))
        return fail("the welcome page did not open");
    // The demo's catalogue arrives over NATS after the kiosk subscribes.
    shell.waitUntil(
        [&] {
            QQuickItem* start = shell.find(QStringLiteral("startOrderButton"));
            return start && start->isEnabled();
        },
        15000);

    journey.press(Qt::Key_Tab);  // the introduction
    if (voice->utterances == 0)
        return fail("Tab on the welcome page did not turn the guidance on");
    if (!journey.choose(QStringLiteral("startOrderButton"))
        || !shell.waitForPage(QStringLiteral("productListScreen")))
        return fail("the menu did not open");
    if (!shell.waitUntil([&] { return shell.find(QStringLiteral("productGrid")) != nullptr; }, 15000))
        return fail("the menu has no grid");
    if (!journey.choose(QStringLiteral("productCard_")) || !shell.waitForPage(QStringLiteral("productDetailScreen")))
        return fail("no product opened");
    if (!journey.choose(QStringLiteral("increaseQuantityButton")) || !journey.choose(QStringLiteral("addToCartButton")))
        return fail("the product did not go into the cart");
    if (!shell.waitForPage(QStringLiteral("productListScreen")) || !journey.choose(QStringLiteral("cartFab"))
        || !shell.waitForPage(QStringLiteral("cartScreen")))
        return fail("the cart did not open");
    if (!journey.choose(QStringLiteral("checkoutButton")) || !shell.waitForPage(QStringLiteral("paymentScreen")))
        return fail("the payment page did not open");
    if (!journey.choose(QStringLiteral("paymentMethod_credit_card")))
        return fail("no credit card payment");
    // The status messages as they change, then the approval with the order number, said in full.
    const int beforeApproval = voice->utterances;
    const qint64 recordedBefore = journey.recorded();
    if (!shell.waitForItem(QStringLiteral("finishOrderButton"), 30000))
        return fail("the payment was not approved");
    journey.listen(beforeApproval, recordedBefore, 5000);
    std::printf("[%6.1f s] journey done: %d utterances\n", double(sinceStart.elapsed()) / 1000, voice->utterances);
    return 0;
}
