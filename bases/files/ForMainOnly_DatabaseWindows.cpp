/*
 * Decides which base file to open, then shows it in an article or a group window.
 * OpenDatabaseWindow settles the choice from a designation, the quotation's automatic base or the
 * chooser, and leaves the full path in BaseToOpen. The extension then selects the opening
 * function, which checks the base, offers an already shown window first, reserves a slot and
 * passes its values to the new window through global variables. Those globals must be set before
 * the window loads. The windows are locked while the chooser is up, and each way out of the
 * opening functions unlocks them again.
 */
#include "bases/files/ForMainOnly_DatabaseWindows.h"

#include "bases/groups/ListGroupMatrix.h"

#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/files/GetDataF.h"
#include "bases/files/Wendrix_BaseChecks.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/MdiArea.h"
#include "quotefile/QuotationFileWindow.h"
#include "quotefile/QuotationSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

namespace ForMainOnly {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

bool IsMainWindow(const QWidget* w) {
    core::MainWindowLink* main = core::MainWindow();
    return w && main && main->Window() == w;
}

QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A file system error counts as an absent file, so the opening falls back on the chooser instead
// of failing.
bool FileThere(const QString& path) {
    try {
        return fs::FileExists(path);
    } catch (const basic::Error&) {
        return false;
    }
}

// Nothing opened: the windows unlocked and the quotation given the keys back.
void NothingOpened() {
    EnableAllWindows(true);
    if (GetWhereAmI() != QLatin1String("X"))
        if (QuotationFileWindow* window = CurrentQuotationFileWindow())
            window->GiveFocusTOActiveControl();
}

// No second window on a base already shown: the windows unlocked, the keys left to the window just
// brought to the front. Handing them back to the quotation would activate it again and send the
// window the user asked for behind it.
void KeepShownInFront() {
    EnableAllWindows(true);
}

// The window of an in-use slot that already shows `base`, compared in proper case.
template <class Entries, class Field, class Flag>
QWidget* WindowShowing(const Entries& entries, Field window, Flag inUse, const QString& base) {
    // Only the wanted path is converted here; the window's ZeFullBaseName property is compared as
    // it stands and must already hold the proper-case form to match.
    const QString wanted = basic::ProperCase(base.trimmed());
    for (const auto& slot : entries) {
        QWidget* w = slot.*window;
        // Both tests are needed: a slot is marked in use before its window is stored, so a
        // reserved slot can still hold a null window.
        if (slot.*inUse && w && w->property("ZeFullBaseName").toString() == wanted)
            return w;
    }
    return nullptr;
}

void DeleteTransferFile(const QString& name) {
    const QString path = TempFolder + name;
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
    } catch (const basic::Error& e) {
        // A failed delete is logged and does not stop the opening.
        qCWarning(lcBases) << "the transfer file" << path << "stays:" << e.Description();
    }
}

// A database window in front: the active child of the document area (maximised when the child
// active before it was), or a window of its own raised and activated.
void BringToFront(QWidget& window) {
    // Inside a document area the parent is the MDI frame, and that frame has to be activated, not
    // the widget it holds.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget())) {
        ui::MdiArea::ShowInFront(*frame);
    } else {
        window.raise();
        window.activateWindow();
    }
}

// The new window inside the caller's document area (a window of its own without one), in front.
void ShowInCaller(QWidget* window, QWidget* caller) {
    QMdiArea* area = caller ? caller->findChild<QMdiArea*>() : nullptr;
    if (!area) {
        window->setParent(caller, Qt::Window);
        window->show();
        BringToFront(*window);
        return;
    }
    // Read before the new child is added and shown, so it describes the child that was active
    // until then; the new frame takes over that state.
    const bool maximised = ui::MdiArea::ActiveChildMaximized(*area);
    QMdiSubWindow* frame = area->addSubWindow(window);
    // Frame and window end together from either side: closing the frame deletes it with its
    // content, and a window destroyed on its own takes its frame along through the connection
    // below.
    frame->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(window, &QObject::destroyed, frame, &QObject::deleteLater);
    QObject::connect(window, &QWidget::windowTitleChanged, frame, &QWidget::setWindowTitle);
    // The connection above reports later changes only, so the title the window already has is
    // copied once by hand.
    frame->setWindowTitle(window->windowTitle());
    frame->resize(frame->sizeHint());
    window->show();
    ui::MdiArea::ShowInFront(*frame, maximised);
    // The window gives its frame the place its load chose just after it shows, which would leave
    // a maximised frame off the area: it is laid over the area again once that is done.
    if (maximised)
        QTimer::singleShot(0, frame, [frame] { ui::MdiArea::ShowInFront(*frame, true); });
}

