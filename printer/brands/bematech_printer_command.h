#pragma once
// The command set of Bematech thermal receipt printers.

#include "printer/printer_command_base.h"

#include <chrono>
#include <functional>

namespace zelbo {

// Alignment, bold, line feed and the paper cut in Bematech's byte commands.
class BematechPrinterCommand : public PrinterCommandBase {
public:
    // Blocks the calling thread for the given time; replaced in tests to keep them fast.
    using Pause = std::function<void(std::chrono::milliseconds)>;

    // How long the paper is left to settle before the cut.
    static constexpr std::chrono::milliseconds cutPause{1000};

    // An empty pause means the real one (the calling thread sleeps).
    explicit BematechPrinterCommand(Pause pause = {});

    void center() override;
    void cancelCenter() override;
    void enableBold() override;
    void disableBold() override;
    void lineFeed() override;
    void cutPaper() override;

private:
    Pause _pause;
};

}  // namespace zelbo
