/*
 * Helpers for files and short texts around the main window: deleting and copying files, shortening
 * and cleaning texts, reading hex pairs and preparing a file dialog. They keep no state of their
 * own, but a copy borrows the main window's status panel and timer through StatusPanelGuard, and
 * the dialog's start folder comes from the global folder settings.
 */
#include "core/ForMainOnly.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "core/Log.h"

namespace ForMainOnly {

namespace {

// Puts the main window's first status panel and its Timer1 back on every way out of a copy.
class StatusPanelGuard {
public:
    // A null link, when there is no main window, makes the guard do nothing. The old text must be
    // read before the notice replaces it.
    explicit StatusPanelGuard(core::MainWindowLink* link) : link_(link) {
        if (!link_)
            return;
        kept_ = link_->StatusText(1);
        link_->SetTimer1Enabled(false);
        link_->SetStatusText(1,
                             Localize::TranslateText(QStringLiteral("Duplication du fichier en cours...")));
    }
    ~StatusPanelGuard() {
        if (!link_)
            return;
        link_->SetStatusText(1, kept_);
        link_->SetTimer1Enabled(true);
    }
    // A copy of the guard would restore the panel and restart the timer a second time, possibly
    // too early.
    StatusPanelGuard(const StatusPanelGuard&) = delete;
    StatusPanelGuard& operator=(const StatusPanelGuard&) = delete;

private:
    core::MainWindowLink* link_;
    QString kept_;
};

// Counts 0 to 9 and capital A to F; any other character, small letters included, gives 0.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return 0;
}

} // namespace

QString ShortenText(const QString& text, int n) {
    if (n < 4)
        return QStringLiteral("?");
    // Three places go to the dots, so the end of a long text survives: with n = 10,
    // "quotation.dat" becomes "...ion.dat" before ProperCase.
    const int keep = n - 3;
    const QString shortened =
        basic::Len(text) > keep ? QStringLiteral("...") + basic::Right(text, keep) : text;
    return basic::ProperCase(shortened);
}

void DeleteFileIfExists(const QString& path) {
    if (Wendrix::SafeDir(path).isEmpty())
        return;
    try {
        fs::Kill(path);
    } catch (const std::exception& e) {
        qCWarning(lcCore) << "cannot delete" << path << ':' << e.what();
    }
}

// Unlike DeleteFileIfExists, this catches basic::Error alone; other exceptions reach the caller.
void KillQuietly(const QString& path) {
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
    } catch (const basic::Error& e) {
        qCWarning(lcCore) << "cannot delete" << path << e.what();
    }
}

void CopyFileWithStatus(const QString& source, const QString& target) {
    {
        const StatusPanelGuard status(core::MainWindow());
        // Lets the notice be painted before the copy blocks the thread. The inner block ends the
        // guard before the last DoEvents, so the restored text is painted too. A failed copy also
        // restores it and then reaches the caller.
        ui::DoEvents();
        fs::FileCopy(source, target);
        ui::DoEvents();
    }
    ui::DoEvents();
}

QString CleanTaskText(QString& text, int n) {
    if (text.isEmpty())
        return {};
    text = basic::Trim(text);
    QString work = text;
    // The added blank gives the final cut something to remove other than a word: "Pose mur" with n
    // = 20 stays whole, while "Pose murale" with n = 8 is read as "Pose mur" and ends as "Pose".
    if (basic::Len(work) < n)
        work += QLatin1Char(' ');
    QString result;
    for (int position = 1; position <= n && position <= basic::Len(work); ++position) {
        const char16_t c = work.at(position - 1).unicode();
        // Characters outside these ranges and the three breaks, such as the no-break space (160),
        // are dropped but still count towards n.
        if ((c >= 32 && c <= 126) || (c >= 161 && c <= 255)) {
            result += work.at(position - 1);
        } else if (c == 9 || c == 10 || c == 13) {
            // A line break ends the text once something was kept; leading breaks are skipped.
            if (basic::Len(result) >= 2) {
                result += QLatin1Char(' ');
                break;
            }
        }
    }
    // The last word may have been cut: the text ends before its last blank.
    for (int position = basic::Len(result); position >= 2; --position) {
        if (result.at(position - 1) == QLatin1Char(' ')) {
            result = basic::Left(result, position - 1);
            break;
        }
    }
    return result;
}

// A single digit is taken as the low one: "F" gives 15, "1A" gives 16 + 10 = 26, and an empty text
// 0. Characters after the second are ignored.
int32_t HexPairToNumber(const QString& text) {
    const QString pair = basic::Len(text) == 1 ? QStringLiteral("0") + text : basic::Left(text, 2);
    const int first = pair.size() > 0 ? HexDigit(pair.at(0)) : 0;
    const int second = pair.size() > 1 ? HexDigit(pair.at(1)) : 0;
    return 16 * first + second;
}

void StartInQuotationFolder(ui::CommonDialog& dialog, const QString& lastChosen, const QString& pattern,
                            bool offerLast) {
    // The pattern stays as the file name unless the last choice decides the folder and offerLast
    // is set; a filled QuotationFolder wins over both.
    dialog.FileName = pattern;
    if (!basic::Trim(QuotationFolder).isEmpty()) {
        dialog.InitDir = basic::Trim(QuotationFolder);
    } else if (!lastChosen.isEmpty()) {
        dialog.InitDir = Wendrix::GetDirectoryOfPath(lastChosen);
        if (offerLast)
            dialog.FileName = Wendrix::GetFileNameOfPath(lastChosen);
    } else {
        dialog.InitDir = LastQuotationFolder;
    }
}

} // namespace ForMainOnly