void OpenArticleWindow(int pathNumber, QWidget* caller) {
    // Held until the window has opened the base: it then shares the connection of the test.
    db::DatabasePtr checked;
    if (!Wendrix::CheckArticleDatabase(BaseToOpen, &checked)) {
        NothingOpened();
        return;
    }
    // Declining a second instance ends here, before a slot is taken or the transfer file is
    // deleted.
    if (QWidget* shown = ArticleWindowShowing(BaseToOpen); shown && !SecondInstanceWanted(shown, BaseToOpen)) {
        KeepShownInFront();
        return;
    }
    DeleteTransferFile(QStringLiteral("ZXArticl.TMP"));
    const int slot = AllocateArticleWindowSlot();
    // Handed to the window through globals, so both values are set before it is constructed. The
    // clamp keeps the number within the ten data folders: 0 becomes 1.
    DialogNumber7 = std::clamp(pathNumber, 1, 10);
    NextArticleWindowId = slot;
    ui::SetBusyCursor(true);
    auto* window = new ListArtMatrix;
    // Stored in its slot before Form_Load runs, so code that searches the slots during the load
    // finds the window. The slot is reached by index each time, as a reference would not survive
    // growth of the list.
    ArticleBaseSlots[size_t(slot)].ArticleBaseWindows = window;
    window->Form_Load();
    checked.reset();
    ShowInCaller(window, caller);
    ui::SetBusyCursor(false);
    EnableAllWindows(true);
}

void OpenGroupWindow(int pathNumber, QWidget* caller) {
    // Unlike the article road, no connection is kept from this test.
    if (!Wendrix::CheckGroupDatabase(BaseToOpen)) {
        NothingOpened();
        return;
    }
    if (QWidget* shown = WindowShowing(GroupBaseSlots, &GroupBaseSlot::GroupBaseWindows,
                                       &GroupBaseSlot::GroupWindowInUse, BaseToOpen);
        shown && !SecondInstanceWanted(shown, BaseToOpen)) {
        KeepShownInFront();
        return;
    }
    DeleteTransferFile(QStringLiteral("ZXGroups.TMP"));
    const int slot = AllocateGroupWindowSlot();
    DialogNumber7 = std::clamp(pathNumber, 1, 10);
    NextGroupWindowId = slot;
    // Set afresh for each group window, to the marker or to empty, so a value from an earlier
    // request does not carry over.
    DialogText9 = DialogText10 == QLatin1String("FORRETRIEVING") ? QStringLiteral("FINDIN4AND5") : QString();
    if (!MakeGroupWindow) {
        // The group window: a window of its own owned by the caller, in its slot before its load
        // reads the hand-over values; it opens the base itself once shown.
        auto* window = new ListGroupMatrix(caller);
        window->setWindowFlag(Qt::Window);
        GroupBaseSlots[size_t(slot)].GroupBaseWindows = window;
        window->Form_Load();
        window->show();
        BringToFront(*window);
        EnableAllWindows(true);
        return;
    }
    QWidget* window = MakeGroupWindow(caller);
    if (!window) {
        // The stand-in made no window: the slot goes back, nothing stays reserved.
        qCWarning(lcBases) << "no group window for" << BaseToOpen;
        NextGroupWindowId = -1;
        // Allocation had already marked the slot in use; without this call it would stay taken
        // with no window to give it back.
        FreeGroupWindowSlot(slot);
        NothingOpened();
        return;
    }
    GroupBaseSlots[size_t(slot)].GroupBaseWindows = window;
    ShowInCaller(window, caller);
    EnableAllWindows(true);
}

// Reserves the first entry whose flag is down: flags true, false, true give 1, while true, true
// adds an entry and gives 2. The flag goes up here, before any window exists, so a second
// allocation in the meantime gets another number.
template <class Entries, class Flag> int Allocate(Entries& entries, Flag inUse) {
    if (entries.empty())
        entries.emplace_back();
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!(entries[i].*inUse)) {
            entries[i].*inUse = true;
            return int(i);
        }
    }
    entries.emplace_back();
    entries.back().*inUse = true;
    return int(entries.size() - 1);
}

// Clears an entry without moving the others, because open windows keep their slot numbers. Only
// the last entry is removed, and entry 0 stays. With three entries, freeing 1 and then 2 leaves
// two, the free entry 1 being the next one handed out. A number outside the list shows the failure
// text and changes nothing.
template <class Entries, class Field, class Flag>
void Free(Entries& entries, Field window, Flag inUse, int slot, const char* failure) {
    if (slot < 0 || size_t(slot) >= entries.size()) {
        ui::MsgBox(T(failure), ui::vbCritical);
        return;
    }
    entries[size_t(slot)].*window = nullptr;
    entries[size_t(slot)].*inUse = false;
    if (slot > 0 && size_t(slot) == entries.size() - 1)
        entries.pop_back();
}

} // namespace

