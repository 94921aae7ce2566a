/*
 * Builds the tabbed options dialog, fits it to the screen and applies its choices to the current
 * quotation. The constructor copies the quotation's values into Snapshot around the building of
 * the tabs, then picks the tab to open. Ok checks the typed folders, hides the controls and hands
 * the quotation's window to ApplyToQuotation, which writes the choices into the live parameters
 * and compares them with Snapshot to decide what must be recalculated, rebuilt or marked wrong.
 * The update policy and the folders are applied with or without a quotation. ApplyingFlag bars a
 * second Ok and a cancel while this runs.
 */
#include "quotewin/options/OptionForm.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix_Settings.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QRadioButton>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

// Gives the French caption, which the constructor translates. An index outside 0 to 11 gives an
// empty string, the same answer as for a hidden tab, so an empty caption means a tab that cannot
// be opened.
QString OptionForm::TabCaption(int tab) {
    static const char* const captions[TabCount] = {
        "&Calculs", "C&ouleurs",     "Sé&curité",   "&Arrondis", "Ar&borescence",
        "&Données", "&Mises à jour", "Répertoires", "",          "En&vironnement",
        "",         "Met&hode"};
    return tab >= 0 && tab < TabCount ? QString::fromUtf8(captions[tab]) : QString();
}

