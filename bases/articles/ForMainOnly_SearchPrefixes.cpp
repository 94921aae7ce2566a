#include "bases/articles/ForMainOnly_SearchPrefixes.h"

#include "bases/Log.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/MsgBox.h"

#include <algorithm>

namespace ForMainOnly {

namespace {

constexpr int MaxPrefixLines = 1001;

bool DefinesAPrefix(const QString& line) {
    const QString prefix = line.left(3);
    return prefix.size() == 3 && !prefix.contains(QLatin1Char(' '));
}

} // namespace

void LoadSearchPrefixes() {
    ReferencePrefixes.assign(1, ReferencePrefix{});
    const QString path = ProgramFolder + Localize::KeepLiteral(QStringLiteral("DatePrefix.ini"));
    if (!fs::FileExists(path))
        return;
    try {
        const QStringList lines = fs::ReadTextLines(path).mid(0, MaxPrefixLines);
        std::vector<ReferencePrefix> prefixes;
        for (const QString& line : lines) {
            if (!DefinesAPrefix(line))
                continue;
            const QString kind = line.mid(4, 1);
            const QString designation = basic::Trim(line.mid(5));
            ReferencePrefix entry{basic::Trim(line.left(3)), designation};
            if (kind == QLatin1String("2") || kind == QLatin1String("3"))
                entry.base = designation.left(std::max<qsizetype>(0, designation.size() - 4)) +
                             Localize::KeepLiteral(QStringLiteral(" [0101].ZXB"));
            prefixes.push_back(entry);
        }
        prefixes.emplace_back();
        ReferencePrefixes = std::move(prefixes);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "search prefixes:" << path << e.what();
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Erreur en lecture du fichier ")) + path,
                   ui::vbCritical, Localize::TranslateText(QStringLiteral("Erreur")));
    }
}

} // namespace ForMainOnly
