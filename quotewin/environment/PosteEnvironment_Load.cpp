#include "quotewin/environment/PosteEnvironment.h"

#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <utility>
#include <vector>

namespace {

QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

// A rename is never asked of more prefixed names than this in one run.
constexpr int kMostRenames = 1000;

} // namespace

void PosteEnvironment::ShouldTranslateVariables() {
    sheet::Workbook& book = Book();
    const QString en = L(QStringLiteral("EN"));
    // The names of the costs by manufacturer, family and user field are prefixes; the two names of
    // the file are whole names.
    const std::vector<QString> prefixes = {L(QStringLiteral("PxNetFourn._")),
                                           L(QStringLiteral("PxNetFamille_")),
                                           L(QStringLiteral("PxNetUtilis._"))};
    const std::vector<QString> wholeNames = {L(QStringLiteral("ENV_NomDeFichier")),
                                             L(QStringLiteral("ENV_CheminDeFichier"))};
    // Names that no formula uses go first: they would only be renamed for nothing.
    std::vector<QString> names;
    for (const auto& [key, entry] : book.Names())
        names.push_back(entry.name);
    for (const QString& name : names) {
        try {
            book.DeleteDefinedName(name);
        } catch (const basic::Error&) {
            // Used by a formula: it stays and is looked at below.
        }
    }
    std::vector<std::pair<QString, QString>> renames;
    int prefixed = 0;
    for (const auto& [key, entry] : book.Names()) {
        const QString name = basic::Trim(entry.name);
        if (name.isEmpty())
            continue;
        bool whole = false;
        for (const QString& french : wholeNames) {
            const QString english = Localize::CvMultiLang(french, en);
            if (name.compare(english, Qt::CaseInsensitive) == 0 &&
                english.compare(french, Qt::CaseInsensitive)) {
                renames.emplace_back(entry.name, french);
                whole = true;
            }
        }
        if (whole || prefixed >= kMostRenames)
            continue;
        const auto renamed = [&]() -> QString {
            for (const QString& french : prefixes)
                for (const QString& form : {french, Localize::CvMultiLang(french, en)})
                    if (name.startsWith(form, Qt::CaseInsensitive))
                        return french + basic::Trim(name.mid(form.size()));
            return entry.name;
        }();
        if (renamed != entry.name) {
            renames.emplace_back(entry.name, renamed);
            ++prefixed;
        }
    }
    // A rename carries every formula that uses the name along; a French name that exists already
    // keeps its own definition.
    for (const auto& [from, to] : renames) {
        try {
            book.RenameDefinedName(from, to);
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "environment: name not translated:" << from << e.what();
        }
    }
    LoadENVVar();
}
