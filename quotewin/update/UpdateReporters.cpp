// The one table of problems of a line update, said in the report of a whole update or asked in
// the build-up sheet.
#include "quotewin/update/UpdateReporters.h"

#include "bases/articles/ShowRecord.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/File.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <utility>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

// Pads to at least four digits: 7 gives "0007", while 12345 keeps its five digits.
QString LineNumber(int line) {
    return QStringLiteral("%1").arg(line, 4, 10, QLatin1Char('0'));
}

} // namespace

QString ReportLines::ProblemText(const UpdateProblemInfo& p) {
    switch (p.kind) {
    case UpdateProblem::NoReference:
        return T(" : L'article n'a pas de référence alors qu'il provient d'une base Internet ou Intranet.");
    case UpdateProblem::MissingBase:
        return T(" : Le fichier ") + p.displayName + T(" n'existe pas dans le répertoire ") + p.folder +
               QLatin1Char('.');
    case UpdateProblem::BaseInUse:
        return T(" : La base d'articles ") + p.folder + p.name +
               T(" était employée par un autre utilisteur au moment de la mise à jour.");
    // The wording was composed when the web base was examined and travels in p.message; only the
    // space is added here.
    case UpdateProblem::WebBase:
        return QLatin1Char(' ') + p.message;
    case UpdateProblem::UnreadableBase:
        return T(" : Le format de la base d'articles ") + p.folder + p.name + T(" n'est pas reconnu.");
    case UpdateProblem::ArticleNotFound:
        return T(" : L'article ne peut être trouvé dans la base de données spécifiée.");
    }
    // Reached only by a kind without a case above; the report line then ends after its number.
    return {};
}

bool ReportLines::Write(int line, const QString& text) {
    try {
        // Printing the heading with the first line leaves a task without problems no heading at
        // all. The flag is set after Print returns, so a heading that failed is tried again with
        // the next line.
        if (!headingWritten_) {
            report_.Print(heading_);
            headingWritten_ = true;
        }
        report_.Print(T("Erreur en ligne ") + LineNumber(line) + text);
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "line update: the report was not written:" << e.what();
        // One box per object: later failures are only logged, and still return false.
        if (!failed_) {
            BeforeEvents();
            ui::MsgBox(T("Le rapport de la mise à jour n'a pas pu être écrit (disque plein ?) : la mise à jour "
                         "s'arrête, les lignes déjà mises à jour le restent."),
                       ui::vbCritical, QString());
        }
        failed_ = true;
        return false;
    }
}

// Returns false only when the report cannot be written; a problem that reached the file lets the
// update go on. errors_ follows a successful write, so it vouches for a line really present.
bool ReportLines::Problem(const UpdateProblemInfo& problem) {
    if (!Write(problem.line, ProblemText(problem)))
        return false;
    errors_ = true;
    return true;
}

// With no result to return, a failed write shows only through WriteFailed().
void ReportLines::CurrencyMissing(int line, const QString& code) {
    if (Write(line, T(" : La monnaie présente dans la base ") + code +
                        T(" n'existe pas dans la table de change du devis.")))
        errors_ = true;
}

bool ReportLines::ZeroDiscount(int line, const QString& reason) {
    // A notice: the line is written all the same, and the task counts as without errors.
    return Write(line, QLatin1Char(' ') + reason + QStringLiteral(".\n") +
                           T("L'article a tout de même été mis à jour, mais avec une remise de zéro"));
}

// Shows the line concerned first, then words the question by kind. The answer starts as Yes, so a
// branch with only an OK button, or with no box at all, goes on; only an explicit No returns
// false.
bool SheetQuestions::Problem(const UpdateProblemInfo& p) {
    BeforeQuestion();
    const QString goOn = CR + CR + T("Souhaitez vous continuer ?");
    const int question = ui::vbYesNo | ui::vbQuestion;
    int answer = ui::vbYes;
    switch (p.kind) {
    case UpdateProblem::NoReference:
        answer = ui::MsgBox(
            T("L'article courant n'a pas de référence alors qu'il provient d'une base Internet ou Intranet.") + CRLF +
                T("Ces bases ne reconnaissent leurs articles que par la référence !") + CRLF + CRLF +
                T("La ligne correpondante ne sera pas actualisée.") + goOn,
            question, QString());
        break;
    case UpdateProblem::MissingBase: {
        const QString text = T("Le fichier ") + p.displayName + T(" n'existe pas dans le répertoire ") + p.folder +
                             CR + T("La ligne correpondante ne sera pas actualisée.");
        // After the last line there is nothing left to continue with, so the user is informed
        // rather than asked.
        if (p.lastLine)
            ui::MsgBox(text, ui::vbOKOnly | ui::vbExclamation, T("Base introuvable"));
        else
            answer = ui::MsgBox(text + goOn, question, T("Base introuvable"));
        break;
    }
    case UpdateProblem::WebBase:
        answer = ui::MsgBox(p.message + goOn, question, QString());
        break;
    case UpdateProblem::BaseInUse:
    case UpdateProblem::UnreadableBase:
        answer = ui::MsgBox(T("Le format de la base d'articles :") + CR + p.folder + p.name + CR +
                                T("n'est pas reconnu. Assurez vous qu'il s'agit") + CR +
                                T("bien d'une base Zexora V3, 4, 5 ou 6 et tentez de la réparer à l'aide de Ms "
                                  "Access.") +
                                goOn,
                            question, QString());
        break;
    case UpdateProblem::ArticleNotFound: {
        const QString text =
            T("L'article affiché ne peut être trouvé dans la base de données : ") + p.folder + p.name + QLatin1Char('.');
        if (p.lastLine) {
            // The box is left out only when both flags are set; the caller can still learn of the
            // miss from ArticleFound(), which stays false until Found() is called.
            if (!(oneLine_ && quiet_))
                ui::MsgBox(text, ui::vbOKOnly | ui::vbExclamation, T("Article introuvable"));
        } else {
            answer = ui::MsgBox(text + CR + CR + T("Souhaitez vous continuer avec les lignes suivantes ?"), question,
                                T("Article introuvable"));
        }
        break;
    }
    }
    return answer != ui::vbNo;
}

