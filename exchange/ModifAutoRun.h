#pragma once
// The run state of the automatic-modification window: held by the window for its lifetime, read
// by its two source files.
#include "exchange/ModifAuto.h"
#include "platform/db/DBEngine.h"

#include <QString>

struct ModifAuto::Run {
    bool running = false;
    bool stop = false;
    bool interrupted = false;
    bool stopBetweenBases = false;
    // The base being run (base modes): its handle in a workspace of the run's own, so that its
    // transaction is not the quotation's.
    db::WorkspacePtr workspace;
    db::DatabasePtr base;
    QString basePathUpper;
    QString rights;
    bool priceLock = false;
    bool hasForcedPrice = true;
    bool lastBase = true;
    int32_t total = 0;
    // The name of the request file shown, and the scope definition read from a file in a base
    // mode.
    QString fileName = QStringLiteral("Sans_Nom.REQ");
    QString loadedDefinition;
    // The last validation refused the list, with this message.
    bool refused = false;
    QString faultId;
};

namespace ModifAutoState {
// What survives from one opening of the window to the next while the program runs.
inline QString ScopeDefinition;
inline bool TextCurrencies = true;
} // namespace ModifAutoState