bool SecondInstanceWanted(QWidget* shown, const QString& base) {
    BringToFront(*shown);
    ui::Beep();
    // The second button, No, is the default, so pressing Enter keeps the window that has just been
    // brought forward.
    const int answer =
        ui::MsgBox(T("La base : ") + Wendrix::GetFileNameOfPath(base) + T(" est déjà présente à l'écran !") +
                       kCrLf + kCrLf + T("Souhaitez vous en ouvrir une seconde instance ?"),
                   ui::vbQuestion | ui::vbYesNo | ui::vbDefaultButton2, T("Base déjà ouverte"));
    return answer == ui::vbYes;
}

QWidget* ArticleWindowShowing(const QString& base) {
    return WindowShowing(ArticleBaseSlots, &ArticleBaseSlot::ArticleBaseWindows, &ArticleBaseSlot::ArticleWindowInUse,
                         base);
}

void SetAccessDataToolPressed(bool pressed) {
    core::MainWindowLink* main = core::MainWindow();
    auto* bars = main && main->Window() ? main->Window()->findChild<ui::ToolBarsControl*>() : nullptr;
    if (!bars || !bars->Exists(QStringLiteral("ID_AccessData")))
        return;
    // Both settings are saved and put back as found, not simply switched on, so a caller that had
    // already turned them off keeps them off.
    const bool repaint = bars->Repaint();
    const bool events = ToolEventsEnabled;
    bars->SetRepaint(false);
    ToolEventsEnabled = false;
    bars->SetState(QStringLiteral("ID_AccessData"), pressed ? 1 : 0);
    ToolEventsEnabled = events;
    bars->SetRepaint(repaint);
}

bool IsBaseFileNameInFolder(const QString& fileName, int pathNumber) {
    // The range is tested first because the number indexes DataPaths further down.
    if (pathNumber < 1 || pathNumber > 10 || fileName.trimmed().isEmpty())
        return false;
    const QString name = fileName.trimmed();
    // With separators, colons and ".." refused, the name cannot climb out of the folder or name
    // another drive.
    if (name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")) ||
        name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char(':')))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    // A link inside the folder must not lead out of it either.
    try {
        const QString folder = fs::ToNative(DataPaths[size_t(pathNumber)].trimmed());
        const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
        const QFileInfo file(QDir(folder).filePath(name));
        // Compares resolved locations: a link whose target lies in another folder has a different
        // parent and is refused. A name with no file behind it passes, so callers that need the
        // file ask FileThere as well.
        if (file.exists() && !canonicalFolder.isEmpty() &&
            QFileInfo(file.canonicalFilePath()).absolutePath() != canonicalFolder)
            return false;
    } catch (const basic::Error&) {
        return false;
    }
    return true;
}

std::optional<BaseDesignation> ParseBaseDesignation(const QString& designation) {
    bool number = false;
    // For "03 - Tarif.zxb" the first two characters give 3, and the text from index 4, once
    // trimmed, gives "Tarif.zxb". The characters at index 2 and 3 are skipped without being
    // checked.
    const int n = designation.left(2).trimmed().toInt(&number);
    const QString name = designation.mid(4).trimmed();
    if (!number || !IsBaseFileNameInFolder(name, n))
        return std::nullopt;
    return BaseDesignation{n, name};
}

void ClearSoughtKeys() {
    for (QString* key : {&DialogText4, &DialogText5, &DialogText6, &DialogText7, &DialogText8})
        key->clear();
}

