// The run of the automatic-modification window: the validation of the whole list, the refresh of
// the quotation from the bases, the walk over the quotation's scope or over each base of the scope
// in turn with its counters and its stop button, each run held in one transaction.
#include "exchange/ModifAuto.h"

#include "bases/articles/ArticleSideWindow.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/WorkSheet.h"
#include "bases/files/CreateDataFile.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "exchange/ConditionsOnlyRuns.h"
#include "exchange/Log.h"
#include "exchange/ModifAutoRun.h"
#include "exchange/RequestInterpreter.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteMenus.h"

#include <QElapsedTimer>
#include <algorithm>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>

using RequestLanguage::Mode;

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The least time between two looks at the window's events during a run: the stop button and the
// labels answer at once, and a run of a million records does not spend its time repainting.
constexpr int kEventsEveryMs = 20;

// The workspace of the base runs: a base's transaction is not the quotation's.
db::WorkspacePtr BaseWorkspace() {
    // Created on the first call and kept by the static until the program ends, so resetting a
    // caller's pointer drops a reference and does not end the workspace. The base runs and the
    // specific base both get this same one.
    static db::WorkspacePtr workspace = db::DBEngine().CreateWorkspace(QStringLiteral("ModifAuto"));
    return workspace;
}

// Null when no quotation window is current or the current one is not a Poste, so each caller tests
// the result before using it.
Poste* CurrentPoste() {
    return dynamic_cast<Poste*>(ForMainOnly::CurrentQuotationWindow());
}

// The progress panel of the window as the interpreter sees it.
class PanelSink : public RequestInterpreter::RunSink {
public:
    // The window and the stop flag are held by reference and must outlive the sink, which lives
    // within one RunRequests call. The total is ready-made label text, "/250" for a base of 250
    // articles or empty over a quotation.
    PanelSink(ModifAuto& window, bool& stop, const QString& total) : w_(window), stop_(stop), total_(total) {
        clock_.start();
    }
    void TaskShown(const QString& path) override {
        w_.CommonTask->setText(path);
        // A change of task is shown at once, whatever the time since the last look at the events.
        Events(true);
    }
    void Counted(int request, int64_t count) override {
        // Requests are numbered from 1 while the labels are indexed from 0: request 3 writes
        // Label4[2]. The array has 21 labels, so the number must stay between 1 and 21. The new
        // text is painted at the next look at the events.
        w_.Label4[size_t(request - 1)]->setText(QString::number(count));
    }
    void Processed(int64_t count) override {
        // Kept on every call, even when the label is not rewritten, so that a later ShowCount has
        // the latest figure.
        last_ = count;
        if (clock_.elapsed() >= kEventsEveryMs) {
            // The label is written before the events are handled, so the repaint they bring
            // already carries the new count.
            ShowCount();
            Events(false);
        }
    }
    // The flag is raised by Command1_Click, which can run during a record walk because Events lets
    // the window handle its clicks. A stop therefore takes effect at the first question after such
    // a look.
    bool StopAsked() override { return stop_; }
    void ShowCount() { w_.Label5->setText(QString::number(last_) + total_); }
    // Writes the closing count without regard to the clock; otherwise the label could stay at a
    // figure up to 20 ms old when the walk ends.
    void Final(int64_t count) {
        last_ = count;
        ShowCount();
    }

private:
    void Events(bool always) {
        if (!always && clock_.elapsed() < kEventsEveryMs)
            return;
        ui::DoEvents();
        // Restarted after the events are handled, so the time they took is not counted in the next
        // interval.
        clock_.restart();
    }
    ModifAuto& w_;
    bool& stop_;
    QString total_;
    QElapsedTimer clock_;
    int64_t last_ = 0;
};

// Needs a result whose failureNumber is set, since it is dereferenced without a test. The number
// is padded with zeros to six digits: 3420 is shown as 003420.
QString RecordFailureText(const RequestInterpreter::RunResult& r) {
    return T("Le traitement s'est arrêté sur ") + r.failedRecord + T(" :") + QLatin1Char('\r') + T("Erreur N°: ") +
           QStringLiteral("%1").arg(*r.failureNumber, 6, 10, QLatin1Char('0')) + QLatin1Char('\r') +
           r.failureDescription + QLatin1Char('\r') + QLatin1Char('\r') +
           T("Aucune des modifications de ce traitement n'a été conservée.");
}

