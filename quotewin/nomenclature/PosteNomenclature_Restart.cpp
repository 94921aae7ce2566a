// The restart of a nomenclature build after a change of the view's options: the change asks the
// running build to stop and starts Timer11; 250 ms later, once the running build has returned,
// the timer builds afresh, so that several changes in a row give one build.
#include "quotewin/nomenclature/PosteNomenclature.h"

#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "quotewin/shell/Poste.h"

#include <QPointer>

void PosteNomenclature::Timer11_Timer() {
    QPointer<Poste> alive(&window_);
    if (window_.Timer11)
        window_.Timer11->SetEnabled(false);
    GroupTheRowsInNom();
    if (alive)
        window_.GiveFocusTOActiveControl();
}

void PosteNomenclature::GroupTheRowsInNom() {
    state_.NeedANomRefresh = true;
    // Outside N the next entry builds it: NeedANomRefresh asks for that already.
    if (window_.TheWhereAmIStringValue != QLatin1String("N"))
        return;
    BuildNomenclatureSheet(false, false);
    ui::DoEvents();
}

void PosteNomenclature::RefreshTheNoms() {
    state_.Journal(QStringLiteral("RefreshTheNoms()"));
    state_.NeedANomRefresh = true;
    QPointer<Poste> alive(&window_);
    BuildNomenclatureSheet(false, false);
    ui::DoEvents();
    if (alive)
        window_.GiveFocusTOActiveControl();
}