void OpenDatabaseWindow(const QString& designation, bool& openDirectly, QWidget* callerWindow) {
    if (IsMainWindow(callerWindow))
        SetAccessDataToolPressed(false);

    int n = 0;
    QString name;
    bool direct = false;
    bool named = false;
    const bool retrieving = DialogText10 == QLatin1String("FORRETRIEVING");
    if (GetWhereAmI() == QLatin1String("M") || retrieving) {
        // A blank designation and one that fails to parse are treated alike: both lead to the
        // automatic base, then to the chooser.
        const std::optional<BaseDesignation> given =
            designation.trimmed().isEmpty() ? std::nullopt : ParseBaseDesignation(designation);
        if (given) {
            named = true;
            n = given->pathNumber;
            name = given->fileName;
            // Upper-cased for the extension test only; the name itself keeps its case unless a
            // newer issue replaces it.
            const QString full = (DataPaths[size_t(n)] + name).toUpper();
            if (full.contains(QLatin1String("].ZXB")) || full.contains(QLatin1String("].VDB")))
                name = FindLatestDatedBase(DataPaths[size_t(n)] + name, name);
            // Tested again because the name may have just been replaced by one read from the
            // folder. If the file is missing, direct stays false and the chooser opens with this
            // name proposed.
            if (IsBaseFileNameInFolder(name, n) && FileThere(DataPaths[size_t(n)].trimmed() + name.trimmed()))
                direct = openDirectly;
        } else {
            // No base was named, so keys left by an earlier request must not position the new
            // window.
            ClearSoughtKeys();
            QuotationSettingsLink* quotation = CurrentQuotationSettings();
            // The automatic base needs the 0x20 bit of EnvirWord, a name that is not blank and a
            // folder number from 1 to 10; failing one of these, the chooser opens without a
            // message.
            if (quotation && (quotation->Parameters().EnvirWord & 0x20) != 0 &&
                !quotation->Parameters().NameOneDataBase.trimmed().isEmpty() &&
                quotation->Parameters().PathOneDataBase >= 1 &&
                quotation->Parameters().PathOneDataBase <= 10) {
                const int path = quotation->Parameters().PathOneDataBase;
                const QString automatic = quotation->Parameters().NameOneDataBase.trimmed();
                if (IsBaseFileNameInFolder(automatic, path) &&
                    FileThere(DataPaths[size_t(path)].trimmed() + automatic)) {
                    // Written back through the reference, so the caller learns that the base was
                    // opened without the chooser.
                    openDirectly = true;
                    direct = true;
                    n = path;
                    name = automatic;
                } else {
                    // After this message direct is still false, so the user goes on to the
                    // chooser.
                    ui::MsgBox(T("La base unique spécifiée dans les options :") + kCrLf +
                                   DataPaths[size_t(path)].trimmed() + automatic + kCrLf +
                                   T("ne peut être trouvée."),
                               ui::vbCritical);
                }
            }
        }
    }

    if (!direct) {
        // Proposes the named base to the chooser in designation form, "03 - TARIF.ZXB" for folder
        // 3; empty when nothing was named.
        DialogText9 = named ? TwoDigits(n) + QStringLiteral(" - ") + name : QString();
        // The lock outlasts the chooser: it is lifted by NothingOpened, or by the opening function
        // called at the end.
        EnableAllWindows(false);
        const bool chosen = GetDataF::Choose(callerWindow);
        DialogText9.clear();
        ui::DoEvents();
        bool number = false;
        // The chooser answers through globals: the file name in DialogText1, its folder in
        // DialogText2 and the folder number in DialogText3.
        n = DialogText3.trimmed().toInt(&number);
        // The chosen name passes the same folder test as a designation; a cancelled choice or an
        // incomplete answer opens nothing.
        if (!chosen || DialogText1.isEmpty() || DialogText2.isEmpty() || !number ||
            !IsBaseFileNameInFolder(DialogText1, n)) {
            NothingOpened();
            return;
        }
        QString folder = DialogText2;
        if (!folder.endsWith(QLatin1Char('\\')))
            folder += QLatin1Char('\\');
        BaseToOpen = folder + DialogText1;
    } else {
        BaseToOpen = DataPaths[size_t(n)].trimmed() + name.trimmed();
    }

    // Compared in upper case, so "grp" counts too; any other ending goes to the article window.
    if (BaseToOpen.trimmed().right(3).toUpper() == QLatin1String("GRP"))
        OpenGroupWindow(n, callerWindow);
    else
        OpenArticleWindow(n, callerWindow);
}

int AllocateArticleWindowSlot() {
    return Allocate(ArticleBaseSlots, &ArticleBaseSlot::ArticleWindowInUse);
}

void FreeArticleWindowSlot(int slot) {
    Free(ArticleBaseSlots, &ArticleBaseSlot::ArticleBaseWindows, &ArticleBaseSlot::ArticleWindowInUse, slot,
         "Impossible de libérer la mémoire pour la gestion d'articles !");
}

int AllocateGroupWindowSlot() {
    // Group slots are numbered apart from article slots, so the same number can be in use in both
    // lists.
    return Allocate(GroupBaseSlots, &GroupBaseSlot::GroupWindowInUse);
}

void FreeGroupWindowSlot(int slot) {
    Free(GroupBaseSlots, &GroupBaseSlot::GroupBaseWindows, &GroupBaseSlot::GroupWindowInUse, slot,
         "Impossible de libérer la mémoire pour la gestion de groupes !");
}

} // namespace ForMainOnly
