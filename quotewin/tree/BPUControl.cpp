/*
 * Puts selling prices taken from a group base on the lines of a quotation's build-ups, as forced
 * prices, or sets those prices back to 0. The dialog takes the base and the coefficient, checks
 * them, opens an undo point and starts the walk. The walk goes through the tasks in screen order,
 * reads each one's lines and writes the changed prices inside one transaction. It reaches the user
 * only through the question and progress callbacks it is given, and its result says how it
 * stopped. The dialog then reports a failure and marks the quotation for recalculation.
 */
#include "quotewin/tree/BPUControl.h"

#include "bases/files/BaseFileNames.h"
#include "bases/files/GetDataF.h"
#include "core/ForMainOnly.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/windows/WindowKinds.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Save.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillModel.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <optional>
#include <vector>

namespace {

// For the texts the user reads. The literals hold accented French, hence the reading as UTF-8.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
// For SQL and the names of tables, fields and indexes, which must not go through the translation.
// The text is read as Latin-1, so it should stay plain ASCII.
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromLatin1(text));
}

const QString CR = QStringLiteral("\r");
const QString Continue = QStringLiteral("\r\r") + QStringLiteral("Souhaitez vous continuer ?");

// Line numbers from here on are not lines of a sheet.
constexpr int kLastLine = 9999;

// One build-up line as the walk reads it.
struct Line {
    // Expected to run 1, 2, 3 and so on without a gap within a task; the walk stops where it does
    // not.
    int number = 0;
    QString source;
    QString reference;
    QString freeField;
    double quantity = 0;
    // The field FreeDouble2; 0 means that no price is forced.
    double forced = 0;
};

// The third character of the flags: "F" on the header line of a group printed as one line, "G"
// on the lines of its content after it.
QChar GroupMark(const QString& freeField) {
    // A text shorter than three characters gives a null character, which equals neither mark.
    return freeField.size() >= 3 ? freeField.at(2) : QChar();
}

// Reads all the lines of a task into memory and closes the recordset before the walk updates the
// same table. The ascending order matters: the walk finds a gap by counting along with the line
// numbers. Null texts come back empty.
std::vector<Line> LinesOf(db::Database& minute, const QString& task) {
    const db::RecordsetPtr rs = minute.OpenRecordset(
        L("SELECT LineNumber, DatabaseSource, Reference, FreeField, Quantity, FreeDouble2 FROM Minute "
          "WHERE TaskIndex = ? AND LineNumber > 0 AND LineNumber <= ? ORDER BY LineNumber"),
        db::dbOpenSnapshot, {task, kLastLine});
    std::vector<Line> lines;
    const auto text = [&](int i) {
        const QVariant v = rs->Fields(i).Value();
        return db::IsNull(v) ? QString() : v.toString();
    };
    for (; !rs->EOF_(); rs->MoveNext())
        lines.push_back({rs->Fields(0).Value().toInt(), text(1), text(2), text(3), rs->Fields(4).Value().toDouble(),
                         rs->Fields(5).Value().toDouble()});
    rs->Close();
    return lines;
}

} // namespace

