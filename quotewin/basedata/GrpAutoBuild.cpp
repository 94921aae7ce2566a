// The window, the walk over the tasks and the answers; the recording of one proposal is in
// GrpAutoBuild_Record.cpp.
#include "quotewin/basedata/GrpAutoBuild.h"

#include "bases/files/CreateDataFile.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/GetDataF.h"
#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/DateTime.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/PacedEvents.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "quotewin/Log.h"
#include "quotewin/basedata/ConfirmGroup.h"
#include "quotewin/basedata/GroupFromTask.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace GrpAutoBuildParts {

const QString kReadOnlyTitle = QStringLiteral("LECTURE SEULE");

// Null when the quotation has no task recordset or it is closed. Walk tests for this before it
// calls Propose, which dereferences the result directly.
db::Recordset* TasksOf(Poste& quotation) {
    const db::RecordsetPtr& tasks = quotation.State().WPRCloneRecordset;
    return tasks && tasks->IsOpen() ? tasks.get() : nullptr;
}

bool TrueField(db::Recordset& rs, const char* field) {
    // A Null field counts as false and any number other than 0 as true, so both 1 and -1 pass.
    const QVariant v = rs.Fields(QLatin1String(field)).Value();
    return !v.isNull() && v.toDouble() != 0;
}

} // namespace GrpAutoBuildParts

GrpAutoBuild::GrpAutoBuild(Poste& quotation, QWidget* parent) : QDialog(parent), quotation_(quotation) {
    setObjectName(QStringLiteral("GrpAutoBuild"));
    setWindowTitle(BuildUpFields::T("Construire base de groupe à partir du devis"));
    Build();
    // Taken once for the window: its automatic references share this stamp and differ by the
    // counter.
    SetOpeningTime(basic::DateTimeFromSerial(basic::Now()));
    // The walk starts once the window is up, so that the first proposal is seen in it.
    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 250, true, this);
    connect(Timer1, &ui::Timer::Tick, this, &GrpAutoBuild::StartWalk);
    adjustSize();
    const QRect screen = QApplication::primaryScreen()->geometry();
    move(Wendrix::GetCenteredLeft(0, screen.width(), width()), Wendrix::GetCenteredTop(0, screen.height(), height()));
}

