// The bookmarks of the build-up lines: up to 25 per quotation, each a slot "mark|label" of the
// window tied to the same mark written into the line, so that the jump finds the line again
// wherever it has moved. The slots are saved with the quotation's options; the main window's list
// shows the labels of the current quotation window.
#include "quotewin/tree/PosteTree.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteState.h"
#include "quotewin/tree/RemoveBookmark.h"

#include <QPointer>
#include <cmath>

namespace {

constexpr int16_t kMarkField = 95; // FreeUSERNumField60
constexpr qsizetype kLabelLength = 40;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The mark before the "|" of a slot, read with either separator; 0 when it is none.
double MarkOf(const QString& slot) {
    const qsizetype bar = slot.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return 0;
    QString number = basic::Trim(slot.left(bar));
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double mark = number.toDouble(&ok);
    return ok && std::isfinite(mark) ? mark : 0;
}

} // namespace

void PosteTree::WriteSignetsDeCetteForme(int16_t index, const QString& text) {
    if (index >= 0 && size_t(index) < SignetsDeCetteForme.size())
        SignetsDeCetteForme[size_t(index)] = text;
}

QString PosteTree::ReadSignetsDeCetteForme(int16_t index) const {
    if (index < 0 || size_t(index) >= SignetsDeCetteForme.size())
        return {};
    return SignetsDeCetteForme[size_t(index)];
}

void PosteTree::FillTheBookmarkBox() {
    // Gaps left by deleted bookmarks close up, keeping the order the user made them in.
    std::array<QString, 25> packed;
    size_t n = 0;
    for (const QString& text : SignetsDeCetteForme)
        if (!text.isEmpty())
            packed[n++] = text;
    SignetsDeCetteForme = packed;
    // The main window's list shows the labels, the text after the mark, in proper case; a slot
    // without mark (from a damaged file) shows its whole text.
    ui::ToolRegistry* tools = Poste::MainTools();
    if (ui::Tool* box = tools ? tools->Find(QStringLiteral("ID_Bookmark")) : nullptr) {
        box->Clear();
        for (size_t i = 0; i < n; ++i) {
            const QString& text = packed[i];
            const qsizetype bar = text.indexOf(QLatin1Char('|'));
            box->AddItem(basic::ProperCase(basic::Trim((bar >= 0 ? text.mid(bar + 1) : text).left(255))));
        }
        if (n > 0)
            box->SetListIndex(0);
        box->SetEnabled(n > 0);
    }
    // An activation gives the focus itself; another window's focus would activate that window.
    if (!window_.Activating && CurrentQuotationSlot == window_.QuotationIDValue)
        window_.GiveFocusTOActiveControl();
}

void PosteTree::AddBookmark() {
    state_.Journal(QStringLiteral("AddBookmark()"));
    PosteBuildUp& buildUp = window_.BuildUp();
    if (buildUp.Cursor().OnLineZero())
        return;
    size_t slot = SignetsDeCetteForme.size();
    for (size_t i = 0; i < SignetsDeCetteForme.size() && slot == SignetsDeCetteForme.size(); ++i)
        if (SignetsDeCetteForme[i].isEmpty())
            slot = i;
    if (slot == SignetsDeCetteForme.size()) {
        ui::MsgBox(T("Vous avez déjà enregistré 25 signets pour ce devis. Supprimez en un SVP !"), ui::vbExclamation,
                   QString());
        return;
    }
    sheet::Workbook& book = buildUp.Book();
    const int row = book.Row();
    QString text;
    if (const int col = buildUp.GetTheColFromField(BuildUpFields::Description); col > 0)
        text = basic::Trim(book.TextSRC(1, row, col));
    if (text.size() > kLabelLength)
        text = text.left(37) + QStringLiteral("...");
    const QString task = basic::Trim(book.TextSRC(1, row, PosteBuildUp::TaskKeyColumn));
    const int32_t line = int32_t(book.TryNumberSRC(1, row, PosteBuildUp::LineColumn).value_or(0));

    QPointer<Poste> alive(&window_);
    buildUp.Cursor().OpenTaskOfCurrentLine();
    ui::DoEvents();
    if (!alive)
        return;
    QString taskLabel;
    LogFailureOf("bookmarks: the task's label", [&] {
        const db::RecordsetPtr r = state_.WPRObject->OpenRecordset(
            QStringLiteral("SELECT WPRLabel FROM WordProc WHERE WPRIndex = ?"), db::dbOpenSnapshot, {task});
        if (!r->EOF_())
            taskLabel = basic::Trim(r->Fields(0).Value().toString());
        r->Close();
    });
    const QString label = text + QStringLiteral(" [") + taskLabel + QLatin1Char(']');

    // The seconds since midnight, unless a mark of the quotation already reaches them (two
    // bookmarks within a tick, another day, midnight itself): then just above the largest one,
    // so that a mark is never 0 and never shared.
    double mark = std::round(basic::Timer() * 1e6) / 1e6;
    LogFailureOf("bookmarks: the largest mark", [&] {
        const db::RecordsetPtr r = state_.MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT MAX(FreeUSERNumField60) FROM Minute"), db::dbOpenSnapshot);
        const QVariant largest = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        if (!largest.isNull() && mark <= largest.toDouble())
            mark = std::round((largest.toDouble() + 0.000001) * 1e6) / 1e6;
    });

    PosteBuildUpLine& edited = buildUp.Line();
    edited.EditedTaskIndex = task;
    edited.EditedLineNumber = line;
    double former = 0;
    LogFailureOf("bookmarks: the line's former mark", [&] {
        buildUp.MRecordset->Seek(QStringLiteral("="), task, line);
        if (!buildUp.MRecordset->NoMatch())
            former = BuildUpFields::NumberOf(buildUp.MRecordset->Fields(kMarkField));
    });
    // A line bookmarked again keeps one bookmark: the former one's slot is freed for it.
    if (former > 0)
        for (QString& s : SignetsDeCetteForme)
            if (MarkOf(s) > 0 && MarkOf(s) == former)
                s.clear();
    for (size_t i = 0; i < SignetsDeCetteForme.size(); ++i)
        if (SignetsDeCetteForme[i].isEmpty()) {
            slot = i;
            break;
        }

    QString written = QString::number(mark, 'f', 6).replace(QLatin1Char('.'), DecimalSeparator);
    const QString markText = written;
    edited.WriteMinuteFieldValue(kMarkField, written);
    SignetsDeCetteForme[slot] = markText + QLatin1Char('|') + label;
    window_.SetNeedToSave();
    FillTheBookmarkBox();
    if (slot >= 1)
        if (ui::ToolRegistry* tools = Poste::MainTools())
            if (ui::Tool* box = tools->Find(QStringLiteral("ID_Bookmark")))
                LogFailureOf("bookmarks: the new entry selected", [&] { box->SetListIndex(int(slot)); });
}

void PosteTree::RemoveZeBookmark() {
    state_.Journal(QStringLiteral("RemoveZeBookmark()"));
    {
        RemoveBookmark dialog(&window_);
        ui::ShowModal(dialog, window_);
    }
    window_.GiveFocusTOActiveControl();
}