// The sheet of the calculation sheet window: its used rows and columns.
void SheetCounts(int& rows, int& cols) {
    // Both counts stay at zero when the calculation sheet window is not loaded.
    rows = cols = 0;
    if (auto* sheet = qobject_cast<WorkSheet*>(ArticleSideWindow::Loaded(ArticleSideWindow::Kind::Calc))) {
        rows = sheet->F1Book1->Book().MaxRow();
        cols = sheet->F1Book1->Book().MaxCol();
    }
}

} // namespace

// Swaps the two panels. Showing the progress panel also freezes the scope text and its button and
// zeroes the counters, so nothing from an earlier run is left; hiding it gives the controls back
// and puts the cursor in the requests.
void ModifAuto::ShowProgressPanel(bool shown) {
    if (shown) {
        SSFrame1->hide();
        SSFrame3->show();
        Text1->setEnabled(false);
        Button[0]->setEnabled(false);
        Command1->setText(T("&Stopper le traitement"));
        Label3->setText(T("En cours..."));
        // run_->base is open during a base run, giving for example "0/250"; over a quotation there
        // is no total and the label starts at "0".
        Label5->setText(QStringLiteral("0") + (run_->base ? QStringLiteral("/") + QString::number(run_->total)
                                                          : QString()));
        for (QLabel* counter : Label4)
            counter->setText(QStringLiteral("0"));
        return;
    }
    SSFrame3->hide();
    SSFrame1->show();
    Text1->setEnabled(true);
    EnableButtons();
    if (!quotationCatalogue_)
        Button[0]->setEnabled(true);
    Text2->setFocus();
}

// One button with two roles, told apart by run_->running: during a run it asks for a stop and
// leaves the panel up, afterwards it returns to the requests.
void ModifAuto::Command1_Click() {
    if (run_->running) {
        run_->stop = true;
        // A second flag is needed because RunRequests clears stop at the start of each run; this
        // one lasts across the bases and is cleared when RunOverBases starts.
        run_->stopBetweenBases = true;
        return;
    }
    ShowProgressPanel(false);
}

// Returns true when the caller must give up and false when there is an accepted list to run. A
// refusal may come with a beep alone, with a fault to show, or with neither.
bool ModifAuto::AnswerFault(const RequestLanguage::ValidationResult& result) {
    if (result.list)
        return false;
    if (result.beep) {
        ui::Beep();
        Text2->setFocus();
        return true;
    }
    if (!result.fault)
        return true; // a refresh question answered No
    const RequestLanguage::ValidationFault& f = *result.fault;
    // The message box comes before the focus is set, because a modal box takes the focus while it
    // is open.
    ui::MsgBox(f.text, f.icon, f.title);
    switch (f.focus) {
    case RequestLanguage::Focus::ScopeButton:
        Button[0]->setFocus();
        break;
    case RequestLanguage::Focus::EndOfText:
        Text2->moveCursor(QTextCursor::End);
        Text2->setFocus();
        break;
    case RequestLanguage::Focus::Request: {
        QTextCursor c = Text2->textCursor();
        // The first call places both anchor and cursor, the second moves the cursor alone, which
        // selects the faulty request. With a start of 40 and a length of 12, characters 40 to 51
        // are selected.
        c.setPosition(f.selectionStart);
        c.setPosition(f.selectionStart + f.selectionLength, QTextCursor::KeepAnchor);
        Text2->setTextCursor(c);
        Text2->setFocus();
        break;
    }
    case RequestLanguage::Focus::None:
        break;
    }
    return true;
}

void ModifAuto::RefreshAll() {
    Poste* poste = CurrentPoste();
    if (!poste)
        return;
    // The global text tells the menu action who is calling it; it is set just before the call and
    // cleared just after, so that a later use of the menu does not find it.
    DialogText4 = QStringLiteral("MODIFAUTO");
    poste->Menus().Data(1);
    DialogText4.clear();
}

