/*
 * Keeps the last four opened quotations in a profile file and shows them in the menu.
 * AddToRecentFiles reorders the stored entries but leaves the menu alone, so a refresh has to
 * follow. A refresh reads the entries, turns them into items and passes these to
 * SetRecentFileTool, doing nothing while that hook is unset.
 */
#include "quotefile/RecentFiles.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/winsys/Profile.h"
#include "quotefile/Log.h"

namespace ForMainOnly {

namespace {

QString Key(int number) {
    return Localize::KeepLiteral(QStringLiteral("RecentFile%1").arg(number));
}

// A failed write is only logged, and the caller carries on with the remaining entries.
void Write(int number, const QString& value) {
    if (!winsys::WritePrivateProfileString(RecentFilesSection, Key(number), value, RecentFilesProfile))
        qCWarning(lcQuotefile) << "recent files: entry" << number << "not written";
}

// A missing key gives an empty string. The value is cut at the first null character, which would
// otherwise stay inside the QString and spoil comparisons.
QString ValueIn(const winsys::ProfileReading& profile, const QString& key) {
    QString value = profile.String(RecentFilesSection, key, QString(), 256);
    const qsizetype nul = value.indexOf(QChar(u'\0'));
    if (nul >= 0)
        value.truncate(nul);
    return value;
}

} // namespace

QString RecentFileEntry(int number) {
    return RecentFileValue(Key(number));
}

QString RecentFileValue(const QString& key) {
    return ValueIn(winsys::ProfileReading(RecentFilesProfile), key);
}

void AddToRecentFiles() {
    const int16_t slot = CurrentQuotationSlot;
    if (slot < 0 || slot >= QuotationSlotCount())
        return;
    QString path = GetQuotationPath(slot);
    if (path.isEmpty())
        return;
    // Swaps the last four characters, a dot and three letters, for the compressed extension:
    // offer.mdb becomes offer.dvz.
    if (Slot(slot).QuotationIsCompressed)
        path = path.left(path.size() - 4) + Localize::KeepLiteral(QStringLiteral(".dvz"));
    // All three are read before the first write, as the shifts below need the old values.
    const QString first = RecentFileEntry(1);
    const QString second = RecentFileEntry(2);
    const QString third = RecentFileEntry(3);
    if (path == first)
        return;
    // From A, B, C, D, opening B gives B, A, C, D and opening C gives C, A, B, D.
    if (path == second) {
        Write(2, first);
    } else if (path == third) {
        Write(3, second);
        Write(2, first);
    } else {
        // Covers a new path and the old fourth alike, so the fourth is never read: opening D gives
        // D, A, B, C.
        Write(4, third);
        Write(3, second);
        Write(2, first);
    }
    Write(1, path);
}

void RefreshRecentFilesMenu() {
    if (!SetRecentFileTool)
        return;
    // The four entries from one state of the file.
    RefreshRecentFilesMenu(winsys::ProfileReading(RecentFilesProfile));
}

void RefreshRecentFilesMenu(const winsys::ProfileReading& profile) {
    if (!SetRecentFileTool)
        return;
    ShowRecentFileItems(RecentFileItemsOf(profile));
}

RecentFileItems RecentFileItemsOf(const winsys::ProfileReading& profile) {
    RecentFileItems items;
    for (int n = 1; n <= 4; ++n) {
        const QString value = ValueIn(profile, Key(n));
        // An empty entry leaves a gap, and later items keep their own numbers.
        if (value.isEmpty())
            continue;
        RecentFileItem& item = items[size_t(n - 1)];
        const QString shown = ShortenPathForMenu(value);
        item.visible = true;
        item.caption = QStringLiteral("&%1 ").arg(n) + shown;
        item.description = Localize::TranslateText(QStringLiteral("Ouvrir ")) + shown;
        item.category = Localize::KeepLiteral(QStringLiteral("Appel"));
    }
    return items;
}

void ShowRecentFileItems(const RecentFileItems& items) {
    if (!SetRecentFileTool)
        return;
    // Empty entries are sent as well, so that items shown earlier disappear.
    for (int n = 1; n <= 4; ++n) {
        const RecentFileItem& item = items[size_t(n - 1)];
        if (item.visible)
            SetRecentFileTool(n, true, item.caption, item.description, item.category);
        else
            SetRecentFileTool(n, false, QString(), QString(), QString());
    }
}

QString ShortenPathForMenu(const QString& path) {
    if (path.size() <= 50)
        return path;
    if (path.endsWith(QLatin1Char('\\')))
        return QString();
    const qsizetype slash = path.lastIndexOf(QLatin1Char('\\'));
    // Without any backslash the whole path counts as the file name: its last 50 characters stay.
    QString tail = slash >= 0 ? path.mid(slash) : path;
    if (tail.size() > 50)
        tail = tail.right(50);
    // The tail has at most 50 characters, so at least 3 remain for the start, enough for "C:\".
    // With a tail of 12 the start gets 41, and with the 4 of " ..." the result is 57 long.
    return path.left(53 - tail.size()) + QStringLiteral(" ...") + tail;
}

} // namespace ForMainOnly
