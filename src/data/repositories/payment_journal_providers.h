#pragma once
// Container entry of the payment journal.

#include "core/provider_container.h"
#include "data/database/database_providers.h"
#include "data/repositories/payment_journal.h"

#include <QFileInfo>

#include <memory>

namespace zelbo {

// The journal beside the process's database file; nothing for a database without a file.
inline const Provider<std::shared_ptr<PaymentJournal>> paymentJournalProvider{
    "paymentJournalProvider", [](Ref& ref) {
        const auto database = ref.watch(appDatabaseProvider);
        if (!database || !database->path())
            return std::shared_ptr<PaymentJournal>();
        return std::make_shared<PaymentJournal>(QFileInfo(*database->path()).absolutePath());
    }};

}  // namespace zelbo
