#pragma once
// What counts as someone at the kiosk: a touch, a mouse press or a key press anywhere in the
// application.

#include <QObject>

#include <functional>

class QEvent;

namespace zelbo {

// Installed on the application, sees every event before any window, dialog or control does, and
// calls `onActivity` for each press; the event itself goes on untouched. Lives on the event loop's
// thread; removes itself from the application when destroyed.
class ActivityFilter : public QObject {
public:
    explicit ActivityFilter(std::function<void()> onActivity, QObject* parent = nullptr);
    ~ActivityFilter() override;

    // A touch beginning, a mouse button press (a double click included) or a key press.
    static bool isActivity(const QEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> _onActivity;
};

}  // namespace zelbo
