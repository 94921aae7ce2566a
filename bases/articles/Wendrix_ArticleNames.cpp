/*
 * Gives a workbook the defined names that an article's formulas read. DefineArticleNames first
 * clears the old ENV_ and ART_ names, then defines the quotation's file names and environment
 * values as the options ask, and last the article's own fields. Most definitions go through Try,
 * so one failing name is logged and the next still gets its turn. Recalculation is deferred for
 * the whole run, so formulas never see a half-named book. EnvironmentValues reads the current
 * quotation's slot and can serve callers that need the pairs without a workbook.
 */
#include "bases/articles/Wendrix_ArticleNames.h"

#include "bases/Log.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/sheet/Workbook.h"

#include <QLocale>

namespace Wendrix {

namespace {

// Each step on its own: a name that cannot be defined stays undefined and the others go on.
template <class Step> void Try(const QString& name, Step step) {
    try {
        step();
    } catch (const basic::Error& e) {
        qCDebug(lcBases) << "name" << name << "left undefined:" << e.Description();
    }
}

// A number of the article rounded as the pattern shows it ("0.0000" keeps four decimals).
double Rounded(double value, const QString& pattern) {
    // Rounds by formatting and parsing back: 12.34567 under "0.0000" becomes the text 12.3457,
    // then that number. A text that cannot be parsed gives back the unrounded value.
    double shown = value;
    if (!basic::TryParseNumber(basic::Format(value, pattern), shown))
        return value;
    return shown;
}

void DefineEnvironment(sheet::Workbook& book) {
    for (const auto& [name, value] : EnvironmentValues()) {
        bool number = false;
        // The C locale matches the "." that EnvironmentValues puts in, so "2.5" becomes a number
        // whatever the user's settings. An empty or mixed text fails the parse and goes to
        // SetDefinedName as it stands.
        const double v = QLocale::c().toDouble(value.trimmed(), &number);
        // The two structured bindings are named again in the capture list because C++17 lambdas
        // cannot capture them directly.
        Try(name, [&, &name = name, &value = value] {
            if (number)
                book.DefinedNames().DefineNumber(name, v);
            else
                book.DefinedNames().SetDefinedName(name, value);
        });
    }
}

} // namespace

std::vector<std::pair<QString, QString>> EnvironmentValues() {
    std::vector<std::pair<QString, QString>> values;
    try {
        const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        // Names and values are parallel lists: index i must mean the same variable in both.
        for (size_t i = 0; i < slot.EnvironmentVariableNames.size(); ++i) {
            const QString name = slot.EnvironmentVariableNames[i].trimmed();
            if (name.isEmpty())
                continue;
            QString value = slot.EnvironmentVariableValues[i];
            if (DecimalSeparator != QLatin1String("."))
                value.replace(DecimalSeparator, QStringLiteral("."));
            values.emplace_back(name, value);
        }
    } catch (const basic::Error& e) {
        // An error ends the reading, but the pairs gathered before it are still returned.
        qCDebug(lcBases) << "no environment for the article's names:" << e.Description();
    }
    return values;
}

void DefineArticleNames(sheet::Workbook& book, db::Recordset& article, const ArticleNameOptions& options) {
    // The formulas reading the names are recalculated once, when all are defined.
    const auto hold = book.Calc().DeferRecalc();

    // Clearing: a name that a formula still uses cannot be deleted; it keeps the text that says so.
    QStringList stale;
    // The names are gathered before any is deleted, since a deletion inside this loop would shift
    // the 1-based positions still to be read.
    try {
        for (int i = 1; i <= book.DefinedNames().NameCount(); ++i) {
            const QString name = book.DefinedNames().NameAt(i);
            const QString head = name.left(4).toUpper();
            if (head == QLatin1String("ENV_") || head == QLatin1String("ART_"))
                stale << name;
        }
    } catch (const basic::Error&) {
    }
    for (const QString& name : stale) {
        Try(name, [&] { book.DefinedNames().DefineText(name, QStringLiteral("#NOM non défini#")); });
        try {
            book.DefinedNames().DeleteDefinedName(name);
        } catch (const basic::Error&) {
        }
    }

    if (options.fileNames) {
        const QString path = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
        Try(QStringLiteral("ENV_NomDeFichier"), [&] {
            book.DefinedNames().DefineText(QStringLiteral("ENV_NomDeFichier"), GetFileNameOfPath(path));
        });
        Try(QStringLiteral("ENV_CheminDeFichier"), [&] {
            book.DefinedNames().DefineText(QStringLiteral("ENV_CheminDeFichier"), GetDirectoryOfPath(path));
        });
    }
    if (options.environment)
        DefineEnvironment(book);

    struct ArticleName {
        const char* name;
        const char* field;
        const char* pattern; // nullptr: a text, trimmed
    };
    static const ArticleName names[] = {
        {"ART_Description", "Description", nullptr}, {"ART_Référence", "Reference", nullptr},
        {"ART_Famille", "Familly", nullptr},         {"ART_ChampUtil", "UserDefinedField", nullptr},
        {"ART_Fabricant", "Supplier", nullptr},      {"ART_Unité", "Unit", nullptr},
        {"ART_Monnaie", "Currencies", "0"},          {"ART_TypeFo", "SupplyKind", "0"},
        {"ART_TempsUnit", "WorkTime", "0.0000"},     {"ART_TypeMo", "KindOfWork", "0"},
        {"ART_PrixUnit", "HardPrice", "0.0000"},     {"ART_Remise", "PriceOff", "0.0000"},
    };
    for (const ArticleName& n : names) {
        const QString name = QString::fromUtf8(n.name);
        Try(name, [&] {
            const QString field = QString::fromLatin1(n.field);
            // This return leaves only the step: the name stays undefined, the callback below still
            // runs and the loop goes on.
            if (!article.HasField(field))
                return;
            const QVariant v = article.Fields(field).Value();
            if (v.isNull())
                return;
            // A numeric name whose field holds a text (a currency code) keeps that text.
            if (!n.pattern || v.typeId() == QMetaType::QString)
                book.DefinedNames().DefineText(name, n.pattern ? v.toString() : v.toString().trimmed());
            else
                book.DefinedNames().DefineNumber(name, Rounded(v.toDouble(), QString::fromLatin1(n.pattern)));
        });
        if (options.afterEachArticleName)
            options.afterEachArticleName();
    }
}

void DefineArticleNames(db::Recordset& article) {
    // Both an unset function and a null book end here without any effect; otherwise the default
    // options define all the groups of names.
    if (sheet::Workbook* book = FormulaBufferBook ? FormulaBufferBook() : nullptr)
        DefineArticleNames(*book, article);
}

} // namespace Wendrix
