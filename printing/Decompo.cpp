/*
 * Runs the dialog where the user sorts labour and supply kinds into four cost lists and sets four
 * percentages and two exclusive options. The constructor builds the controls and ends with
 * Form_Load, which fills them from the settings file or with defaults. ShowFile carries a file
 * that was read into the controls, and FileLines turns the controls back into lines to write.
 * LoadDcp and SaveDcp exchange the same content with a .dcp file the user picks, while the
 * settings file is written on Ok alone. Items change lists by a drag that a timer starts once the
 * mouse button has been held long enough.
 */
#include "printing/Decompo.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/dialogs/CommonDialog.h"
#include "platform/ui/metrics/Twips.h"
#include "printing/FramePrintLink.h"
#include "printing/Log.h"
#include "printing/TVAEuro.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

using namespace PriceBreakdown;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Sizes and places here are in twips, 1440 to the inch, and go through ui::ToPixels before Qt sees
// them. At 96 dots per inch a pixel is 15 twips, so 9300 by 7400 is about 620 by 493 pixels.
constexpr int WidthTwips = 9300;
constexpr int HeightTwips = 7400;

// The drag icon of the lists: a small tag.
QPixmap TagIcon() {
    QPixmap icon(24, 16);
    // A new QPixmap holds undefined pixels, so it is cleared first; otherwise the margin around
    // the tag could show garbage.
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setBrush(QColor(0, 0, 128));
    p.setPen(Qt::black);
    p.drawRoundedRect(QRectF(1, 2, 22, 12), 3, 3);
    return icon;
}

// Without a current quotation the names stay as PriceBreakdown::KindNames starts them. The failure
// is only logged, so the dialog still opens.
PriceBreakdown::KindNames CurrentKindNames() {
    PriceBreakdown::KindNames names;
    try {
        const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        names.labour = slot.HourlyRateNames;
        names.supply = slot.SupplyKindNames;
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "decomposition: no current quotation for the kind names:" << e.what();
    }
    return names;
}


} // namespace

QString Decompo::IncompleteFileMessage() {
    return T("Le fichier de décomposition est incomplet : les valeurs par défaut sont reprises.");
}

QString Decompo::KindsChangedMessage() {
    return T("Les types de la décomposition ne correspondent plus à ceux du devis : vérifiez les paramètres.");
}