OptionForm::OptionForm(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("OptionForm"));
    setWindowTitle(Localize::TranslateText(QStringLiteral("Options")));
    RoundedOnly = DialogText8.compare(QLatin1String("ROUNDEDONLY"), Qt::CaseInsensitive) == 0;
    auto* layout = new QVBoxLayout(this);
    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    for (int tab = 0; tab < TabCount; ++tab) {
        // Every page scrolls, so that no screen is too small for the dialog and its buttons.
        auto* scroll = new QScrollArea(SSTab1);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setWidget(new QWidget(scroll));
        const QString caption = TabCaption(tab);
        SSTab1->addTab(scroll, Localize::TranslateText(caption));
        // A tab without a caption is hidden rather than left out, so the indexes of the others
        // still match RoundingTab, MethodTab and the number asked for in DialogNumber10.
        SSTab1->setTabVisible(tab, !caption.isEmpty());
        if (RoundedOnly)
            SSTab1->setTabEnabled(tab, tab == RoundingTab || tab == MethodTab);
    }
    QuotationSettingsLink* link = CurrentQuotationSettings();
    if (link) {
        const QuotationParameters& p = link->Parameters();
        Snapshot.envirWord = p.EnvirWord;
        Snapshot.secondEnvirWord = p.SecondEnvirWord;
        Snapshot.thirdEnvirWord = p.ThirdEnvirWord;
        Snapshot.arrondiWord = p.ArrondiWord;
        Snapshot.qtyBill = p.RoundedQtyInBordereau;
        Snapshot.qtyMinute = p.RoundedQtyInMinute;
        Snapshot.decQty = p.NbDecQty;
        Snapshot.decPrice = p.NbDecPrice;
        // This flag and two of those below are single bits of EnvirWord, kept apart so that each
        // can be compared on its own: a word of 0x2800 gives minuteOriented and coefficients true
        // and wholeQuotation false.
        Snapshot.minuteOriented = (p.EnvirWord & 0x2000) != 0;
        Snapshot.compensation = p.ForcedPriceHasToBeCompensated;
        Snapshot.coefficients = (p.EnvirWord & 2048) != 0;
        Snapshot.wholeQuotation = (p.EnvirWord & 16384) != 0;
    }
    rounding_.BuildRoundingTabs();
    BuildCalculsTabs();
    security_.BuildSecurityTab();
    BuildTreeTabs();
    machine_.BuildMachineTabs();
    if (link) {
        // The alignments are compared once their default is given.
        Snapshot.alignQty = link->Parameters().AlignTheQuantity;
        Snapshot.alignPrices = link->Parameters().AlignThePrices;
        EventsArmed = true;
        // DialogNumber10 is rounded to the nearest index; one that is out of range or belongs to a
        // hidden tab opens tab 0 instead.
        const int asked = RoundedOnly ? RoundingTab : int(std::lround(DialogNumber10));
        SSTab1->setCurrentIndex(asked >= 0 && asked < TabCount && !TabCaption(asked).isEmpty() ? asked : 0);
    } else {
        // Replaces what the first loop enabled, whatever RoundedOnly said: the other pages edit a
        // quotation, and there is none.
        for (int tab = 0; tab < TabCount; ++tab)
            SSTab1->setTabEnabled(tab, tab == 6 || tab == 7);
        const int asked = int(std::lround(DialogNumber10));
        SSTab1->setCurrentIndex(asked >= 1 && asked <= 9 && !TabCaption(asked).isEmpty() ? asked : 6);
    }
    Label29 = new QLabel(Localize::TranslateText(
                             QStringLiteral("Application des valeurs d'options au devis... un instant SVP")),
                         this);
    Label29->setObjectName(QStringLiteral("Label29"));
    Label29->setVisible(false);
    layout->addWidget(Label29);
    layout->addWidget(SSTab1);
    auto* buttons = new QDialogButtonBox(this);
    Command1 = buttons->addButton(Localize::TranslateText(QStringLiteral("&Ok")), QDialogButtonBox::AcceptRole);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 =
        buttons->addButton(Localize::TranslateText(QStringLiteral("&Annuler")), QDialogButtonBox::RejectRole);
    Command2->setObjectName(QStringLiteral("Command2"));
    // Wired to Ok and not to accept(), so the dialog stays open until Ok has gone through its
    // steps and accepts by itself.
    connect(buttons, &QDialogButtonBox::accepted, this, &OptionForm::Ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Null for an index that SSTab1 does not have. FitToScreen uses the answer unchecked, which holds
// because the constructor gives each of the TabCount tabs a scroll area.
QWidget* OptionForm::Page(int tab) const {
    auto* scroll = qobject_cast<QScrollArea*>(SSTab1->widget(tab));
    return scroll ? scroll->widget() : nullptr;
}

void OptionForm::FitToScreen(const QRect& available) {
    // A scroll area asks for little room whatever it holds: the dialog is given what its largest
    // page asks for instead, besides what the tabs, the margins and the buttons take.
    QSize pages(0, 0), areas(0, 0);
    for (int tab = 0; tab < TabCount; ++tab) {
        pages = pages.expandedTo(Page(tab)->sizeHint());
        areas = areas.expandedTo(SSTab1->widget(tab)->sizeHint());
    }
    // The dialog's own hint counts the scroll areas, so they are taken out and the pages put in: a
    // hint of 300 by 250, areas of 250 by 200 and pages of 700 by 600 make 750 by 650.
    const QSize wanted = sizeHint() - areas + pages;
    // The window manager's title bar and borders come on top of the dialog's own size.
    const int border = 2 * style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
    const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight) + border;
    const QSize room(std::max(1, available.width() - border), std::max(1, available.height() - title));
    QSize size = wanted.boundedTo(room);
    // A page cut short gets a scroll bar: room for it where there is some.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // In a room of 1016 by 570, a wanted 750 by 650 is cut to a height of 570, and a vertical bar
    // of 16 widens the dialog to 766. Without this the bar would take its width from the page,
    // which could then need a horizontal bar too.
    if (size.height() < wanted.height())
        size.setWidth(std::min(room.width(), size.width() + bar));
    if (size.width() < wanted.width())
        size.setHeight(std::min(room.height(), size.height() + bar));
    setMaximumSize(room);
    resize(size);
}

