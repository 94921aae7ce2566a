// Workbooks written by programs of another language brought to this one's: the conditional
// formulas entered again through the formula engine, and the names of the environment that an
// English program gave (the costs per manufacturer, family and user field, the file's name and
// folder) renamed to their French form in the formulas of the two calculation sheets.
#include "quotewin/environment/PosteEnvironment.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/FunctionRepository.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <algorithm>
#include <utility>
#include <vector>

namespace {

QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

// A rename is never asked of more prefixed names than this in one run.
constexpr int kMostRenames = 1000;

// The rows in use, across every column: no cell holds anything right of the last column in use,
// and finding that column visits every row of a bill, which costs more than the replacement's
// own pass over the rows.
sheet::Range UsedArea(const sheet::Workbook& book, int s) {
    return sheet::Range{1, 1, std::max(1, book.LastUsedRow(s)), sheet::kMaxCols};
}

struct Rename {
    QString from;
    QString to;
    std::optional<QString> definition; // nothing for the file's names, defined from the path
};

} // namespace

void PosteEnvironment::SetSI(sheet::Workbook& book, int lastSheet) {
    const bool painting = book.RepaintOn();
    book.SetRepaint(false);
    auto back = qScopeGuard([&] { book.SetRepaint(painting); });
    const QString searched =
        sheet::formula::FunctionRepository::FrenchNames() ? QStringLiteral("SI(") : QStringLiteral("IF(");
    // The replacement names its sheet: the active one stays, and the views that follow it are
    // not told of sheets shown for no one.
    for (int s = 1; s <= std::min(lastSheet, book.NumSheets()); ++s)
        LogFailureOf("formula language: a sheet's formulas",
                     [&] { book.Ranges().ReplaceInRange(s, UsedArea(book, s), searched, searched); });
}

void PosteEnvironment::ShouldTranslateVariables() {
    sheet::Workbook& book = Book();
    const QString en = L(QStringLiteral("EN"));
    const std::vector<QString> prefixes = {L(QStringLiteral("PxNetFourn._")), L(QStringLiteral("PxNetFamille_")),
                                           L(QStringLiteral("PxNetUtilis._"))};
    const std::vector<QString> wholeNames = {L(QStringLiteral("ENV_NomDeFichier")),
                                             L(QStringLiteral("ENV_CheminDeFichier"))};
    const auto forms = [&](const QString& french) {
        return std::pair{french, Localize::CvMultiLang(french, en)};
    };
    const auto ofFamilies = [&](const QString& name) {
        for (const QString& french : prefixes) {
            const auto [fr, english] = forms(french);
            if (name.startsWith(fr, Qt::CaseInsensitive) || name.startsWith(english, Qt::CaseInsensitive))
                return true;
        }
        for (const QString& french : wholeNames) {
            const auto [fr, english] = forms(french);
            if (name.compare(fr, Qt::CaseInsensitive) == 0 || name.compare(english, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    // The names of the five families that no formula uses go first; the user's own names (print
    // areas, charts, constants) are none of this routine's business.
    std::vector<QString> names;
    for (const auto& [key, entry] : book.DefinedNames().Names())
        if (ofFamilies(basic::Trim(entry.name)))
            names.push_back(entry.name);
    // Those a formula uses stay and are looked at below.
    book.DefinedNames().DeleteUnusedNames(names);
    std::vector<Rename> renames;
    int prefixed = 0;
    for (const auto& [key, entry] : book.DefinedNames().Names()) {
        const QString name = basic::Trim(entry.name);
        if (name.isEmpty())
            continue;
        bool whole = false;
        for (const QString& french : wholeNames) {
            const auto [fr, english] = forms(french);
            if (name.compare(english, Qt::CaseInsensitive) == 0 || name.compare(fr, Qt::CaseInsensitive) == 0) {
                renames.push_back({entry.name, french, std::nullopt});
                whole = true;
            }
        }
        if (whole || prefixed >= kMostRenames)
            continue;
        for (const QString& french : prefixes) {
            const auto [fr, english] = forms(french);
            const QString* form = name.startsWith(fr, Qt::CaseInsensitive)        ? &fr
                                  : name.startsWith(english, Qt::CaseInsensitive) ? &english
                                                                                  : nullptr;
            if (!form)
                continue;
            renames.push_back({entry.name, french + basic::Trim(name.mid(form->size())),
                               book.DefinedNames().DefinedName(entry.name)});
            ++prefixed;
            break;
        }
    }
    const bool painting = book.RepaintOn();
    const int kept = book.Sheet();
    book.SetRepaint(false);
    const auto onSheet = [&](int s) {
        if (s > book.NumSheets() || renames.empty())
            return;
        LogFailureOf("environment names: the sheet", [&] { book.SetSheet(s); });
        for (const Rename& r : renames) {
            if (r.from == r.to)
                continue;
            if (r.definition)
                LogFailureOf("environment names: a new name",
                             [&] { book.DefinedNames().SetDefinedName(r.to, *r.definition); });
            LogFailureOf("environment names: the formulas",
                         [&] { book.Ranges().ReplaceInRange(s, UsedArea(book, s), r.from, r.to); });
        }
    };
    onSheet(1);
    onSheet(2);
    for (int pass = 0; pass < 2; ++pass)
        for (const Rename& r : renames) {
            if (r.from == r.to || !book.DefinedNames().HasName(r.from))
                continue;
            try {
                book.DefinedNames().DeleteDefinedName(r.from);
            } catch (const basic::Error& e) {
                // A formula of another sheet still uses it: the engine keeps it.
                qCDebug(lcQuotewin) << "environment names: kept" << r.from << e.what();
            }
        }
    LogFailureOf("environment names: the active sheet", [&] { book.SetSheet(kept); });
    book.SetRepaint(painting);
    LoadENVVar();
}