Decompo::Decompo(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Decompo"));
    setWindowTitle(T("Décomposition des prix"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ui::ToPixels(WidthTwips), ui::ToPixels(HeightTwips));

    Label3 = new ui::Label(QString(), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    QFont bold = Label3->font();
    bold.setBold(true);
    Label3->setFont(bold);
    Label3->SetForeColor(QGuiApplication::palette().color(QPalette::Highlight));
    Label3->setGeometry(ui::ToPixels(QRect(120, 40, WidthTwips - 240, 260)));

    // The position in this array is the list number used everywhere else: in List1, in the
    // handlers, in an item's `list` and in the pairs that FileLines builds. Changing the order
    // would change what saved files mean.
    const char* captions[4] = {"Salaires et indemnités", "Matériaux et consommables", "Sous traitance", "Matériels"};
    const QPixmap icon = TagIcon();
    for (int i = 0; i < 4; ++i) {
        // Columns are 2160 wide at a step of 2280, which leaves gaps of 120. The last one starts
        // at 120 + 3 * 2280 = 6960 and ends at 9120, inside the width of 9300.
        const int x = 120 + i * 2280;
        ListCaptions[size_t(i)] = new ui::Label(T(captions[i]), this);
        // Two lines for the longer captions.
        ListCaptions[size_t(i)]->setWordWrap(true);
        ListCaptions[size_t(i)]->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        ListCaptions[size_t(i)]->setGeometry(ui::ToPixels(QRect(x, 300, 2160, 370)));
        auto* list = new ui::ListBox(this);
        list->setObjectName(QStringLiteral("List1"));
        // The four lists share one object name, so this property is what tells them apart from
        // outside. The handlers below don't read it: each lambda captures its own `i`.
        list->setProperty("Index", i);
        list->SetSorted(true);
        list->SetDragIcon(icon);
        list->setGeometry(ui::ToPixels(QRect(x, 680, 2160, 3300)));
        List1[size_t(i)] = list;
        connect(list, &ui::ListBox::MouseDown, this, [this, i](int, int, int, int) { List1_MouseDown(i); });
        connect(list, &ui::ListBox::MouseUp, this, [this, i](int, int, int, int) { List1_MouseUp(i); });
        connect(list, &ui::ListBox::Click, this, [this, i] { List1_Click(i); });
        connect(list, &ui::ListBox::DragDrop, this,
                [this, i](const ui::DragSource& source, int, int) { List1_DragDrop(i, source); });
    }

    const struct {
        const char* caption;
        const char* unit;
    } boxes[4] = {{"Charges sociales", "% des salaires"},
                  {"Frais généraux", "% du déboursé"},
                  {"Impôts et taxes hors TVA", "% du déboursé"},
                  {"Risques et bénéfices", "% du déboursé + FG + impôts"}};
    // Pointers to the member pointers, so that the loop can set Text1 to Text4 itself. The order
    // is also that of the percentages in ShowFile and FileLines.
    std::array<ui::TextBox**, 4> targets = {&Text1, &Text2, &Text3, &Text4};
    for (int i = 0; i < 4; ++i) {
        // The rows start at 4140, 4520, 4900 and 5280. The last box is 320 high and ends at 5600,
        // above the first check box at 5760.
        const int y = 4140 + i * 380;
        auto* caption = new ui::Label(T(boxes[i].caption), this);
        caption->setGeometry(ui::ToPixels(QRect(120, y + 40, 2700, 280)));
        auto* box = new ui::TextBox(this);
        box->setObjectName(QStringLiteral("Text%1").arg(i + 1));
        box->SetMaxLength(5);
        box->setAlignment(Qt::AlignRight);
        box->setGeometry(ui::ToPixels(QRect(2880, y, 800, 320)));
        auto* unit = new ui::Label(T(boxes[i].unit), this);
        unit->setGeometry(ui::ToPixels(QRect(3760, y + 40, 2900, 280)));
        *targets[size_t(i)] = box;
        // The key arrives by reference: the handler can replace it with another character, or set
        // it to 0 to drop it.
        connect(box, &ui::TextBox::KeyPress, this, [this, box](int& key) { Text_KeyPress(*box, key); });
    }

    SSCheck1[0] = new ui::CheckBox(T("Compenser automatiquement l'arrondi du bordereau"), this);
    SSCheck1[0]->setGeometry(ui::ToPixels(QRect(120, 5760, 5800, 300)));
    SSCheck1[1] = new ui::CheckBox(T("Respecter la somme issue minutes : ignorer le border."), this);
    SSCheck1[1]->setGeometry(ui::ToPixels(QRect(120, 6080, 5800, 300)));
    for (int i = 0; i < 2; ++i) {
        SSCheck1[size_t(i)]->setObjectName(QStringLiteral("SSCheck1"));
        connect(SSCheck1[size_t(i)], &ui::CheckBox::Click, this, [this, i] { SSCheck1_Click(i); });
    }

    // The indexes are the case labels of Command1_Click and the slots of Command1, not positions
    // in this table: they go from 3 to 5.
    const struct {
        int index;
        const char* caption;
        QRect place;
    } buttons[5] = {{0, "&Charger décomposition...", QRect(6700, 4140, 2480, 380)},
                    {1, "&Enregistrer décompo...", QRect(6700, 4580, 2480, 380)},
                    {2, "&Réinitialiser les données", QRect(6700, 5020, 2480, 380)},
                    {3, "&Annuler", QRect(6700, 6560, 1180, 420)},
                    {5, "&Ok", QRect(8000, 6560, 1180, 420)}};
    for (const auto& b : buttons) {
        auto* button = new ui::CommandButton(T(b.caption), this);
        button->setObjectName(QStringLiteral("Command1"));
        button->setProperty("Index", b.index);
        button->setGeometry(ui::ToPixels(b.place));
        Command1[size_t(b.index)] = button;
        connect(button, &ui::CommandButton::Click, this, [this, index = b.index] { Command1_Click(index); });
    }
    Command1[5]->SetDefault(true);

    // Created idle; List1_MouseDown gives it its interval and starts it.
    Timer2 = new ui::Timer(QStringLiteral("Timer2"), 0, false, this);
    connect(Timer2, &ui::Timer::Tick, this, &Decompo::Timer2_Timer);
    // Must stay last: it writes to the text boxes, the lists, the check boxes, Label3 and Timer2,
    // which all have to exist by then.
    Form_Load();
}

Decompo::~Decompo() = default;

// A complete file is shown as it is. One that is there but incomplete gives the defaults and a
// message, and no file at all gives the defaults silently.
void Decompo::Form_Load() {
    for (ui::TextBox* box : {Text1, Text2, Text3, Text4})
        box->SetText(QString());
    CentreOnScreen(*this);
    // Read before any list is filled, because ShowFile and FillDefaultSet build the item texts
    // from these names.
    names_ = CurrentKindNames();
    const QString path = SettingsPath();
    // Stays false when the lookup throws, so that case is handled like a missing file: defaults,
    // and no message.
    bool exists = false;
    try {
        exists = fs::FileExists(path);
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "decomposition: the settings file cannot be looked for:" << e.what();
    }
    if (exists) {
        ReadResult read;
        try {
            read = ReadSettingsFile(path);
        } catch (const basic::Error& e) {
            qCWarning(lcPrinting) << "decomposition: the settings file cannot be read:" << e.what();
        }
        if (read.complete) {
            ShowFile(read);
            // The file has already been shown at this point; a mismatch with the quotation's kinds
            // only warns and leaves its items in place.
            if (KindsDiffer(read.file, names_))
                ui::MsgBox(KindsChangedMessage(), ui::vbExclamation, QString());
        } else {
            // A file cut short says nothing sure: the defaults, and the user is told.
            FillDefaultSet();
            FillDefaultPercents();
            ui::MsgBox(IncompleteFileMessage(), ui::vbExclamation, QString());
        }
    } else {
        FillDefaultSet();
        FillDefaultPercents();
    }
    SelectFirstItems();
    Label3->SetCaption(QString());
}

void Decompo::ClearLists() {
    for (ui::ListBox* list : List1)
        list->Clear();
}

// Labour kinds go to list 0 and supply kinds to list 3; lists 1 and 2 start empty for the user to
// drag into. Labour counts from 1 and supply from 0.
void Decompo::FillDefaultSet() {
    ClearLists();
    for (int kind = 1; kind < KindCount; ++kind) {
        QString text = ItemText(true, kind, names_);
        // A labour kind whose name carries this marker has no rate assigned, so the item shows its
        // key and a dash instead of the name.
        if (names_.labour[size_t(kind)].contains(QStringLiteral("Taux non attribué")))
            text = KindItem{0, true, kind, {}}.Key() + QStringLiteral(" - ");
        List1[0]->AddItem(text);
    }
    for (int kind = 0; kind < KindCount; ++kind)
        List1[3]->AddItem(ItemText(false, kind, names_));
}

// These values pass Validate: 45 is within the limit of 90, and 10 + 5 + 7 = 22 is within 95.
void Decompo::FillDefaultPercents() {
    Text1->SetText(QStringLiteral("45"));
    Text2->SetText(QStringLiteral("10"));
    Text3->SetText(QStringLiteral("5"));
    Text4->SetText(QStringLiteral("7"));
}

// Also takes a file that was only partly read, which LoadDcp passes on. Every item's `list` must
// be 0 to 3, as it indexes List1 directly. Clearing the lists leaves nothing selected, so callers
// follow with SelectFirstItems.
void Decompo::ShowFile(const ReadResult& read) {
    ClearLists();
    for (const KindItem& item : read.file.items)
        List1[size_t(item.list)]->AddItem(ItemText(item.labour, item.kind, names_));
    std::array<ui::TextBox*, 4> boxes = {Text1, Text2, Text3, Text4};
    // Only the percentages that were read are replaced. With percentsRead at 2, Text1 and Text2
    // change while Text3 and Text4 keep their text.
    for (int p = 0; p < read.percentsRead; ++p)
        boxes[size_t(p)]->SetText(read.file.percents[size_t(p)]);
    // The options are left alone unless the whole file was read.
    if (read.complete)
        SetOptions(read.file.respectMinuteSum, read.file.compensate);
}

// The two boxes never end up both ticked. With both flags true, box 1 is ticked first, then
// cleared again when box 0 is ticked.
void Decompo::SetOptions(bool respectMinuteSum, bool compensate) {
    // In the file's order: the build-up sum, then the compensation, which wins.
    SSCheck1[1]->SetValue(respectMinuteSum ? 1 : 0);
    if (respectMinuteSum) {
        SSCheck1[0]->SetValue(0);
        SSCheck1[0]->setEnabled(false);
    }
    SSCheck1[0]->SetValue(compensate ? 1 : 0);
    if (compensate) {
        SSCheck1[1]->SetValue(0);
        SSCheck1[1]->setEnabled(false);
    }
}

// Called after each refill. Empty lists are skipped, since they have no item 0 to select. Stopping
// the timer drops any drag still waiting to start, whose item may be gone.
void Decompo::SelectFirstItems() {
    for (ui::ListBox* list : List1)
        if (list->ListCount() > 0)
            list->SetListIndex(0);
    Timer2->SetEnabled(false);
}

// Keeps the options exclusive: `1 - index` is the other box, disabled while this one is ticked and
// enabled again when it is cleared.
void Decompo::SSCheck1_Click(int index) {
    const bool ticked = SSCheck1[size_t(index)]->Value() == 1;
    SSCheck1[size_t(1 - index)]->setEnabled(!ticked);
}

// Lets through digits, control keys and one decimal separator. Comma and point both become the
// configured separator: with a comma configured, typing a point after 12 gives "12,", and a second
// point is dropped with a beep.
void Decompo::Text_KeyPress(ui::TextBox& box, int& keyAscii) {
    if (keyAscii == ',' || keyAscii == '.') {
        keyAscii = DecimalSeparator.isEmpty() ? '.' : DecimalSeparator.at(0).unicode();
        if (box.Text().contains(DecimalSeparator)) {
            keyAscii = 0;
            ui::Beep();
        }
        return;
    }
    // Codes below 32 are control keys such as Backspace (8), which must pass for editing to work.
    if (keyAscii < 32 || (keyAscii >= '0' && keyAscii <= '9'))
        return;
    // Reached only when the separator is neither a comma nor a point, as those two have returned
    // above.
    if (!DecimalSeparator.isEmpty() && keyAscii == DecimalSeparator.at(0).unicode()) {
        if (box.Text().contains(DecimalSeparator)) {
            keyAscii = 0;
            ui::Beep();
        }
        return;
    }
    keyAscii = 0;
    ui::Beep();
}

// The limits themselves are allowed: 90 passes, and so does 50 + 30 + 15 = 95. The first rule
// broken shows its message, moves the focus to a box concerned and ends the check.
bool Decompo::Validate() {
    if (BoxValue(Text1->Text()) > 90) {
        ui::MsgBox(T("Les charges sociales ne peuvent excéder 90% des coûts salariaux !"), ui::vbCritical, QString());
        Text1->setFocus(Qt::OtherFocusReason);
        return false;
    }
    if (BoxValue(Text2->Text()) + BoxValue(Text3->Text()) + BoxValue(Text4->Text()) > 95) {
        ui::MsgBox(T("La somme des frais généraux, impôts et marges ne peut excéder 95% !"), ui::vbCritical, QString());
        Text2->setFocus(Qt::OtherFocusReason);
        return false;
    }
    return true;
}

// Gives the content in the form WriteSettingsFile takes. Each item goes in with the number of the
// list it is in now, which is how a drag reaches the file.
QStringList Decompo::FileLines() {
    std::vector<std::pair<int, QString>> items;
    // The lists are hidden while their items are walked.
    for (int i = 0; i < 4; ++i) {
        ui::ListBox* list = List1[size_t(i)];
        list->setVisible(false);
        for (int k = 0; k < list->ListCount(); ++k)
            items.emplace_back(i, list->List(k));
        list->setVisible(true);
    }
    // The percentages go in the order Text1 to Text4. Box 1 comes before box 0, matching the
    // parameter order of SetOptions.
    return SettingsLines(items,
                         {BoxValue(Text1->Text()), BoxValue(Text2->Text()), BoxValue(Text3->Text()),
                          BoxValue(Text4->Text())},
                         SSCheck1[1]->Value() == 1, SSCheck1[0]->Value() == 1);
}

void Decompo::Command1_Click(int index) {
    switch (index) {
    case 0:
        LoadDcp();
        break;
    case 1:
        SaveDcp();
        break;
    case 2:
        FillDefaultSet();
        FillDefaultPercents();
        SelectFirstItems();
        Label3->SetCaption(QString());
        break;
    case 3:
        reject();
        break;
    case 5:
        if (!Validate())
            return;
        // Written before accept(), so a failed write leaves the dialog open with the user's
        // entries still in it.
        try {
            WriteSettingsFile(SettingsPath(), FileLines());
        } catch (const basic::Error& e) {
            ui::MsgBox(T("Les paramètres de décomposition n'ont pas pu être enregistrés :") + QStringLiteral("\r") +
                           e.Description(),
                       ui::vbCritical, QString());
            return;
        }
        accept();
        break;
    default:
        break;
    }
}

// Reuses the path last chosen through the current print link, split into folder and file name.
// Without a link or a path, it gives the last quotation's folder and a pattern in place of a name.
void Decompo::StartingPlace(QString& folder, QString& name) const {
    const FramePrintLink* link = CurrentPrintLink();
    const QString shared = link ? const_cast<FramePrintLink*>(link)->SharedDCPFile() : QString();
    if (!shared.isEmpty()) {
        folder = Wendrix::GetDirectoryOfPath(shared);
        name = Wendrix::GetFileNameOfPath(shared);
    } else {
        folder = LastQuotationFolder;
        name = QStringLiteral("*.dcp");
    }
}

void Decompo::LoadDcp() {
    ui::CommonDialog dialog(this);
    StartingPlace(dialog.InitDir, dialog.FileName);
    dialog.DefaultExt = QStringLiteral("DCP");
    dialog.Filter = T("Fichiers décompositions|*.dcp");
    dialog.DialogTitle = T("Charger décomposition");
    dialog.FilterIndex = 1;
    dialog.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNPathMustExist | ui::cdlOFNHideReadOnly |
                   ui::cdlOFNNoReadOnlyReturn;
    if (!dialog.ShowOpen() || dialog.FileName.trimmed().isEmpty())
        return;
    const QString path = dialog.FileName.trimmed();
    // Remembered before the file is read, so the next dialog starts there even when this file
    // turns out unreadable.
    if (FramePrintLink* link = CurrentPrintLink())
        link->SharedDCPFile() = path;
    // A read that throws returns before ShowFile, leaving the dialog's content untouched. An
    // incomplete one goes on: what could be read is shown, then the message. Form_Load instead
    // falls back to the defaults.
    ReadResult read;
    try {
        read = ReadSettingsFile(path);
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "decomposition: the .dcp file cannot be read:" << e.what();
        ui::MsgBox(T("Le fichier spécifié n'est pas dans le format attendu !"), ui::vbCritical, QString());
        return;
    }
    ShowFile(read);
    Label3->SetCaption(path);
    if (!read.complete)
        ui::MsgBox(T("Le fichier spécifié n'est pas dans le format attendu !"), ui::vbCritical, QString());
    SelectFirstItems();
}

// The percentages are checked only after the path is chosen. If Validate refuses them nothing is
// written, but the path stays remembered for the next dialog.
void Decompo::SaveDcp() {
    ui::CommonDialog dialog(this);
    StartingPlace(dialog.InitDir, dialog.FileName);
    dialog.DefaultExt = QStringLiteral("DCP");
    dialog.Filter = T("Fichiers décomposition|*.dcp");
    dialog.DialogTitle = T("Enregistrer décomposition");
    dialog.FilterIndex = 1;
    dialog.Flags = ui::cdlOFNOverwritePrompt | ui::cdlOFNCreatePrompt | ui::cdlOFNHideReadOnly |
                   ui::cdlOFNNoReadOnlyReturn;
    if (!dialog.ShowSave() || dialog.FileName.trimmed().isEmpty())
        return;
    const QString path = dialog.FileName.trimmed();
    if (FramePrintLink* link = CurrentPrintLink())
        link->SharedDCPFile() = path;
    Label3->SetCaption(path);
    if (Validate()) {
        try {
            WriteSettingsFile(path, FileLines());
        } catch (const basic::Error& e) {
            ui::MsgBox(T("Le fichier de décomposition n'a pas pu être enregistré :") + QStringLiteral("\r") +
                           e.Description(),
                       ui::vbCritical, QString());
        }
    }
    SelectFirstItems();
}

// Doesn't drag yet: it notes the list and gives the button 200 ms. A release or a selection change
// within that time stops the timer, so a plain click never becomes a drag.
void Decompo::List1_MouseDown(int index) {
    buttonDown_ = true;
    dragSource_ = List1[size_t(index)];
    Timer2->SetInterval(200);
    Timer2->SetEnabled(true);
}

void Decompo::List1_MouseUp(int) {
    buttonDown_ = false;
    Timer2->SetEnabled(false);
}

void Decompo::List1_Click(int) {
    // A press that changed the selection only selects: no drag starts from it.
    Timer2->SetEnabled(false);
}

// Fires once per press, as it stops itself first. The button must still be down and the list still
// known.
void Decompo::Timer2_Timer() {
    Timer2->SetEnabled(false);
    if (!buttonDown_ || !dragSource_)
        return;
    // Cleared before the drag begins, so a further tick without a new press would return above.
    buttonDown_ = false;
    dragSource_->Drag(ui::vbBeginDrag);
}

// Moves the source list's selected item to the list it is dropped on. A drop on its own list only
// beeps; a source that isn't one of the four lists, or has nothing selected, is ignored.
void Decompo::List1_DragDrop(int index, const ui::DragSource& source) {
    ui::ListBox* target = List1[size_t(index)];
    auto* from = qobject_cast<ui::ListBox*>(source.control.data());
    if (from == target) {
        ui::Beep();
        return;
    }
    if (!from || std::find(List1.begin(), List1.end(), from) == List1.end() || from->ListIndex() < 0)
        return;
    // The index is kept and the text copied before the removal, because afterwards the same index
    // would point at another item or none.
    const int item = from->ListIndex();
    target->AddItem(from->List(item));
    from->RemoveItem(item);
}