namespace BPUWalk {

// Folder 3 and the file Walls.mdb give "03 - Walls.mdb". BaseFile takes that layout apart again,
// so the two must change together.
QString BaseDisplayName(int16_t folder, const QString& fileName) {
    return QStringLiteral("%1 - ").arg(folder, 2, 10, QLatin1Char('0')) + fileName.trimmed();
}

// Reads the folder from the first two characters and the file name from what follows the dash: "03
// - Walls.mdb" gives Walls.mdb in DataPaths[3]. A text without a leading number reads as folder 0
// and is refused. An empty result means that the folder is unknown or has no path.
QString BaseFile(const QString& baseName) {
    const int folder = int(basic::Val(baseName.left(2)));
    if (folder < 1 || folder >= int(DataPaths.size()) || DataPaths[size_t(folder)].isEmpty())
        return QString();
    return ForMainOnly::PathInFolder(DataPaths[size_t(folder)], baseName.mid(4).trimmed());
}

// Only Assign uses the groups recordset, so the other two actions may pass null; for Assign it
// must already have its index on the group reference set, as OpenGroupBase leaves it. CountForced
// changes no price and opens no transaction, so it can run before the undo point. A missing task
// recordset or build-up database is raised to the caller, while errors met during the walk come
// back in the result.
Result WalkGroupBasePrices(Poste& window, const QString& baseName, db::Recordset* groups, double coefficient,
                           Action action, const Sink& sink) {
    Result result;
    PosteState& state = window.State();
    const db::RecordsetPtr& tasks = state.WPRCloneRecordset;
    if (!tasks || !state.MinuteObjectDatabase)
        basic::Raise(basic::err::ObjectNotSet);
    // The loop moves the cursor of a recordset held by the window's state, hence this guard, which
    // lives until the return.
    const BillModel::CursorBack back(tasks);
    // Both sides are trimmed and put in upper case before they are compared, so "03 - walls.mdb"
    // matches "03 - Walls.MDB ".
    const QString wanted = basic::Trim(baseName).toUpper();
    const bool writes = action != Action::CountForced;
    // The whole command or nothing of it, inside the undo point the command opened.
    std::optional<BillArithmetic::Transaction> transaction;
    if (writes)
        transaction.emplace(window.MyWorkspace());
    ui::TreeView& tree = *window.Tree().CatalogTree;
    db::Database& minute = *state.MinuteObjectDatabase;
    // Without a callback each question counts as answered yes, and the walk goes on.
    const auto ask = [&](const QString& question) { return !sink.ask || sink.ask(question); };
    const auto write = [&](const QString& task, int line, double value) {
        minute.Execute(L("UPDATE Minute SET FreeDouble2 = ? WHERE TaskIndex = ? AND LineNumber = ?"),
                       {value, task, line});
    };
    bool marked = false;
    // The number of the next line expected. It is declared outside the try so that the handler can
    // still report it.
    int reached = 0;
    try {
        tasks->SetIndex(L("ScreenIndex"));
        // BOF and EOF together mean an empty recordset, where there is no first record to move to.
        if (!tasks->BOF() || !tasks->EOF_())
            tasks->MoveFirst();
        // The breaks further down leave only the loop over the lines; the test of the stop reason
        // here is what ends the loop over the tasks.
        for (; !tasks->EOF_() && result.stop == Result::Stop::None; tasks->MoveNext()) {
            const QString task = tasks->Fields(L("WPRIndex")).Value().toString();
            // Ends the walk rather than skipping one record: whatever comes later in the screen
            // order is not visited.
            if (task.startsWith(QLatin1String("FF"), Qt::CaseInsensitive))
                break;
            const int position = tasks->Fields(L("WPRPosOnScreen")).Value().toInt();
            const QString key = PosteTree::NodeKey(position);
            // Only the tasks priced by their own sheet.
            if (!tree.Exists(key) || tree.Children(key) > 0)
                continue;
            QString path;
            try {
                // The path serves only the progress display and the questions, so a failure to
                // build it falls back on the text of the node and does not stop the walk.
                path = ForMainOnly::GetTaskPathText(int16_t(position));
            } catch (const basic::Error&) {
                path = tree.Text(key);
            }
            // Keeps the end of a long path, the part that tells tasks apart: 40 characters become
            // three dots and the last 27, 30 in all.
            if (sink.progress)
                sink.progress(path.size() > 30 ? QStringLiteral("...") + path.right(27) : path, result.count);
            ui::DoEvents();
            reached = 1;
            const std::vector<Line> lines = LinesOf(minute, task);
            // True while the lines read belong to a group of the wanted base that has been
            // handled. A header that is skipped leaves it false, so the content lines after it are
            // not touched either.
            bool inGroup = false;
            for (const Line& line : lines) {
                const int i = reached;
                // A line missing before the last one: the sheet's numbers are broken.
                if (line.number != i)
                    db::Raise(db::err::NoCurrentRecord);
                ++reached;
                const QChar mark = GroupMark(line.freeField);
                if (inGroup && mark == u'G') {
                    if (action == Action::CountForced) {
                        // Content lines count here as well as headers: a header forced at 120 with
                        // contents at -1, 0 and -1 adds 3. The two writing actions count headers
                        // only.
                        result.count += line.forced != 0;
                    } else {
                        // Assign puts -1 on a content line that has a quantity and leaves the
                        // others as they are. With quantity 2.5 and forced 0, -1 is written; with
                        // quantity 0 and forced 12, the 12 stays and nothing is written.
                        const double value = action == Action::Remove ? 0 : line.quantity != 0 ? -1 : line.forced;
                        if (value != line.forced)
                            try {
                                write(task, i, value);
                            } catch (const basic::Error& e) {
                                result.stop = Result::Stop::WriteError;
                                result.error = e;
                                break;
                            }
                    }
                    continue;
                }
                // The first line without the content mark closes the group, and is then looked at
                // as a possible header itself.
                inGroup = false;
                if (basic::Trim(line.source).toUpper() != wanted)
                    continue;
                if (action == Action::CountForced) {
                    result.count += line.forced != 0;
                    inGroup = true;
                    continue;
                }
                // Remove keeps this 0 and goes straight to the write. The checks on the reference,
                // the print grouping and the base concern Assign alone.
                double price = 0;
                if (action == Action::Assign) {
                    const QString reference = basic::Trim(line.reference);
                    const QString where = QString::number(i) + T(" du poste ") + path;
                    if (reference.isEmpty() &&
                        !ask(T("La référence du groupe n'a pas été spécifiée en ligne ") + where + Continue)) {
                        result.stop = Result::Stop::User;
                        break;
                    }
                    if (mark != u'F') {
                        if (!ask(T("La groupe situé en ligne ") + where +
                                 T(" n'a pas été groupé à l'impression. Il ne pourra être mis à jour. ") +
                                 Continue)) {
                            result.stop = Result::Stop::User;
                            break;
                        }
                        continue;
                    }
                    // Looks the reference up through the index chosen when the base was opened;
                    // without a current index there is nothing to seek on.
                    groups->Seek(QStringLiteral("="), reference);
                    if (groups->NoMatch()) {
                        if (!ask(T("La référence ") + reference +
                                 T(" n'a pu être trouvée dans la base. Cette référence est spécifiée en ligne ") +
                                 where + Continue)) {
                            result.stop = Result::Stop::User;
                            break;
                        }
                        continue;
                    }
                    // Rounded before the test for zero, so a price that vanishes in the rounding
                    // is treated as null too: 12.34 at 1.15 gives 14.19, but 0.05 at 0.05 gives
                    // 0.0025 and so 0.
                    price = Wendrix::RoundValue(
                        groups->Fields(L("GroupSellingPrice")).Value().toDouble() * coefficient, 2);
                    if (price == 0) {
                        if (!ask(T("Le prix de vente du groupe référencé ") + reference +
                                 T(" est nul. Cette référence est spécifiée en ligne ") + where + Continue)) {
                            result.stop = Result::Stop::User;
                            break;
                        }
                        continue;
                    }
                }
                if (price != line.forced) {
                    try {
                        write(task, i, price);
                    } catch (const basic::Error& e) {
                        result.stop = Result::Stop::WriteError;
                        result.error = e;
                        break;
                    }
                }
                // A header whose price was already right is counted too, although nothing was
                // written for it.
                ++result.count;
                // Done once a walk, at the first header handled, and not repeated for the
                // following ones.
                if (!marked) {
                    ForMainOnly::SetGlobalPVIsWrong(-1);
                    marked = true;
                }
                inGroup = true;
            }
        }
    } catch (const basic::Error& e) {
        // Catches the broken line numbers and the failures of reading; a failed price update is
        // caught where it happens and reported as a write error.
        qCWarning(lcQuotewin) << "group-base prices: the walk stopped at line" << reached << e.what();
        result.stop = Result::Stop::ReadError;
        result.line = reached;
        result.error = e;
    }
    // The count is otherwise reported only when a task begins, so this last call brings in the
    // groups of the final task.
    if (sink.progress)
        sink.progress(QString(), result.count);
    if (transaction) {
        // Only an error undoes the writes. When the user answers no to a question, the prices
        // assigned up to that line are committed.
        if (result.stop == Result::Stop::ReadError || result.stop == Result::Stop::WriteError) {
            transaction->Rollback();
        } else {
            try {
                transaction->Commit();
            } catch (const basic::Error& e) {
                // A commit that fails is reported like a failed update, since in both cases no
                // price has changed.
                result.stop = Result::Stop::WriteError;
                result.error = e;
                transaction->Rollback();
            }
        }
    }
    return result;
}

} // namespace BPUWalk

