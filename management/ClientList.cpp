/*
 * Fills a grid with the numbered clients and answers the chosen number through DialogText2. The
 * constructor loads the grid at once; validating or cancelling then sets DialogText2 before
 * calling Answered(), so the answer is in place when that call runs.
 */
#include "management/ClientList.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Strings.h"

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

} // namespace

ClientList::ClientList(db::Database& gestion, QWidget* parent)
    : RegisterPicker(QStringLiteral("ClientList"), T("Liste des clients"), parent) {
    LoadClients(gestion);
}

void ClientList::LoadClients(db::Database& gestion) {
    std::vector<ui::DataGridColumn> columns = {{L("CLI-Number"), T("N° de client"), 1200},
                                               {L("CLI-Company"), T("Entreprise"), 2000},
                                               {L("CLI-Address"), T("Adresse"), 3000},
                                               {L("CLI-ContactName"), {}, 2000},
                                               {L("CLI-Telephone"), {}, 1300},
                                               {L("CLI-TeleFax"), {}, 1300},
                                               {L("CLI-Email"), {}, 2000}};
    // Clients without a number are left out.
    Bind(gestion, L("SELECT * FROM \"Client\" WHERE \"CLI-Number\" <> '' ORDER BY \"CLI-Number\""),
         std::move(columns));
    // Clears the answer of an earlier choice, so none is mistaken for this one's.
    DialogText2.clear();
}

void ClientList::ValidateChoice() {
    const int row = CurrentRow();
    // Column 0 is the number because CLI-Number comes first in LoadClients; a row below 0 gives
    // the empty text.
    DialogText2 = row < 0 ? QString() : basic::Trim(TDBGrid1->Text(row, 0));
    Answered();
}

void ClientList::CancelChoice() {
    DialogText2.clear();
    Answered();
}