// Goes through confirmation, validation, the refresh before, the preparation of the action, the
// walk in a transaction, then commit or rollback and the refresh after. The early returns before
// the panel is shown leave the request panel in place. For a base mode, RunOverBases must have
// opened run_->base and filled in its rights, lock and total first.
void ModifAuto::RunRequests() {
    ModifAutoApplied = true;
    if (mode_ == Mode::SheetCarryOver || mode_ == Mode::SheetRemoval) {
        // The second button is the default, so pressing Enter answers No and nothing is replaced.
        if (ui::MsgBox(T("ATTENTION : Les éventuels calculs étendus présents dans les articles ciblés par la requête "
                         "vont être remplacés.") +
                           QLatin1Char('\r') + QLatin1Char('\r') + T("Etes-vous sûr de vouloir continuer ?"),
                       ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2) != ui::vbYes)
            return;
    }
    Poste* poste = CurrentPoste();
    if (poste)
        poste->SetNeedToSave();

    RequestLanguage::ValidationInput input;
    input.mode = mode_;
    input.scopeText = Text1->toPlainText();
    input.requestText = Text2->toPlainText();
    input.priceLock = run_->priceLock;
    input.baseHasForcedPrice = run_->hasForcedPrice;
    input.textCurrencies = ModifAutoState::TextCurrencies;
    input.basePathUpper = run_->basePathUpper;
    // Validation may need an answer from the user; the question is passed in as a function so that
    // the language itself opens no window.
    input.confirmRefreshScope = [](const QString& text) {
        return ui::MsgBox(text, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QString()) == ui::vbYes;
    };
    const RequestLanguage::ValidationResult validated = RequestLanguage::Validate(input);
    // Recorded before AnswerFault so that RunOverBases can tell, after the return, whether to try
    // the next base. A beep or a question answered No gives no list and no fault: refused is then
    // true with an empty id.
    run_->faultId = validated.fault ? validated.fault->id : QString();
    run_->refused = !validated.list;
    if (AnswerFault(validated))
        return;
    const RequestLanguage::AcceptedList& list = *validated.list;
    if (list.refreshBefore) {
        RefreshAll();
        // A list made only of a refresh is finished here: no panel is shown and no transaction is
        // opened.
        if (list.OnlyRefresh())
            return;
    }

    // The specific base is asked for before any line is read.
    db::DatabasePtr specificBase;
    db::WorkspacePtr specificWorkspace;
    std::unique_ptr<RequestInterpreter::MatchAction> action;
    QString specificPath;
    if (mode_ == Mode::SpecificBase) {
        bool cancelled = true;
        QString fileName;
        int pathNumber = 0;
        ForMainOnly::AskNewDataFile(false, cancelled, fileName, pathNumber);
        if (cancelled || fileName.trimmed().isEmpty())
            return;
        // The clamp keeps the index within entries 0 to 10 of the paths: a number of 12 would read
        // entry 10.
        specificPath = DataPaths[size_t(std::clamp(pathNumber, 0, 10))] + fileName;
        try {
            specificWorkspace = BaseWorkspace();
            specificBase = specificWorkspace->OpenDatabase(specificPath);
            // The specific base has a transaction of its own beside that of the records walked;
            // both are ended after the walk, with the same outcome.
            specificWorkspace->BeginTrans();
            const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
            action = std::make_unique<ConditionsOnlyRuns::SpecificBase>(
                *specificBase, pathNumber, fileName,
                std::vector<QString>(slot.CurrencyCodes.begin(), slot.CurrencyCodes.end()));
        } catch (const basic::Error& e) {
            ui::MsgBox(ConditionsOnlyRuns::DiskFailureText(e.Number(), e.Description()), ui::vbCritical, QString());
            return;
        }
    } else if (mode_ == Mode::SheetCarryOver) {
        int rows = 0, cols = 0;
        SheetCounts(rows, cols);
        action = std::make_unique<ConditionsOnlyRuns::SheetCarryOver>(TempFolder + QStringLiteral("ArtSheet.TMP"),
                                                                       rows, cols);
    } else if (mode_ == Mode::SheetRemoval) {
        action = std::make_unique<ConditionsOnlyRuns::SheetRemoval>();
    }

    // The flags of the previous run are cleared before the panel comes up, so that a click made
    // from then on is not lost.
    run_->stop = false;
    run_->interrupted = false;
    ShowProgressPanel(true);
    // Set before the events are handled: a click on Command1 in that first look must count as a
    // stop, not as a return to the requests.
    run_->running = true;
    // The panel is shown, and the stop button heard, before the first record.
    ui::DoEvents();
    PanelSink sink(*this, run_->stop, run_->base ? QStringLiteral("/") + QString::number(run_->total) : QString());
    RequestInterpreter::RunResult result;
    db::WorkspacePtr workspace;
    // Tells the closing code whether BeginTrans succeeded; an error raised before it leaves no
    // transaction to commit or roll back.
    bool began = false;
    try {
        if (quotationCatalogue_) {
            // Raised inside the try, so the absence of a quotation is reported through the same
            // path as a failure during the walk.
            if (!poste)
                basic::Raise(3420, T("Aucun devis n'est ouvert."));
            workspace = poste->MyWorkspace();
            workspace->BeginTrans();
            began = true;
            RequestInterpreter::QuotationScope scope;
            scope.lines = poste->State().MinuteObjectDatabase.get();
            scope.tasks = poste->State().WPRObject.get();
            // The walk is limited by a prefix worked out from the scope definition, which is kept
            // in a program-wide variable rather than in the window.
            scope.prefix = RequestInterpreter::ScopePrefix(ModifAutoState::ScopeDefinition);
            scope.pathText = [](int16_t position) { return ForMainOnly::GetTaskPathText(position); };
            scope.markPricesWrong = [] { ForMainOnly::SetGlobalPVIsWrong(-1); };
            result = RequestInterpreter::RunOnQuotation(scope, list, sink, action.get());
        } else {
            workspace = run_->workspace;
            workspace->BeginTrans();
            began = true;
            RequestInterpreter::BaseScope scope;
            scope.base = run_->base.get();
            scope.rights = run_->rights;
            scope.textCurrencies = ModifAutoState::TextCurrencies;
            scope.hasForcedPrice = run_->hasForcedPrice;
            result = RequestInterpreter::RunOnBase(scope, list, sink, action.get());
        }
    } catch (const basic::Error& e) {
        // An error that escapes the interpreter is turned into an ordinary failed result, so the
        // code below has a single test to make. No record is known at this point, so the quotation
        // or the base is named instead.
        result.failureNumber = e.Number();
        result.failureDescription = e.Description();
        result.failedRecord = quotationCatalogue_ ? T("le devis") : run_->basePathUpper;
    }
    // From here Command1 means a return to the requests, even though the transaction is still to
    // be ended.
    run_->running = false;
    sink.Final(result.processed);

    // Only a failure number undoes the run. An interrupted run without one is committed, so the
    // records handled before the stop keep their changes.
    bool kept = !result.failureNumber;
    if (began) {
        try {
            if (kept)
                workspace->CommitTrans();
            else
                workspace->Rollback();
        } catch (const basic::Error& e) {
            qCWarning(lcExchange) << "automatic modifications: the run's transaction:" << e.what();
            // A commit that fails makes the whole run a failure: the result takes the error, a
            // rollback is tried, and the user gets the failure message instead of the end label.
            if (kept) {
                result.failureNumber = e.Number();
                result.failureDescription = e.Description();
                result.failedRecord = quotationCatalogue_ ? T("le devis") : run_->basePathUpper;
                kept = false;
                try {
                    workspace->Rollback();
                } catch (const basic::Error&) {
                }
            }
        }
    }
    // Ended after the main transaction, so that a failed main commit also rolls back what was
    // written to the specific base.
    if (specificWorkspace) {
        try {
            if (kept)
                specificWorkspace->CommitTrans();
            else
                specificWorkspace->Rollback();
            // Closed before the failure branch below, which deletes the file.
            specificBase->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcExchange) << "automatic modifications: the specific base:" << e.what();
        }
    }
    // The cast gives null for another kind of action and for no action at all, so the error is
    // read only for a sheet carry-over.
    if (auto* carry = dynamic_cast<ConditionsOnlyRuns::SheetCarryOver*>(action.get()); carry && !carry->LoadError().isEmpty())
        ui::MsgBox(carry->LoadError(), ui::vbCritical, QString());

    if (!kept) {
        // Nothing of the run stays: the window goes back to the requests.
        const QString text = mode_ == Mode::SpecificBase
                                 ? ConditionsOnlyRuns::DiskFailureText(*result.failureNumber, result.failureDescription)
                                 : RecordFailureText(result);
        ui::MsgBox(text, ui::vbCritical, QString());
        if (mode_ == Mode::SpecificBase && specificBase) {
            try {
                // The file was requested for this run, so it is removed with the run's failure. If
                // the deletion fails, the file stays and the log says so.
                fs::Kill(specificPath);
            } catch (const basic::Error& e) {
                qCWarning(lcExchange) << "automatic modifications: the specific base stays:" << e.what();
            }
        }
        ShowProgressPanel(false);
        return;
    }
    // Done after the commit, so the refresh starts from changes already kept, and skipped
    // altogether when the run failed.
    if (list.refreshAfter)
        RefreshAll();
    run_->interrupted = result.interrupted;
    Label3->setText(result.interrupted ? T("Non terminé !!!") : T("Terminé"));
    // The panel stays up with its counters for the user to read; the button, now in its second
    // role, takes them back to the requests.
    Command1->setText(T("&Retour aux requètes"));
    Command1->setFocus();
    // Between two bases the run goes straight on.
    if (!quotationCatalogue_ && !run_->lastBase && !result.interrupted)
        ShowProgressPanel(false);
}