void SheetQuestions::CurrencyMissing(int, const QString& code) {
    // Warns once per object, whatever the code: a second missing currency passes silently. The
    // line number is not used.
    if (currencyWarned_)
        return;
    currencyWarned_ = true;
    BeforeQuestion();
    ui::MsgBox(T("La monnaie spécifiée dans la base de données (") + code +
                   T(") n'existe pas dans la rubrique 'Taux de change'.") + CRLF + CRLF +
                   T("Ajoutez la et ré-importez les articles si besoin ! ") + CRLF +
                   T("La monnaie N°99 va être affectée aux articles en cause."),
               ui::vbCritical, T("ATTENTION"));
}

// Unlike the report's notice, this one can stop the update: No returns false.
bool SheetQuestions::ZeroDiscount(int, const QString& reason) {
    BeforeQuestion();
    return ui::MsgBox(reason + T("L'article va être mis à jour mais sa remise sera à zéro.") + CR + CR +
                          T("Souhaitez vous continuer ?"),
                      ui::vbYesNo, QString()) != ui::vbNo;
}

// Remembers the line and paints it only when due, since running events for each line would slow a
// long update. Without a window it does nothing.
void SheetQuestions::Showing(const std::array<QString, 5>& values, int line, const QString& name,
                             const QString& folder, int pathNumber, bool web) {
    if (!shown_)
        return;
    // Overwrites a line not yet painted, so only the latest one counts.
    pending_ = ShownLine{values, line, name, folder, pathNumber, web};
    // Pending messages run often enough for the window to follow, not once per line.
    constexpr qint64 EventsEveryMs = 20;
    // The timer is invalid until the first call, which therefore paints at once. With calls at 0,
    // 5, 12 and 21 ms, those at 0 and 21 are painted; the two between wait in pending_ and are
    // replaced.
    if (sinceEvents_.isValid() && sinceEvents_.elapsed() < EventsEveryMs)
        return;
    // Restarted before the events run, so a call arriving from within them finds the interval just
    // begun and returns early.
    sinceEvents_.start();
    Present();
    BeforeEvents();
    ui::DoEvents();
}

// Brings the labels up to the line being asked about, even if Showing had held it back; otherwise
// the question could appear beside an earlier line's values.
void SheetQuestions::BeforeQuestion() {
    Present();
    BeforeEvents();
}

void SheetQuestions::Present() {
    if (!shown_ || !pending_)
        return;
    // Taking the line out empties pending_, so a second call without a new Showing changes
    // nothing.
    const ShownLine s = *std::exchange(pending_, std::nullopt);
    shown_->Label13->setText(LineNumber(s.line));
    QLabel* const fields[5] = {shown_->Label7, shown_->Label8, shown_->Label9, shown_->Label10, shown_->Label11};
    for (size_t i = 0; i < 5; ++i)
        fields[i]->setText(s.values[i]);
    shown_->Label16->setText(s.name);
    shown_->Label17->setText(s.folder);
    // The path number matters only for a web base: 9 gives Internet, any other Intranet.
    shown_->Label18->setText(s.web ? (s.pathNumber == 9 ? T("Internet") : T("Intranet")) : T("Locale"));
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    // The palette is set only when the colour differs, which spares the label a needless update
    // per line yet follows a change of the application's highlight colour.
    if (shown_->Label18->palette().color(QPalette::WindowText) != highlight) {
        QPalette palette = shown_->Label18->palette();
        palette.setColor(QPalette::WindowText, highlight);
        shown_->Label18->setPalette(palette);
    }
}