// The size is set before the base class shows the dialog and the position corrected after, since
// the frame's real size is known only once the window is shown. Fitted limits both to the first
// showing on a screen, so a later showing keeps the size the user gave it.
void OptionForm::setVisible(bool visible) {
    const QScreen* shownOn = visible && !Fitted ? screen() : nullptr;
    if (shownOn) {
        Fitted = true;
        FitToScreen(shownOn->availableGeometry());
    }
    QDialog::setVisible(visible);
    // Centred over its owner, the dialog may still stick out of the screen by its frame.
    if (shownOn) {
        const QRect available = shownOn->availableGeometry();
        const QRect frame = frameGeometry();
        // Negative moves left, positive moves right. On a screen from 0 to 1023, a frame from 20
        // to 1033 gives -10. A frame from 5 to 1043 is too wide and gives -5, not -20: the left
        // edge wins, and in the same way the top edge below, so the title bar stays in reach.
        const int dx = std::max(available.left() - frame.left(), std::min(0, available.right() - frame.right()));
        const int dy = std::max(available.top() - frame.top(), std::min(0, available.bottom() - frame.bottom()));
        if (dx != 0 || dy != 0)
            move(pos() + QPoint(dx, dy));
    }
}

// Escape and the window's close button come here as well as the cancel button, so this one test
// keeps the dialog open while Ok's steps, which run pending events, are under way.
void OptionForm::reject() {
    if (!ApplyingFlag)
        QDialog::reject();
}

namespace {

// Writes the call in the window's journal and makes it.
template <class F> void Call(Poste& window, const char* name, F&& call) {
    // Written before the call is made, so a call that throws still leaves its name in the journal.
    window.State().Journal(QString::fromLatin1(name));
    call();
}

} // namespace

// A failed folder check leaves before anything is applied, with the dialog still open. The flag is
// tested first, so an Ok that comes in while another is applying does nothing.
void OptionForm::Ok() {
    if (ApplyingFlag || !machine_.CheckTypedFolders())
        return;
    // Whatever way Ok is left, the dialog shows its tabs again, the pointer is the normal one and
    // the dialog may be closed.
    struct Applying {
        OptionForm& form;
        explicit Applying(OptionForm& f) : form(f) {
            form.ApplyingFlag = true;
            form.SSTab1->setVisible(false);
            form.Command1->setVisible(false);
            form.Command2->setVisible(false);
            form.Label29->setVisible(true);
            ui::SetBusyCursor(true);
        }
        ~Applying() {
            ui::SetBusyCursor(false);
            form.Label29->setVisible(false);
            form.SSTab1->setVisible(true);
            form.Command1->setVisible(true);
            form.Command2->setVisible(true);
            form.ApplyingFlag = false;
        }
    };
    {
        // The block closes before accept(), so the destructor has put the tabs back and cleared
        // the flag by the time the dialog ends.
        Applying applying(*this);
        if (auto* window = dynamic_cast<Poste*>(CurrentQuotationSettings())) {
            QPointer<OptionForm> alive(this);
            try {
                ApplyToQuotation(*window);
            } catch (const std::exception& e) {
                // What was applied stays; the prices may no longer follow from the options.
                ui::MsgBox(Localize::TranslateText(QStringLiteral("Les options n'ont pas toutes pu être appliquées :")) +
                               QStringLiteral("\r\n") + QString::fromUtf8(e.what()),
                           ui::vbExclamation);
                ForMainOnly::SetGlobalPVIsWrong(-1);
            }
            if (!alive)
                return;
        }
        // Reached without a quotation too, and also after a failure told above, since the catch
        // does not end Ok.
        machine_.ApplyUpdatePolicy();                                        // 34
        // The current window is looked up again after the steps above, and the rule is skipped
        // when there is none.
        if (auto* window = dynamic_cast<Poste*>(CurrentQuotationSettings())) // 35
            ApplyQuantityRule(*window);
        machine_.ApplyFolders();                                             // 36
    }
    accept();
}

