/*
 * Loads the table of search prefixes from a text file into the global ReferencePrefixes, and
 * guards insertion by reference with a check that the file exists. LoadSearchPrefixes parses
 * through ReadPrefixFile and replaces the whole table; EditSearchPrefixes runs it again after the
 * dialog, so a change made there takes effect at once. InsertByReference leads to the same dialog
 * when the file is missing.
 */
#include "bases/articles/ForMainOnly_SearchPrefixes.h"

#include "bases/Log.h"
#include "bases/articles/Prefix.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "quotefile/QuotationFileWindow.h"

#include <QApplication>
#include <algorithm>

namespace ForMainOnly {

namespace {

constexpr int MaxPrefixLines = 1001;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

QString PrefixFilePath() {
    return ProgramFolder + Localize::KeepLiteral(QStringLiteral("DatePrefix.ini"));
}

std::vector<PrefixFileLine> ReadPrefixFile(const QString& path) {
    const QStringList lines = fs::ReadTextLines(path).mid(0, MaxPrefixLines);
    std::vector<PrefixFileLine> out;
    out.reserve(size_t(lines.size()));
    for (const QString& line : lines) {
        // The line "ABC 2Relais.ZXB" gives prefix ABC, kind 2 and designation Relais.ZXB. The
        // blank test uses the untrimmed columns, so "AB " is kept as a line but defines no prefix.
        const QString prefix = line.left(3);
        const QChar digit = line.size() > 4 ? line.at(4) : QChar();
        out.push_back({basic::Trim(prefix), prefix.size() == 3 && !prefix.contains(QLatin1Char(' ')),
                       digit.isDigit() ? digit.digitValue() : 0, basic::Trim(line.mid(5))});
    }
    return out;
}

bool IsValidPrefix(const QString& prefix) {
    return prefix.size() == 3 && std::all_of(prefix.cbegin(), prefix.cend(), [](QChar c) {
               return (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
           });
}

void LoadSearchPrefixes() {
    // The old prefixes go first: a missing or unreadable file then leaves just the empty closing
    // entry.
    ReferencePrefixes.assign(1, ReferencePrefix{});
    const QString path = PrefixFilePath();
    if (!fs::FileExists(path))
        return;
    try {
        // Filled apart and moved in at the end, so a read error midway leaves no partial table.
        std::vector<ReferencePrefix> prefixes;
        for (const PrefixFileLine& line : ReadPrefixFile(path)) {
            if (!line.definesPrefix)
                continue;
            ReferencePrefix entry{line.prefix, line.designation};
            // The last four characters, the extension, make way for the issue mark: Relais.ZXB
            // becomes Relais [0101].ZXB. A designation under four characters counts as an empty
            // name, where left() with a negative length would return it whole.
            if (line.kind == 2 || line.kind == 3)
                entry.base = line.designation.left(std::max<qsizetype>(0, line.designation.size() - 4)) +
                             Localize::KeepLiteral(QStringLiteral(" [0101].ZXB"));
            prefixes.push_back(entry);
        }
        prefixes.emplace_back();
        ReferencePrefixes = std::move(prefixes);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "search prefixes:" << path << e.what();
        ui::MsgBox(T("Erreur en lecture du fichier ") + path, ui::vbCritical, T("Erreur"));
    }
}

void EditSearchPrefixes() {
    {
        // The inner block destroys the dialog before the file is read again.
        Prefix dialog(QApplication::activeWindow());
        ui::ShowModal(dialog);
    }
    LoadSearchPrefixes();
    if (QuotationFileWindow* window = CurrentQuotationFileWindow())
        window->GiveFocusTOActiveControl();
}

void AskDefinePrefixes() {
    const QString crlf = QStringLiteral("\r\n");
    if (ui::MsgBox(T("Vous n'avez pas défini de préfixes de recherche. Ceci est nécessaire pour effectuer des "
                     "insertions d'articles à partir de leur référence.") +
                       crlf + crlf + T("Voulez vous définir des préfixes dès maintenant ?"),
                   ui::vbYesNoCancel | ui::vbQuestion, T("Aucun préfixe n'est défini")) == ui::vbYes)
        EditSearchPrefixes();
}

void InsertByReference(const std::function<void()>& replaceMyReference) {
    if (!fs::FileExists(PrefixFilePath())) {
        AskDefinePrefixes();
        return;
    }
    if (replaceMyReference)
        replaceMyReference();
}

} // namespace ForMainOnly