BPUControl::BPUControl(Poste& window, QWidget* parent) : QDialog(parent), window_(window) {
    setObjectName(QStringLiteral("BPUControl"));
    setWindowTitle(T("Contrôle des marchés au bordereau"));

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setFrameShape(QFrame::Panel);
    Label1->setFrameShadow(QFrame::Sunken);
    Command2 = new ui::CommandButton(T("&Modifier"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto* coefficientLabel = new QLabel(T("Coefficient à affecter aux prix de vente de la base"), this);
    Text2 = new ui::TextBox(this);
    Text2->setObjectName(QStringLiteral("Text2"));
    // Six characters are enough for the 0.0000 format that RunCommand puts back, such as 1.2500.
    Text2->SetMaxLength(6);
    const std::array<QString, 3> captions{T("&Affecter les prix de vente de la base aux ouvrages du devis"),
                                          T("&Supprimer les prix de vente forcés des ouvrages du devis"),
                                          T("&Annuler")};
    for (size_t i = 0; i < Command1.size(); ++i) {
        Command1[i] = new ui::CommandButton(captions[i], this);
        Command1[i]->setObjectName(QStringLiteral("Command1_%1").arg(i));
        // The index is captured by value because the handler runs long after the loop variable is
        // gone: 0 assigns, 1 removes, 2 closes the dialog.
        connect(Command1[i], &ui::CommandButton::Click, this, [this, i] { Command1_Click(int(i)); });
    }
    Command1[2]->SetCancel(true);

    SSFrame3 = new ui::Frame3D(QString(), this);
    SSFrame3->setObjectName(QStringLiteral("SSFrame3"));
    auto* progress = new QGridLayout(SSFrame3);
    Label3 = new QLabel(QStringLiteral("..."), SSFrame3);
    Label6 = new QLabel(QStringLiteral("00000"), SSFrame3);
    progress->addWidget(new QLabel(T("Poste en cours de traitement"), SSFrame3), 0, 0);
    progress->addWidget(Label3, 0, 1);
    progress->addWidget(new QLabel(T("Groupes d'articles affectés"), SSFrame3), 1, 0);
    progress->addWidget(Label6, 1, 1);

    auto* base = new QHBoxLayout;
    base->addWidget(Label1, 1);
    base->addWidget(Command2);
    auto* coefficient = new QHBoxLayout;
    coefficient->addWidget(coefficientLabel, 1);
    coefficient->addWidget(Text2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(base);
    layout->addLayout(coefficient);
    for (ui::CommandButton* b : Command1)
        layout->addWidget(b);
    layout->addWidget(SSFrame3);

    connect(Command2, &ui::CommandButton::Click, this, &BPUControl::Command2_Click);
    connect(Text2, &ui::TextBox::KeyPress, this, [this](int& keyAscii) { Text2_KeyPress(keyAscii); });
    connect(Text2, &ui::TextBox::LostFocus, this, &BPUControl::Text2_LostFocus);

    Label1->setText(BPUGroupBaseName);
    Text2->SetText(BPUCoefficient.trimmed());
    // Sized with the progress shown, which takes the place of the command buttons while it runs.
    adjustSize();
    // Fixed once its size is known: the border style keeps the size the dialog has.
    ui::ApplyBorderStyle(*this, ui::BorderStyle::FixedDialog, false, false);
    SSFrame3->setVisible(false);
    ui::CenterOnScreen(*this);
}

BPUControl::~BPUControl() {
    CloseGroupBase();
}

QString BPUControl::UndoLabel() {
    return T("Marchés au bordereau");
}

void BPUControl::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Command1[0]->setFocus();
}

// Lets through digits, backspace (8) and tab (9). A comma or a point becomes the program's decimal
// separator, once only: with a comma as separator, typing 1.2 gives 1,2. Other keys are set to 0,
// which drops them, with a beep. This filters single keys and not the number, so RunCommand still
// has to check the range.
void BPUControl::Text2_KeyPress(int& keyAscii) {
    if (keyAscii == 8 || keyAscii == 9 || (keyAscii >= '0' && keyAscii <= '9'))
        return;
    if ((keyAscii == ',' || keyAscii == '.') && !DecimalSeparator.isEmpty()) {
        if (!Text2->Text().contains(DecimalSeparator)) {
            keyAscii = DecimalSeparator.at(0).unicode();
            return;
        }
    }
    keyAscii = 0;
    ui::Beep();
}

void BPUControl::Text2_LostFocus() {
    // Stored as typed, without a check, and shown again when the dialog is next built.
    BPUCoefficient = Text2->Text().trimmed();
    Wendrix::SaveSettings();
}

void BPUControl::Command2_Click() {
    // The filter has to be set before the chooser opens, and the choice comes back in the
    // DialogText globals. If either of the first two is empty, the former base is kept.
    BaseKindFilter = L("ANY");
    GetDataF::Choose(this);
    if (DialogText1.isEmpty() || DialogText2.isEmpty())
        return;
    // Must have the layout BaseFile reads, a two-character folder number and then the dash, and
    // must match the source written on the build-up lines, or the walk finds no group.
    BPUGroupBaseName = DialogText3 + QStringLiteral(" - ") + DialogText1.trimmed();
    Label1->setText(BPUGroupBaseName);
    Wendrix::SaveSettings();
}

void BPUControl::Command1_Click(int index) {
    if (index == 2) {
        done(QDialog::Rejected);
        return;
    }
    RunCommand(index == 1);
}

void BPUControl::ShowRunning(bool running) {
    Command1[0]->setVisible(!running);
    Command1[1]->setVisible(!running);
    Command2->setEnabled(!running);
    Text2->setEnabled(!running);
    SSFrame3->setVisible(running);
    // The dialog stays open after a command, so the figures of the previous run are cleared before
    // the next one.
    if (running) {
        Label3->setText(QStringLiteral("..."));
        Label6->setText(QStringLiteral("00000"));
    }
}

bool BPUControl::OpenGroupBase(const QString& file) {
    // A first look at the base: a file that is no group base of ours is refused before any line
    // is touched.
    try {
        // The probe touches what the walk will need: the table, its index and the selling price
        // field. If one is missing the error comes here, and the user gets a single message.
        db::DatabasePtr probe = TheWorkspace->OpenDatabase(file, false, true);
        db::RecordsetPtr rs = probe->OpenRecordset(L("Groups"), db::dbOpenTable);
        rs->SetIndex(L("IndexOnGroupReference"));
        rs->MoveFirst();
        (void)rs->Fields(L("GroupSellingPrice")).Value();
        rs->Close();
        probe->Close();
        base_ = TheWorkspace->OpenDatabase(file, false, true);
        groups_ = base_->OpenRecordset(L("Groups"), db::dbOpenTable);
        groups_->SetIndex(L("IndexOnGroupReference"));
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "group-base prices: the base was not opened:" << file << e.what();
        // The failure may come after the database was opened but before its recordset was, so
        // whatever was opened is closed here.
        CloseGroupBase();
        ui::MsgBox(T("Le format de la base de groupes sélectionnée n'est pas reconnu. Assurez vous qu'il s'agit "
                     "bien d'une base Zexora V3, 4, 5 ou 6 et tentez de la réparer à l'aide de Ms Access."),
                   ui::vbCritical, QString());
        return false;
    }
}

void BPUControl::CloseGroupBase() {
    // The recordset goes before the database it was opened from.
    quotewin::CloseQuietly(groups_);
    quotewin::CloseQuietly(base_);
}

// The coefficient, the base name and, for a removal, the user's consent are settled first; a
// return among these steps leaves no undo point and no changed price.
void BPUControl::RunCommand(bool remove) {
    double coefficient = 1;
    if (!remove) {
        QString typed = Text2->Text().trimmed();
        if (!DecimalSeparator.isEmpty())
            typed.replace(DecimalSeparator, QStringLiteral("."));
        bool number = false;
        const double value = typed.toDouble(&number);
        // A typed 0 counts as coefficient 1. A text that is no number also gives 0, but the flag
        // tested next refuses it. The range includes both ends: 0.05 and 5 pass, 6 does not.
        coefficient = value == 0 ? 1 : value;
        if (!number || coefficient > 5 || coefficient < 0.05) {
            ui::MsgBox(T("Coefficient invalide !"), ui::vbCritical, QString());
            Text2->setFocus();
            return;
        }
        Text2->SetText(basic::Format(value, QStringLiteral("0.0000")));
    }
    const QString baseName = BPUGroupBaseName;
    if (basic::Trim(baseName).isEmpty()) {
        ui::MsgBox(T("La base de groupes à employer n'a pas été spécifiée."), ui::vbCritical, QString());
        Command2->setFocus();
        return;
    }
    if (remove) {
        // The forced prices the user typed would go with those of the base: the count is asked for
        // first.
        const BPUWalk::Result found =
            BPUWalk::WalkGroupBasePrices(window_, baseName, nullptr, 1, BPUWalk::Action::CountForced, {});
        if (ui::MsgBox(T("Le prix de vente forcé de ") + QString::number(found.count) +
                           T(" ligne(s) des minutes provenant de la base ") + basic::Trim(baseName) +
                           T(" va être supprimé.") + Continue,
                       ui::vbYesNo | ui::vbQuestion, QString()) != ui::vbYes)
            return;
    }
    // Must come before the walk, whose own transaction is opened inside this one. From here on the
    // command runs to its end, even when the base turns out to be unusable.
    window_.CommitAndBeginTrans(false, UndoLabel());

    ShowRunning(true);
    BPUWalk::Result result;
    {
        ui::BusyCursor hourglass;
        bool usable = true;
        // A removal needs no base file: the lines are matched by the base name they carry, so
        // prices can be taken off after the base itself is gone.
        if (!remove) {
            const QString file = BPUWalk::BaseFile(baseName);
            if (file.isEmpty() || !fs::FileExists(file)) {
                const int folder = int(basic::Val(baseName.left(2)));
                // Shows the full path when the folder number is within range, otherwise the name
                // as it was stored.
                const QString shown = folder >= 1 && folder < int(DataPaths.size())
                                          ? DataPaths[size_t(folder)] + baseName.mid(4).trimmed()
                                          : basic::Trim(baseName);
                ui::MsgBox(T("La base de groupes ") + shown + T("est introuvable."), ui::vbCritical, QString());
                usable = false;
            } else {
                usable = OpenGroupBase(file);
            }
        }
        if (usable) {
            BPUWalk::Sink sink;
            sink.ask = [](const QString& question) {
                return ui::MsgBox(question, ui::vbYesNo | ui::vbQuestion, QString()) == ui::vbYes;
            };
            sink.progress = [this](const QString& task, int count) {
                // The walk's closing call has an empty task: the last path stays on display and
                // only the count changes, 7 being shown as 00007.
                if (!task.isEmpty())
                    Label3->setText(task);
                Label6->setText(QStringLiteral("%1").arg(count, 5, 10, QLatin1Char('0')));
            };
            try {
                result = BPUWalk::WalkGroupBasePrices(window_, baseName, groups_.get(), coefficient,
                                                      remove ? BPUWalk::Action::Remove : BPUWalk::Action::Assign,
                                                      sink);
            } catch (const basic::Error& e) {
                // Reached for what the walk raises outside its own handler, such as a missing task
                // recordset.
                result.stop = BPUWalk::Result::Stop::ReadError;
                result.error = e;
            }
        }
        if (result.stop == BPUWalk::Result::Stop::ReadError) {
            ui::MsgBox(T("Une suite incorrecte de numéros de lignes ont été trouvés lors de l'arrivée à la ligne ") +
                           QStringLiteral("%1").arg(result.line, 4, 10, QLatin1Char('0')) + QStringLiteral(".") + CR +
                           T("Détruisez toutes les lignes qui suivent la ligne en erreur en les copiant "
                             "auparavant.") +
                           QStringLiteral("\r\r") + T("Erreur N° : ") +
                           QStringLiteral("%1").arg(result.error.Number(), 6, 10, QLatin1Char('0')) + CR +
                           result.error.Description() + QStringLiteral("\r\r") +
                           T("Aucun prix de vente forcé n'a été modifié."),
                       ui::vbExclamation, QString());
        } else if (result.stop == BPUWalk::Result::Stop::WriteError) {
            ui::MsgBox(T("Les prix de vente forcés n'ont pas pu être enregistrés. Aucun prix de vente forcé n'a été "
                         "modifié.") +
                           ForMainOnly::ErrorLines(result.error.Number(), result.error.Description()),
                       ui::vbCritical, QString());
        }
        // Leaves the final count on display for a moment, before the progress frame is hidden.
        Wendrix::WaitSeconds(2);
    }
    ShowRunning(false);
    CloseGroupBase();
    // The prices go into FreeDouble2. A column below 4 is taken to mean that this field is not
    // displayed in the build-ups, where the user would look for the result in vain.
    if (window_.BuildUp().GetTheColFromField(BuildUpFields::FreeDouble2) < 4)
        ui::MsgBox(T("La colonne PV forcé n'est pas affichée dans les minutes. Vous allez devoir l'afficher pour "
                     "voir les prix forcés !"),
                   ui::vbExclamation, QString());
    // Done whatever the outcome, also after a walk that was rolled back.
    ForMainOnly::MarkAllForRecalc();
    // The open build-up sheet shows what its lines hold now.
    if (window_.TheWhereAmIStringValue == QLatin1String("M") && !window_.State().TaskCurrentlyOpen.isEmpty())
        window_.Environment().RebindMinuteColumns();
}