// Takes the bases one at a time off the front of the scope text and runs the whole request list on
// each. A base that cannot be opened or written is reported and passed over, and the next one is
// tried.
void ModifAuto::RunOverBases() {
    QString rest = Text1->toPlainText();
    run_->stopBetweenBases = false;
    // A name counts when it is followed by a space and a semicolon and that space stands at
    // position 2 or later. With "beton ; acier ;" the cut is at 5, the name becomes "Beton" and
    // the rest "acier ;"; the second turn leaves an empty rest and the loop ends.
    while (rest.indexOf(QStringLiteral(" ;")) >= 2) {
        // Cleared on each turn so that the lock of one base does not carry over to the next.
        run_->priceLock = false;
        if (run_->stopBetweenBases)
            break;
        const int cut = int(rest.indexOf(QStringLiteral(" ;")));
        const QString name = basic::ProperCase(rest.left(cut).trimmed());
        rest = rest.mid(cut + 2).trimmed();
        // Looks at what remains after the cut: "acier ;" still holds a semicolon, so this is not
        // the last base. RunRequests reads it to decide whether the progress panel stays up at the
        // end.
        run_->lastBase = !rest.contains(QLatin1Char(';'));
        const QString path = DataPaths[size_t(std::clamp<int>(CurrentPathNumber, 0, 10))] + name;
        CommonTask->setText(name);
        run_->basePathUpper = path.toUpper();
        const auto impossible = [&](const QString& why) {
            ui::MsgBox(T("Traitement du fichier : ") + run_->basePathUpper + T(" IMPOSSIBLE !") +
                           QStringLiteral("\r\n\r\n") + why,
                       ui::vbOKOnly, QString());
        };
        // Each base under its own rights: a base the user may only read is not run.
        run_->rights = ForMainOnly::GetDatabaseRights(Wendrix::GetDirectoryOfPath(path), QStringLiteral("ARTICLES"));
        if (run_->rights == QLatin1String("RO")) {
            impossible(T("Vous ne disposez pas des droits d'écriture sur cette base."));
            continue;
        }
        try {
            run_->workspace = BaseWorkspace();
            run_->base = run_->workspace->OpenDatabase(path);
            // Applied straight after opening, before the table is read or a request is run.
            ArticleWriteGate::Apply(*run_->base, run_->rights);
            const db::RecordsetPtr articles = run_->base->OpenRecordset(QStringLiteral("Articles"));
            articles->SetIndex(QStringLiteral("IndexOnDescription"));
            // The lock has two sources: the base is the one named in BaseToOpen while
            // DialogNumber1 is 22, compared without regard to case, or the user's right on it is
            // RWEP. It is then handed to the validation.
            run_->priceLock = (DialogNumber1 == 22 && path.compare(BaseToOpen, Qt::CaseInsensitive) == 0) ||
                              run_->rights == QLatin1String("RWEP");
            articles->MoveFirst();
            run_->total = articles->RecordCount();
            // Bases differ in their fields, so the presence of the forced price and the type of
            // the currencies are read from each one before its requests are validated.
            run_->hasForcedPrice = articles->HasField(QStringLiteral("SellingPriceForced"));
            ModifAutoState::TextCurrencies = articles->Fields(QStringLiteral("Currencies")).Type() == db::dbText;
            articles->Close();
        } catch (const basic::Error& e) {
            impossible(e.Description());
            if (run_->base) {
                try {
                    run_->base->Close();
                } catch (const basic::Error&) {
                }
            }
            // The handles are dropped so that the next turn does not mistake this base for an open
            // one.
            run_->base.reset();
            run_->workspace.reset();
            continue;
        }
        Label6->hide();
        RunRequests();
        if (ForMainOnly::GetWhereAmI() == QLatin1String("M"))
            if (Poste* poste = CurrentPoste())
                poste->MinuteRecalcTask();
        try {
            // RunRequests has ended its transaction by now, whatever the outcome. A failure to
            // close is logged and does not stop the remaining bases.
            run_->base->Close();
        } catch (const basic::Error& e) {
            qCInfo(lcExchange) << "automatic modifications: closing" << path << e.what();
        }
        run_->base.reset();
        run_->workspace.reset();
        if (run_->stop)
            break;
        // A fault of the request text is the same on every base; the rights and the fields of a
        // base refuse on that base only.
        static const QStringList perBase = {QStringLiteral("M7"), QStringLiteral("M8"), QStringLiteral("M9"),
                                            QStringLiteral("M10"), QStringLiteral("M38")};
        // The listed ids let the loop go on to the next base. Any other refusal ends it, including
        // one with an empty id, so the user does not get the same message once per base.
        if (run_->refused && !perBase.contains(run_->faultId))
            break;
    }
    run_->priceLock = false;
}