void GrpAutoBuild::Build() {
    auto text = [this](const char* name, int length) {
        auto* box = new ui::TextBox(this);
        box->setObjectName(QLatin1String(name));
        box->SetMaxLength(length);
        return box;
    };
    auto check = [this](const char* name, const char* caption, bool ticked) {
        auto* box = new ui::CheckBox(BuildUpFields::T(caption), this);
        box->setObjectName(QLatin1String(name));
        box->SetValue(ticked ? ui::vbChecked : ui::vbUnchecked);
        return box;
    };

    SSFrame1 = new ui::Frame3D(BuildUpFields::T("Groupe en cours"), this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    GroupNameText = new ui::TextArea(SSFrame1);
    GroupNameText->setObjectName(QStringLiteral("GroupNameText"));
    GroupNameText->SetMaxLength(254);
    GroupNameText->setFixedHeight(54);
    // Twenty characters leave room for an automatic reference, which takes ten for the stamp and
    // eight for the counter.
    Text1 = text("Text1", 20);
    SSCheck1 = check("SSCheck1", "Employer des références génériques", false);
    Text2 = text("Text2", 10);
    Text3 = text("Text3", 20);
    Text3->setAlignment(Qt::AlignRight);
    auto* current = new QGridLayout(SSFrame1);
    current->addWidget(new ui::Label(BuildUpFields::T("Nom du groupe d'aticles"), SSFrame1), 0, 0, 1, 4);
    current->addWidget(GroupNameText, 1, 0, 1, 4);
    current->addWidget(new ui::Label(BuildUpFields::T("Référence du groupe d'articles"), SSFrame1), 2, 0, 1, 2);
    current->addWidget(Text1, 3, 0, 1, 2);
    current->addWidget(SSCheck1, 3, 2, 1, 2);
    current->addWidget(new ui::Label(BuildUpFields::T("Unité"), SSFrame1), 4, 0);
    current->addWidget(new ui::Label(BuildUpFields::T("Prix de vente"), SSFrame1), 4, 2);
    current->addWidget(Text2, 5, 0, 1, 2);
    current->addWidget(Text3, 5, 2, 1, 2);

    auto baseFrame = [this](const char* name, const char* caption, ui::ComboBox*& combo, const char* comboName,
                            ui::CommandButton*& create, const char* createName) {
        auto* frame = new ui::Frame3D(BuildUpFields::T(caption), this);
        frame->setObjectName(QLatin1String(name));
        combo = new ui::ComboBox(ui::vbComboDropdownList, frame);
        combo->setObjectName(QLatin1String(comboName));
        // The combo shows the one base kept. Opening it raises DropDown, which Build connects to
        // the file chooser, so there is no list of its own to offer.
        combo->SetListSuppressed(true);
        combo->setMinimumWidth(260);
        create = new ui::CommandButton(BuildUpFields::T("&Créer"), frame);
        create->setObjectName(QLatin1String(createName));
        auto* row = new QHBoxLayout(frame);
        row->addWidget(combo, 1);
        row->addWidget(create);
        return frame;
    };
    SSFrame2 = baseFrame("SSFrame2", "Base de groupes", Combo1, "Combo1", Command1, "Command1");
    SSFrame3 = baseFrame("SSFrame3", "Base d'articles associée", Combo2, "Combo2", Command2, "Command2");

    Option1 = new ui::OptionGroup(this);
    auto* allHere = new ui::OptionButton(BuildUpFields::T("Placer tous les articles dans cette base"), this);
    allHere->setObjectName(QStringLiteral("Option1_0"));
    auto* onlyNew = new ui::OptionButton(BuildUpFields::T("Ne placer que les articles qui ne sont pas déjà enregistrés"), this);
    onlyNew->setObjectName(QStringLiteral("Option1_1"));
    Option1->Add(allHere, 0);
    Option1->Add(onlyNew, 1);
    Option1->SetValue(0, true);
    SSCheck3 = check("SSCheck3", "N'enregistrer que les articles chiffrés (pas les commentaires)", true);
    SSCheck2 = check("SSCheck2", "Mettre à jour les champs 'Base Source' dans les minutes", true);

    const std::array<QString, 4> captions = {BuildUpFields::T("&Enregistrer ce groupe"), BuildUpFields::T("&Passer au groupe suivant"),
                                             BuildUpFields::T("&Toujours enregistrer"), BuildUpFields::T("&Annuler")};
    QHBoxLayout* answers = ui::AddCommandButtons(*this, QStringLiteral("Command3"), Command3, captions,
                                                 [this](int index) { Command3_Click(index); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(SSFrame1);
    layout->addWidget(SSFrame2);
    layout->addWidget(SSFrame3);
    layout->addWidget(allHere);
    layout->addWidget(onlyNew);
    layout->addWidget(SSCheck3);
    layout->addWidget(SSCheck2);
    layout->addLayout(answers);

    connect(SSCheck1, &ui::CheckBox::Click, this, &GrpAutoBuild::SSCheck1_Click);
    connect(Command1, &ui::CommandButton::Click, this, &GrpAutoBuild::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &GrpAutoBuild::Command2_Click);
    connect(Combo1, &ui::ComboBox::DropDown, this, [this] { ListBaseFiles(true); });
    connect(Combo2, &ui::ComboBox::DropDown, this, [this] { ListBaseFiles(false); });
    // The key is cancelled and the chooser opened instead: the text in the combo stands for a path
    // held in a member and must not change by typing.
    connect(Combo1, &ui::ComboBox::KeyPress, this, [this](int& key) {
        key = 0;
        ListBaseFiles(true);
    });
    connect(Combo2, &ui::ComboBox::KeyPress, this, [this](int& key) {
        key = 0;
        ListBaseFiles(false);
    });
    connect(Text3, &ui::TextBox::GotFocus, this, &GrpAutoBuild::Text3_GotFocus);
    connect(Text3, &ui::TextBox::KeyPress, this, &GrpAutoBuild::Text3_KeyPress);
    connect(Text3, &ui::TextBox::LostFocus, this, &GrpAutoBuild::Text3_LostFocus);
    // The unit box shares the stop on Enter and Escape with the price box, whose own handler
    // passes those two keys on.
    connect(Text2, &ui::TextBox::KeyPress, this, &GrpAutoBuild::StopOnEnterOrEscape);
}

// Stamp and counter are set together: the counter restarts at 0 because it has a meaning only
// beside its stamp.
void GrpAutoBuild::SetOpeningTime(const QDateTime& when) {
    openingTime_ = when;
    referenceStamp_ = GroupFromTask::ReferenceStamp(when);
    referenceCounter_ = 0;
}

// --- The walk

void GrpAutoBuild::StartWalk() {
    // The timer is needed for one tick. Switching it off first keeps it from firing again while
    // the walk shows messages that let events run.
    Timer1->SetEnabled(false);
    if (walking_ || ended_)
        return;
    // walking_ says that the walk has begun and stays true while a proposal waits for its answer;
    // inWalk_ is true just while the loop of Walk is running.
    walking_ = true;
    db::Recordset* tasks = GrpAutoBuildParts::TasksOf(quotation_);
    if (!tasks) {
        EndWalk();
        return;
    }
    try {
        tasks->SetIndex(QStringLiteral("ScreenIndex"));
        // BOF and EOF true together mean that there is no record, and MoveFirst would fail. Walk
        // then sees EOF and ends at once.
        if (!(tasks->BOF() && tasks->EOF_()))
            tasks->MoveFirst();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "group base from tasks: the tasks cannot be read:" << e.Description();
        EndWalk();
        return;
    }
    Walk();
}

// Starts at the task the recordset stands on and goes forward until a proposal needs an answer,
// the tasks run out or a stop is asked. Tasks that are not leaves of the tree are passed over.
// When it returns for an answer, the recordset stays on the proposed task; Command3_Click and
// MoveToNextTask later step past it and call Walk again.
void GrpAutoBuild::Walk() {
    // Events run inside the loop can lead back here. A second loop would move the same recordset
    // under the first one.
    if (inWalk_)
        return;
    inWalk_ = true;
    // The destructor clears inWalk_ on each way out of Walk. Left at true, the flag would make the
    // window deaf to its buttons, except for the note that "&Annuler" takes.
    struct Stopped {
        bool& walking;
        ~Stopped() { walking = false; }
    } stopped{inWalk_};
    db::Recordset* tasks = GrpAutoBuildParts::TasksOf(quotation_);
    ui::TreeView* tree = quotation_.Tree().CatalogTree;
    // Recording by itself, the walk still shows where it is and hears "&Annuler" and the close box,
    // between two batches only: a timer of another window that writes its own base must neither
    // land in the groups' transaction nor be taken back with it.
    ui::PacedEvents events;
    try {
        for (;;) {
            if (alwaysRecord_ && !batch_)
                events.Run();
            // EOF is tested before WPRIndex is read, as there is no record to read past the end.
            // An index beginning with "FF" ends the walk; it is not merely skipped.
            if (stopRequested_ || !tasks || tasks->EOF_() ||
                BuildUpFields::TextOf(tasks->Fields(QStringLiteral("WPRIndex"))).startsWith(QLatin1String("FF"))) {
                EndWalk();
                return;
            }
            // The task is found in the tree by its screen position. With no tree, no such node, or
            // a node with children, it is not proposed.
            const QString node = PosteTree::NodeKey(int(BuildUpFields::NumberOf(tasks->Fields(QStringLiteral("WPRPosOnScreen")))));
            const bool leaf = tree && tree->Exists(node) && tree->Children(node) == 0;
            if (!leaf) {
                tasks->MoveNext();
                continue;
            }
            Propose();
            if (alwaysRecord_)
                Record(true);
            // Propose and Record can show messages, during which the user may close the window or
            // press a stop key; the flags are therefore read again before going further.
            if (stopRequested_ || ended_) {
                EndWalk();
                return;
            }
            if (!nextRequested_ && !alwaysRecord_) {
                // Nothing recorded may stay uncommitted while the window waits, for an unknown
                // time, for an answer.
                CommitBatch();
                return; // the proposal waits for its answer
            }
            // The request is used up here, before the move; kept, it would make the next proposal
            // pass without an answer.
            nextRequested_ = false;
            // A commit that fails leaves before MoveNext, so that the task on which it left the
            // recordset is not skipped.
            if (batch_ && BatchDue() && !CommitBatch())
                return;
            tasks->MoveNext();
        }
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "group base from tasks: the walk stopped:" << e.Description();
        EndWalk();
    }
}

// Acts on the flags that an answer has set. With no stop, no request for the next task and no
// automatic recording, as after a refused recording, it returns and the same proposal stays open
// for correction.
void GrpAutoBuild::MoveToNextTask() {
    if (stopRequested_) {
        EndWalk();
        return;
    }
    if (!nextRequested_ && !alwaysRecord_)
        return;
    nextRequested_ = false;
    try {
        if (db::Recordset* tasks = GrpAutoBuildParts::TasksOf(quotation_); tasks && !tasks->EOF_())
            tasks->MoveNext();
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "group base from tasks: the next task cannot be read:" << e.Description();
        EndWalk();
        return;
    }
    Walk();
}

// Can be called more than once: the close box, the stop keys and Walk may each ask for the end,
// and ended_ lets the first successful call alone close the window.
void GrpAutoBuild::EndWalk() {
    if (ended_)
        return;
    // The window stays while groups it has shown passing are not in the bases.
    if (!CommitBatch())
        return;
    // Set before accept(), because closeEvent and reject read it to decide whether the window may
    // really close.
    ended_ = true;
    stopRequested_ = true;
    Timer1->SetEnabled(false);
    accept();
}

// Copies the current task into task_ and the boxes. It can return early, when a batch cannot be
// committed before a message, and then the remaining boxes are not filled. Nothing is recorded
// here.
void GrpAutoBuild::Propose() {
    db::Recordset& tasks = *GrpAutoBuildParts::TasksOf(quotation_);
    task_.index = BuildUpFields::TextOf(tasks.Fields(QStringLiteral("WPRIndex")));
    task_.label = basic::Trim(BuildUpFields::TextOf(tasks.Fields(QStringLiteral("WPRLabel"))));
    task_.quantity = BuildUpFields::NumberOf(tasks.Fields(QStringLiteral("WPRQuantity")));
    task_.byTotal = GrpAutoBuildParts::TrueField(tasks, "WPRByTotal");
    QString text = BuildUpFields::TextOf(tasks.Fields(QStringLiteral("WPRThirdLines")));
    QString name;
    try {
        // If the cleaning throws, the name stays empty and the task is handled below like one
        // without a label.
        name = ForMainOnly::CleanTaskText(text, 240);
    } catch (const basic::Error& e) {
        qCInfo(lcQuotewin) << "group base from tasks: the task text cannot be cleaned:" << e.Description();
    }
    GroupNameText->SetText(name);
    if (basic::Trim(name).isEmpty()) {
        // The groups recorded so far are committed before the message; when they cannot be, the
        // walk is back on the first of them.
        if (!CommitBatch())
            return;
        // Refuse also switches automatic recording off, so the walk halts on this task and lets
        // the user type a name. The other boxes are still filled afterwards.
        Refuse(BuildUpFields::T("ATTENTION : Ce poste ne comporte pas de libellé !"), ui::vbCritical, GroupNameText);
    }
    automaticReference_ = GroupFromTask::AutomaticReference(referenceStamp_, referenceCounter_);
    // Counts each proposal that gets this far, whether or not the generic reference is used.
    // Ticking SSCheck1 later thus shows the number set aside for this task.
    ++referenceCounter_;
    Text1->SetText(SSCheck1->Value() == ui::vbChecked ? automaticReference_ : task_.label);
    Text2->SetText(basic::Trim(BuildUpFields::TextOf(tasks.Fields(QStringLiteral("WPRUnit")))));
    const double price = BuildUpFields::NumberOf(tasks.Fields(QStringLiteral("WPRForcedSellingPricePerUnit")));
    if (price < 0 && !negativePriceWarned_) {
        if (!CommitBatch())
            return;
        // Set so that the warning comes once, at the first negative price, and not for each such
        // task.
        negativePriceWarned_ = true;
        ui::MsgBox(BuildUpFields::T("ATTENTION : Des prix de vente négatifs sont employés dans votre bordereau.") +
                       QStringLiteral("\r") +
                       BuildUpFields::T("Les groupes n'acceptant que des valeurs positives en prix forcés, Zexora ne retiendra que la "
                         "valeur absolue.") +
                       QStringLiteral("\r\r") + BuildUpFields::T("Vous devrez, pour ces prix, saisir une quantité négative à l'import !"),
                   ui::vbInformation);
    }
    // The sign is dropped as the message announces: a price of -12.5 is proposed as 12.50, with
    // the regional separator.
    Text3->SetText(GroupFromTask::PriceText(std::abs(price)));
}

// --- The answers

void GrpAutoBuild::Command3_Click(int index) {
    // A click that arrives while the loop runs cannot be served at once. The stop is noted for
    // Walk to see at its next test, and the other answers are dropped.
    if (inWalk_) {
        if (index == 3)
            stopRequested_ = true;
        return;
    }
    switch (index) {
    case 0:
    case 2:
        // Recording needs a proposal on screen: before the timer has started the walk, or after
        // its end, there is none.
        if (!walking_ || ended_)
            return;
        Record(index == 2);
        break;
    case 1:
        nextRequested_ = true;
        break;
    case 3:
        stopRequested_ = true;
        break;
    default:
        return;
    }
    // Before the walk has started, the answer is just kept in its flag, which Walk reads once it
    // runs.
    if (walking_ && !ended_)
        MoveToNextTask();
    // The event loop takes over after this handler, so a batch that is still open is closed first.
    CommitBatch();
}

// Records the proposal shown, `always` telling whether the following ones are to be recorded
// without asking. It does not move the recordset: success sets nextRequested_, and the caller
// steps to the next task. A missing base leaves that flag alone, so the proposal stays.
void GrpAutoBuild::Record(bool always) {
    if (groupBaseFile_.isEmpty()) {
        Refuse(BuildUpFields::T("Vous n'avez pas spécifié la base de groupes à employer !"), ui::vbCritical);
        return;
    }
    if (articleBaseFile_.isEmpty()) {
        Refuse(BuildUpFields::T("Vous n'avez pas spécifié la base d'articles à employer !"), ui::vbCritical);
        return;
    }
    bool refused = false;
    // True for the length of this call at most; Alone resets it on each way out, including the
    // early return below.
    batching_ = always;
    struct Alone {
        bool& batching;
        ~Alone() { batching = false; }
    } alone{batching_};
    auto build = [&] {
        // 0 is the one result that lets the walk move on. Any other keeps the proposal and,
        // through `refused`, keeps automatic recording from being switched on below.
        if (BuildGroupFromTask() == 0)
            nextRequested_ = true;
        else
            refused = true;
    };
    // A task priced by the unit needs no question. For one priced in total, the "always" answers
    // given earlier in this window are tried before asking again.
    if (!task_.byTotal) {
        build();
    } else if (alwaysIgnoreTotalMode_) {
        nextRequested_ = true;
    } else if (alwaysAdjustTotalMode_) {
        build();
    } else {
        // Off while the question is open; the end of this method switches it on again when
        // `always` holds and the recording was not refused.
        alwaysRecord_ = false;
        // The question lets events run: the groups recorded so far are committed first.
        if (!CommitBatch())
            return;
        {
            ConfirmGroup question(this);
            question.setWindowTitle(BuildUpFields::T("Mode total sur ") + Text1->Text());
            ui::ShowModal(question, *this);
        }
        // ConfirmGroup leaves its answer in this global. The two "ALWAYS" answers also set a flag,
        // so later tasks priced in total no longer reach the question.
        if (DialogText1 == QLatin1String("UPDATE")) {
            build();
        } else if (DialogText1 == QLatin1String("ALWAYS UPDATE")) {
            alwaysAdjustTotalMode_ = true;
            build();
        } else if (DialogText1 == QLatin1String("ALWAYS CANCEL")) {
            alwaysIgnoreTotalMode_ = true;
            nextRequested_ = true;
        }
    }
    if (always && !refused)
        alwaysRecord_ = true;
}

// Stops automatic recording before it shows the message, so that the user can correct the
// proposal. The focus goes to the given box, if there is one, once the message is closed.
void GrpAutoBuild::Refuse(const QString& text, int icon, QWidget* focus) {
    alwaysRecord_ = false;
    // Between two groups the batch is committed before the message lets events run; when it cannot
    // be, its own message replaces this one, about a proposal no longer shown.
    if (!CommitBetweenGroups())
        return;
    ui::MsgBox(text, icon);
    if (focus)
        focus->setFocus();
}

void GrpAutoBuild::closeEvent(QCloseEvent* event) {
    if (ended_) {
        QDialog::closeEvent(event);
        return;
    }
    // The walk ends itself, from its own turn, once it sees the request.
    event->ignore();
    stopRequested_ = true;
    // Queued so that EndWalk runs after this event has been handled. With `this` as context, Qt
    // drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, &GrpAutoBuild::EndWalk);
}

// QDialog comes here on Escape, without a close event, so the same deferred end is needed as for
// the close box.
void GrpAutoBuild::reject() {
    if (ended_) {
        QDialog::reject();
        return;
    }
    stopRequested_ = true;
    QTimer::singleShot(0, this, &GrpAutoBuild::EndWalk);
}

// --- The proposal's boxes

void GrpAutoBuild::SSCheck1_Click() {
    // Either way the box is filled again, from the reserved automatic reference or from the task's
    // label: a reference typed by hand is lost when the tick changes.
    const bool automatic = SSCheck1->Value() == ui::vbChecked;
    Text1->setEnabled(!automatic);
    Text1->SetText(automatic ? automaticReference_ : task_.label);
}

void GrpAutoBuild::Text3_GotFocus() {
    // The grouping blanks go while the price is edited: "1 234,50" becomes "1234,50".
    // Text3_LostFocus puts them back.
    QString text = Text3->Text();
    Text3->SetText(text.remove(QLatin1Char(' ')));
}

void GrpAutoBuild::Text3_KeyPress(int& keyAscii) {
    // Handled before the filter, which would otherwise refuse both keys with a beep. Setting a key
    // to 0 cancels it.
    if (keyAscii == 13 || keyAscii == 27) {
        StopOnEnterOrEscape(keyAscii);
        return;
    }
    const QString text = Text3->Text();
    if ((keyAscii >= '0' && keyAscii <= '9') || keyAscii == 8 || keyAscii == 9 || (keyAscii >= 0 && keyAscii <= 12))
        return;
    // A minus is accepted at the very start of the box, and once.
    if (keyAscii == '-' && Text3->SelStart() == 0 && !text.contains(QLatin1Char('-')))
        return;
    // Comma and point both become the first character of the regional separator, so either key of
    // the keyboard serves. A second separator is refused: with a comma as separator, "12" then "."
    // gives "12,", and another "." beeps.
    if ((keyAscii == ',' || keyAscii == '.') && !DecimalSeparator.isEmpty() && !text.contains(DecimalSeparator)) {
        keyAscii = DecimalSeparator.at(0).unicode();
        return;
    }
    ui::Beep();
    keyAscii = 0;
}

void GrpAutoBuild::Text3_LostFocus() {
    // Reading and writing back shows the value as it will be understood: with a comma as
    // separator, "1234,567" turns into "1 234,57", and an emptied box into "0,00".
    Text3->SetText(GroupFromTask::PriceText(GroupFromTask::ReadPrice(Text3->Text())));
}

void GrpAutoBuild::StopOnEnterOrEscape(int& keyAscii) {
    if (keyAscii != 13 && keyAscii != 27)
        return;
    keyAscii = 0;
    stopRequested_ = true;
    // The end is queued because this runs inside the key event of a box. If the walk has not
    // begun, the flag is enough: Walk tests it before its first proposal.
    if (walking_ && !ended_)
        QTimer::singleShot(0, this, &GrpAutoBuild::EndWalk);
}

// --- The bases

void GrpAutoBuild::ListBaseFiles(bool groups) {
    // The chooser is driven through globals: the filter goes in, and the file name, folder and
    // path number come back in DialogText1 to DialogText3. They are emptied first, so a choice
    // given up is seen as empty texts.
    BaseKindFilter = groups ? QStringLiteral("GRP") : QStringLiteral("ZXB");
    DialogText1.clear();
    DialogText2.clear();
    DialogText3.clear();
    GetDataF::Choose(this);
    if (DialogText1.isEmpty() || DialogText2.isEmpty())
        return;
    QString folder = DialogText2;
    // The Keep methods join folder and file name as they are, so the folder must end with its
    // separator.
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    bool numbered = false;
    const int pathNumber = DialogText3.trimmed().toInt(&numbered);
    const bool kept = groups ? KeepGroupBase(folder, DialogText1)
                             : KeepArticleBase(folder, DialogText1, numbered ? pathNumber : 0);
    // The focus goes to "&Enregistrer ce groupe" when the base was accepted; after a refusal it is
    // not moved.
    if (kept)
        Command3[0]->setFocus();
}

void GrpAutoBuild::Command1_Click() {
    bool cancelled = true;
    QString name;
    int pathNumber = 0;
    ForMainOnly::AskNewDataFile(true, cancelled, name, pathNumber);
    // The number is checked before it indexes DataPaths, in which 1 to 10 are used as they stand,
    // without a shift.
    if (cancelled || name.isEmpty() || pathNumber < 1 || pathNumber > 10)
        return;
    KeepGroupBase(DataPaths[size_t(pathNumber)], name);
}

void GrpAutoBuild::Command2_Click() {
    bool cancelled = true;
    QString name;
    int pathNumber = 0;
    ForMainOnly::AskNewDataFile(false, cancelled, name, pathNumber);
    if (cancelled || name.isEmpty() || pathNumber < 1 || pathNumber > 10)
        return;
    KeepArticleBase(DataPaths[size_t(pathNumber)], name, pathNumber);
}

bool GrpAutoBuild::KeepGroupBase(const QString& folder, const QString& fileName) {
    // For groups nothing but "RW" will do. The member is set after this test, so a refusal keeps
    // the base chosen before.
    if (ForMainOnly::GetDatabaseRights(folder, QStringLiteral("GROUPS")) != QLatin1String("RW")) {
        ui::MsgBox(BuildUpFields::T("Vous ne disposez pas des droits nécessaires pour écrire dans cette base !"), ui::vbExclamation,
                   GrpAutoBuildParts::kReadOnlyTitle);
        return false;
    }
    groupBaseFile_ = folder + fileName;
    ShowBase(*Combo1, groupBaseFile_);
    return true;
}

bool GrpAutoBuild::KeepArticleBase(const QString& folder, const QString& fileName, int pathNumber) {
    const QString name = basic::Trim(fileName);
    // Counted without outer blanks: 34 characters pass, 35 are refused.
    if (name.size() > 34) {
        ui::MsgBox(BuildUpFields::T("Le nom du fichier 'articles' ne peut avoir une longueur supérieure à 34 caractères !"),
                   ui::vbCritical);
        return false;
    }
    const QString rights = ForMainOnly::GetDatabaseRights(folder, QStringLiteral("ARTICLES"));
    if (rights == QLatin1String("RO")) {
        ui::MsgBox(BuildUpFields::T("Vous n'avez pas l'autorisation nécessaire pour écrire dans la base sélectionnée !"),
                   ui::vbExclamation, BuildUpFields::T("DROITS REQUIS"));
        return false;
    }
    bool withoutPrices = false;
    // These rights allow articles but no prices, so the user decides. No is the default button,
    // and answering it keeps the previous base with its own settings.
    if (rights == QLatin1String("RWEP")) {
        if (ui::MsgBox(BuildUpFields::T("Vos droits sur cette base ne permettent pas d'y enregistrer des prix.") +
                           QStringLiteral("\r\r") + BuildUpFields::T("Souhaitez-vous y ajouter les articles sans leurs prix ?"),
                       ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, BuildUpFields::T("DROITS REQUIS")) != ui::vbYes)
            return false;
        withoutPrices = true;
    }
    // The four members describe one base and are set together, after the last test that can refuse
    // it.
    articlesWithoutPrices_ = withoutPrices;
    articleBaseFile_ = folder + fileName;
    articleBasePathNumber_ = pathNumber;
    articleBaseName_ = name;
    ShowBase(*Combo2, articleBaseFile_);
    return true;
}

void GrpAutoBuild::ShowBase(ui::ComboBox& combo, const QString& path) {
    // Cleared first so that the combo keeps a single item. Its text may be shortened, so the full
    // path must be taken from the member and not from here.
    combo.Clear();
    combo.AddItem(GroupFromTask::ShownPath(path));
    combo.SetListIndex(0);
}
