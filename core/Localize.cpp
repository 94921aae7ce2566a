/*
 * Passes interface texts and technical literals through unchanged, and converts French keywords to
 * English through a hash table. The table joins the kind codes of SpecificColumnCodes with a fixed
 * word list and is built at the first English lookup. It also sets the shared database workspace,
 * which has to happen before TheWorkspace is used.
 */
#include "core/Localize.h"

#include "core/SpecificColumnCodes.h"
#include "platform/ui/MsgBox.h"

#include <QHash>

namespace Localize {

namespace {

// French keyword -> English keyword. The environment's kind codes are a family and a quantity
// joined by "-" or "+"; only these eleven pairs exist.
QHash<QString, QString> BuildEnglishTable() {
    QHash<QString, QString> table;
    for (const SpecificColumnCodes::Code& kind : SpecificColumnCodes::Table()) {
        // Each kind goes in twice, once per joiner, by overwriting the character at index 2. This
        // relies on the joiner being the third character of both the French and the English code.
        for (const QChar joiner : {QLatin1Char('-'), QLatin1Char('+')}) {
            QString french = QString::fromLatin1(kind.french);
            QString english = QString::fromLatin1(kind.english);
            french[2] = joiner;
            english[2] = joiner;
            table.insert(french, english);
        }
    }
    // A word that is the same in both languages, such as "Minute", still needs its row: without it
    // the lookup would fail and CvMultiLang would show its error message.
    const struct {
        const char16_t* french;
        const char16_t* english;
    } words[] = {
        {u"Heure", u"Hour"},
        {u"Minute", u"Minute"},
        {u"Seconde", u"Second"},
        {u"Mois", u"Month"},
        {u"Jour", u"Day"},
        {u"Semaine", u"Week"},
        {u"PxNetFourn._", u"CostManufa_"},
        {u"PxNetFamille_", u"CostFamily_"},
        {u"PxNetUtilis._", u"CostUserFld_"},
        {u"ENV_NomDeFichier", u"ENV_FileName"},
        {u"ENV_CheminDeFichier", u"ENV_FilePath"},
        {u"OPTIONS & VARIANTES", u"- OPTIONS -"},
        {u"Colonne", u"Column"},
        {u"Totaux OUI", u"Totals YES"},
        {u"Totaux NON", u"Totals NO"},
        {u"cf COL. H", u"as COL. H"},
        {u"Num_Client", u"Customer_Num"},
        {u"Num_Devis", u"Estimate_Num"},
        {u"Libelle_Devis", u"Estimate_Label"},
        {u"Societe_Client", u"Customer_Company"},
        {u"Nom_Contact", u"Contact_Name"},
        {u"Tel_Client", u"Tel_Customer"},
        {u"Fax_Client", u"Fax_Customer"},
        {u"Email_Client", u"Customer_email"},
        {u"Ville_Client", u"City_Customer"},
        {u"ZipCode_Client", u"ZipCode_Customer"},
        {u"Adresse_Client", u"Customer_Address"},
        {u"Revision_Devis", u"Revision_Estimate"},
    };
    for (const auto& word : words)
        table.insert(QString::fromUtf16(word.french), QString::fromUtf16(word.english));
    return table;
}

const QHash<QString, QString>& EnglishTable() {
    // Built once, on the first call; the reference handed out stays valid for later calls.
    static const QHash<QString, QString> table = BuildEnglishTable();
    return table;
}

} // namespace

QString TranslateText(const QString& text) {
    return text;
}

QString KeepLiteral(const QString& text) {
    return text;
}

QString CvMultiLang(const QString& keyword, const QString& code) {
    if (code == QLatin1String("FR"))
        return keyword;
    // The match is exact, case included. An "EN" keyword that the table lacks falls through to the
    // same message as an unknown language code, and comes back in French.
    if (code == QLatin1String("EN")) {
        const auto found = EnglishTable().constFind(keyword);
        if (found != EnglishTable().constEnd())
            return found.value();
    }
    ui::MsgBox(TranslateText(QStringLiteral("Bad parameter passed in CVMULTILANG !")) + QLatin1Char('\r') +
                   keyword + QStringLiteral(" - ") + code,
               ui::vbCritical, QString());
    return keyword;
}

void InitWorkspace() {
    TheWorkspace = db::DBEngine().DefaultWorkspace();
}

} // namespace Localize