void OptionForm::ApplyToQuotation(Poste& window) {
    // These are the window's own parameters, not a copy: each write below counts at once, and a
    // step that throws leaves the earlier ones in place.
    QuotationParameters& p = window.Parameters();
    const bool inMinute = window.TheWhereAmIStringValue == QLatin1String("M");
    const auto pricesWrong = [&] { Call(window, "SetGlobalPVIsWrong(-1)", [] { ForMainOnly::SetGlobalPVIsWrong(-1); }); };
    const auto readTask = [&] { Call(window, "ReadInformation()", [&] { window.Tree().ReadInformation(false); }); };
    // Runs pending events before the long steps, which lets Label29 be painted, while user input
    // is held back.
    ui::DoEventsExceptUserInput();
    window.SetNeedToSave();                                                  // 2
    ApplyImportChoices(p);                                                   // 3, 4, 9, 11
    p.LockTheStructure = SSCheck14->isChecked();                             // 5
    // Manual markers are refused while the highlighting is automatic.
    if (inMinute && p.SurlinedPVLines > 0)
        if (MainMenuLink* menus = MainMenus())
            if (ui::ToolRegistry* tools = menus->MainTools()) {
                // The tool and the band are looked up separately, so one that is missing does not
                // keep the other from being switched off.
                if (ui::Tool* marker = tools->Find(QStringLiteral("ID_MarquageauStabilo")))
                    marker->SetState(0);
                if (ui::Band* band = tools->FindBand(QStringLiteral("Marqueurs")))
                    band->SetVisible(false);
            }
    // Fills in a default for a blank language; one already stored is kept.
    if (p.LanguageOfLetters.trimmed().isEmpty())                             // 6
        p.LanguageOfLetters = QStringLiteral("Français (standard)");
    // Taken before ApplyRoundingChoices may overwrite it, as Snapshot holds no copy of this value.
    // Step 14 compares against it.
    const int16_t storedMinuteRounding = p.SharedRoundedMinute;
    rounding_.ApplyRoundingChoices(p);                                       // 7, 8, 10, 12, 14, 18
    bool recalculated = false;
    // Steps 13 and 21 may both ask for the recalculation. With a new ArrondiWord and a new
    // NbDecQty, the first request runs it and the second returns at once.
    const auto recalculate = [&] {
        if (recalculated)
            return;
        recalculated = true;
        Call(window, "CalcAllAndUpdate()", [&] {
            int16_t shown = 0;
            window.Bill().CalcAllAndUpdate(shown);
        });
    };
    if (p.ArrondiWord != Snapshot.arrondiWord)                               // 13
        recalculate();
    if (p.SharedRoundedMinute != storedMinuteRounding)                       // 14
        pricesWrong();
    Call(window, "SaveSettings()", [] { Wendrix::SaveSettings(); });        // 15
    if (inMinute)                                                            // 16
        Call(window, "CalculPartiel()", [] {
            if (core::MainWindowLink* main = core::MainWindow())
                main->CalculPartiel();
        });
    p.ForcedPriceHasToBeCompensated = SSCheck5->isChecked();                 // 17
    if (p.ForcedPriceHasToBeCompensated != Snapshot.compensation)
        pricesWrong();
    ApplyCalculsWord(p);                                                     // 19, 23, 24
    ApplySheetTabWords(p);
    ShowIncidenceHeadings(window);
    // Compared once the option words have been written. The whole words are compared, so a change
    // of any bit rebuilds the sheet bar, even one that stands for no sheet.
    bool rebuildTabs = p.EnvirWord != Snapshot.envirWord ||            // 20
                             p.SecondEnvirWord != Snapshot.secondEnvirWord ||
                             p.ThirdEnvirWord != Snapshot.thirdEnvirWord;
    const bool minuteOriented = (p.EnvirWord & 0x2000) != 0;
    const bool methodChanged = minuteOriented != Snapshot.minuteOriented;
    // The bill-oriented method with coefficients for the whole quotation only, as an older file
    // may hold it, prices the bill another way than it shows.
    const bool inconsistentScope = !minuteOriented && (p.EnvirWord & 16384) != 0;
    // An EnvirWord of 16384 meets this, one of 24576 (16384 + 8192) does not. It looks at the
    // present state and not at a change, so while that state lasts, an Ok marks the prices wrong
    // and asks for the recalculation even if no option was touched.
    if (inconsistentScope)
        pricesWrong();
    if (p.RoundedQtyInBordereau != Snapshot.qtyBill || p.RoundedQtyInMinute != Snapshot.qtyMinute ||   // 21
        p.NbDecQty != Snapshot.decQty || p.NbDecPrice != Snapshot.decPrice ||
        p.AlignTheQuantity != Snapshot.alignQty || p.AlignThePrices != Snapshot.alignPrices || methodChanged ||
        inconsistentScope) {
        if (minuteOriented)
            pricesWrong();
        // Does nothing when step 13 has already recalculated; the columns are formatted again
        // either way.
        recalculate();
        Call(window, "FormatTheColsRounded()", [&] { window.Bill().FormatTheColsRounded(); });
    }
    // A new name alone leaves the option words as they were, so it has to ask for the rebuilt
    // sheet bar itself.
    if (ApplyPendingNames(window))                                           // 22
        rebuildTabs = true;
    const bool coefficients = SSCheck12->isChecked();
    // Read from the button itself, while the opening value came from bit 16384 of EnvirWord.
    if (Option5[1]->isChecked() != Snapshot.wholeQuotation) {                // 25
        readTask();
        pricesWrong();
    }
    if (coefficients != Snapshot.coefficients) {                             // 26
        // Forced modes are cleared when coefficient management is turned on, not when it is turned
        // off. This comes before readTask, so that the task is read again after the clearing.
        if (coefficients) {
            window.SetNeedToSave();
            ClearForcedModes(window);
        }
        pricesWrong();
        readTask();
    }
    ApplyTaxRate(window);                                                    // 27
    ApplyTreeChoices(window);                                                // 28
    // Tested after the names and the tree choices have been applied, so one reindex covers them
    // all.
    if (ReindexNeeded) {                                                     // 29
        window.ReindexCurrentFile(true);
        ui::DoEventsExceptUserInput();
    }
    if (ResetIncidence)
        Call(window, "ResetIncidenceColumn()", [&] { ResetIncidenceColumn(window); });
    // Steps 20 and 22 only set the flag; the bar is filled once here, after any reindex.
    if (rebuildTabs)
        Call(window, "FillTheSheetBar()", [&] { window.Environment().FillTheSheetBar(); });
    bool locksChanged = false;                                               // 30
    // LockOf gives access to the parameter itself, which is why it can be assigned to below. The
    // security tab edits WorkingLocks, and the quotation's locks keep their old values up to this
    // point.
    for (int lock = 0; lock < 4; ++lock)
        locksChanged =
            locksChanged || OptionFormSecurity::LockOf(p, lock) != security_.WorkingLocks[size_t(lock)];
    if (locksChanged) {
        for (int lock = 0; lock < 4; ++lock)
            OptionFormSecurity::LockOf(p, lock) = security_.WorkingLocks[size_t(lock)];
        // Run after all four locks are stored, and skipped when none differs, so an Ok that leaves
        // the locks alone does not rebuild the environment sheet.
        Call(window, "BuildEnvironmentSheet()", [] {
            ForMainOnly::BuildEnvironmentSheet(
                Localize::TranslateText(QStringLiteral("Affectation des verrous dans l'environnement...")));
        });
    }
    // Compares the method bit with its value at the opening: switching to the other method and
    // back before Ok marks nothing for recalculation here.
    if (methodChanged) {                                                     // 31
        Call(window, "MarkAllForRecalc()", [] { ForMainOnly::MarkAllForRecalc(); });
        pricesWrong();
    }
    // The answer takes the place of the request word in the same global; a cancelled dialog leaves
    // the request word there.
    if (RoundedOnly)                                                         // 32
        DialogText8 = QStringLiteral("VALIDATED");
    if (inMinute)
        Call(window, "SetMinuteWrong()", [&] { window.BuildUp().SetMinuteWrong(); });
    // Comes last, so that the menus are updated from the options as they now stand.
    if (MainMenuLink* menus = MainMenus())                                   // 33
        menus->UpdateMenusForContext(false);
}
