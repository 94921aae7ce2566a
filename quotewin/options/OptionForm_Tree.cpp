// The tabs "Ar&borescence" and "En&vironnement" of the options dialog: the look of the task tree,
// the structure lock, the rule of quantities one in branches, the labels of new tasks, and which
// environment sheets show as tabs and under which names.
#include "quotewin/options/OptionForm.h"

#include "core/ForMainOnly_PriceMarks.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/Profile.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

QLabel* Note(QWidget* frame, const char* caption) {
    auto* label = new QLabel(T(caption), frame);
    label->setWordWrap(true);
    frame->layout()->addWidget(label);
    return label;
}

// Keeps the keys a label may take: printable ASCII, backspace and tab.
class LabelKeys : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key before the edit sees it; returning false lets it through.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text, such as the arrows, must pass or the user could not move in the
        // field.
        if (text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab)
            return false;
        // Codes 32 to 126 run from the space to the tilde. An accented letter such as é, code 233,
        // falls outside and is refused with a beep.
        if (text.size() == 1 && text[0].unicode() >= 32 && text[0].unicode() <= 126)
            return false;
        ui::Beep();
        return true;
    }
};

// The environment workbook of the window, when it has one.
sheet::Workbook* EnvironmentOf(QuotationSettingsLink* link) {
    // A null link is allowed, as the cast then gives null too. Callers must test the result, which
    // is also null when the window has no environment workbook.
    auto* window = dynamic_cast<Poste*>(link);
    return window && window->State().EnvironBook ? &window->EnvironmentWorkbook() : nullptr;
}

} // namespace

// One table serves both loading and storing, so the two cannot drift apart. Each entry ties a
// check box to a word (0 for EnvirWord, 1 for SecondEnvirWord, 2 for ThirdEnvirWord) and a bit;
// inverted means that a set bit hides the tab. Boxes 2 and 3 have no entry because the user cannot
// switch them.
const std::vector<OptionForm::SheetTabBit>& OptionForm::SheetTabBits() {
    static const std::vector<SheetTabBit> bits = [] {
        std::vector<SheetTabBit> b = {{0, 1, 1, true},  {1, 1, 2, true},  {4, 0, 1, false}, {5, 0, 2, false},
                                      {6, 0, 4, false}, {7, 1, 4, true},  {8, 1, 8, true}};
        // Box 20 gets bit 32 and box 28 gets bit 8192, all in the second word.
        for (int box = 20; box <= 28; ++box)
            b.push_back({box, 1, int16_t(32 << (box - 20)), false});
        // The third word starts again at bit 1: box 29 gets 1 and box 37 gets 256.
        for (int box = 29; box <= 37; ++box)
            b.push_back({box, 2, int16_t(1 << (box - 29)), false});
        return b;
    }();
    return bits;
}

QString OptionForm::DesignedSheetCaption(int box) {
    static const char* const first[9] = {"Calcul1",     "Calcul2",           "Personnel", "Fournitures",
                                         "Fabricants",  "Familles",          "Champ utilisateur", "Monnaies",
                                         "Champs personnalisés"};
    if (box >= 0 && box < 9)
        return QString::fromUtf8(first[box]);
    // Free sheets count from 01: box 20 gives number 01 and box 37 gives 18. The numbers 9 to 19
    // belong to no box and give an empty caption.
    return box >= 20 && box <= 37 ? QString::fromUtf8("Feuille libre N°%1").arg(box - 19, 2, 10, QLatin1Char('0'))
                                  : QString();
}

void OptionForm::BuildTreeTabs() {
    QWidget* tree = Page(TreeTab);
    new QVBoxLayout(tree);
    auto* structure = new QGroupBox(T("Structure arborescencente des postes"), tree);
    new QVBoxLayout(structure);
    tree->layout()->addWidget(structure);
    auto* styles = new QButtonGroup(structure);
    static const char* const captions[4] = {"Lignes, images et textes", "Lignes et textes", "Images et textes",
                                            "Textes seuls"};
    for (int i = 0; i < 4; ++i) {
        SSOption1[size_t(i)] = new QRadioButton(T(captions[i]), structure);
        SSOption1[size_t(i)]->setObjectName(QStringLiteral("SSOption1_%1").arg(i));
        structure->layout()->addWidget(SSOption1[size_t(i)]);
        // The group id is the style number itself, which the click handler below passes on to the
        // tree.
        styles->addButton(SSOption1[size_t(i)], i);
    }
    SSCheck14 = new QCheckBox(T("Verrouiller la structue du devis"), structure);
    SSCheck14->setObjectName(QStringLiteral("SSCheck14"));
    structure->layout()->addWidget(SSCheck14);
    Note(structure, "(empêcher les glisser/déplacer créations et destructions de postes ou de branches)");
    SSCheck1 = new QCheckBox(T("Interdire les quantités différentes de 1 dans les branches"), structure);
    SSCheck1->setObjectName(QStringLiteral("SSCheck1"));
    structure->layout()->addWidget(SSCheck1);
    Note(structure, "(les quantités entrées sont vérifiées et éventuellement corrigées à chaque recalcul)");
    auto* numbering = new QGroupBox(T("Numérotation automatique"), tree);
    new QVBoxLayout(numbering);
    tree->layout()->addWidget(numbering);
    // One filter serves both edits; the dialog owns it.
    auto* keys = new LabelKeys(this);
    // The loop runs over the addresses of the two members, so each pass creates the edit that the
    // member then points to.
    for (auto [edit, caption, name] : {std::tuple{&Text6, "Item d'un nouveau poste", "Text6"},
                                       std::tuple{&Text7, "Extension d'item d'un nouveau sous-poste", "Text7"}}) {
        Note(numbering, caption);
        *edit = new QLineEdit(numbering);
        (*edit)->setObjectName(QString::fromLatin1(name));
        (*edit)->installEventFilter(keys);
        numbering->layout()->addWidget(*edit);
    }
    qobject_cast<QVBoxLayout*>(tree->layout())->addStretch();

    QWidget* tabs = Page(EnvironmentTab);
    new QVBoxLayout(tabs);
    auto* frame = new QGroupBox(T("Visualiser et rafraîchir les onglets"), tabs);
    auto* grid = new QGridLayout(frame);
    tabs->layout()->addWidget(frame);
    int placed = 0;
    // The gap from 9 to 19 leaves those slots of Envir null, which is why later loops over all
    // boxes test the pointer first.
    for (int box = 0; box <= 37; ++box) {
        if (box > 8 && box < 20)
            continue;
        Envir[size_t(box)] = new QCheckBox(DesignedSheetCaption(box), frame);
        Envir[size_t(box)]->setObjectName(QStringLiteral("Envir%1").arg(box));
        Envir[size_t(box)]->installEventFilter(this);
        // Fills downwards, 14 boxes to a column: the sixteenth box, with placed at 15, lands in
        // row 1 of column 1.
        grid->addWidget(Envir[size_t(box)], placed % 14, placed / 14);
        ++placed;
    }
    auto* rename = new QWidget(tabs);
    auto* row = new QHBoxLayout(rename);
    Label12 = new QLabel(T("Nom de l'onglet :"), rename);
    row->addWidget(Label12);
    Text1 = new QLineEdit(rename);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setMaxLength(25);
    row->addWidget(Text1, 1);
    Command3 = new QPushButton(T("&Appliquer le nouveau nom"), rename);
    Command3->setObjectName(QStringLiteral("Command3"));
    row->addWidget(Command3);
    tabs->layout()->addWidget(rename);
    qobject_cast<QVBoxLayout*>(tabs->layout())->addStretch();

    QuotationSettingsLink* link = CurrentQuotationSettings();
    // Leaving here keeps TabBoxesLoaded unset, so the focus and rename handlers stay idle.
    if (!link) {
        tree->setEnabled(false);
        tabs->setEnabled(false);
        return;
    }
    const QuotationParameters& p = link->Parameters();
    // The tree takes its look at once, whether or not the dialog is kept.
    connect(styles, &QButtonGroup::idClicked, this, [](int style) {
        // The window is looked up afresh on every click instead of being held by the lambda.
        if (auto* window = dynamic_cast<Poste*>(CurrentQuotationSettings()))
            window->Tree().ApplyTreeStyle(int16_t(style));
    });
    // click() is used because setChecked would not emit idClicked. The connection above must
    // therefore exist already, and the tree receives its stored style as the dialog opens. A style
    // outside 0 to 3 counts as 0.
    SSOption1[size_t(p.Arbore >= 0 && p.Arbore <= 3 ? p.Arbore : 0)]->click();
    SSCheck14->setChecked(p.LockTheStructure);
    SSCheck1->setChecked(p.ProhibitsQtyDiffOne);
    // Remembered so that ApplyQuantityRule can tell whether the user really changed the rule.
    QuantityOneAtOpening = p.ProhibitsQtyDiffOne;
    Text6->setText(NewTaskLabel);
    Text7->setText(NewSubTaskLabel);
    const sheet::Workbook* book = EnvironmentOf(link);
    for (int box = 0; box <= 37; ++box) {
        QCheckBox* envir = Envir[size_t(box)];
        if (!envir)
            continue;
        const int sheet = SheetOfBox(box);
        const bool exists = book && sheet <= book->NumSheets();
        if (exists)
            envir->setText(book->SheetName(sheet));
        // Boxes 2 and 3 stay checked and locked; the others can be used only if the workbook has
        // their sheet.
        envir->setEnabled(exists && box != 2 && box != 3);
        envir->setChecked(box == 2 || box == 3);
    }
    const int16_t words[3] = {p.EnvirWord, p.SecondEnvirWord, p.ThirdEnvirWord};
    // A box is checked when its bit differs from inverted. Bit 1 set in EnvirWord checks box 4,
    // while bit 1 set in SecondEnvirWord clears box 0.
    for (const SheetTabBit& b : SheetTabBits())
        Envir[size_t(b.box)]->setChecked(((words[b.word] & b.bit) != 0) != b.inverted);
    connect(Text1, &QLineEdit::textChanged, this,
            [this](const QString& text) { Command3->setEnabled(FocusedBox >= 0 && text != FocusedCaption); });
    connect(Command3, &QPushButton::clicked, this, &OptionForm::RenameClicked);
    // Needs the captions and enabled states set above, since it copies them into the rename row.
    EnvirFocused(0);
    TabBoxesLoaded = true;
}

void OptionForm::EnvirFocused(int box) {
    FocusedBox = box;
    // Must be set before Text1 changes: setText emits textChanged, whose handler compares the new
    // text with this caption.
    FocusedCaption = Envir[size_t(box)]->text();
    const bool renamable = SheetMayBeRenamed(SheetOfBox(box)) && Envir[size_t(box)]->isEnabled();
    Text1->setText(FocusedCaption);
    Text1->setEnabled(renamable);
    Label12->setEnabled(renamable);
    // Needed after setText, because Text1 cuts a caption longer than 25 characters; the cut text
    // differs from FocusedCaption and the handler would have enabled the button.
    Command3->setEnabled(false);
}

// Checks the name and keeps it in PendingNames. The workbook itself is not touched until
// ApplyPendingNames runs.
void OptionForm::RenameClicked() {
    if (!TabBoxesLoaded || FocusedBox < 0)
        return;
    const QString name = Text1->text().trimmed();
    if (name.isEmpty()) {
        ui::Beep();
        return;
    }
    // Compares with the captions on screen, so names still pending count as taken. Case is
    // ignored, but the focused box is left out, which lets a user change just the case of its
    // name.
    for (int box = 0; box <= 37; ++box)
        if (Envir[size_t(box)] && box != FocusedBox &&
            Envir[size_t(box)]->text().trimmed().compare(name, Qt::CaseInsensitive) == 0) {
            ui::MsgBox(T("Ce nom est déjà utilisé pour nommer un onglet !"), ui::vbExclamation, T("Nom déjà utilisé"));
            return;
        }
    // The characters a sheet name cannot hold are told now, not at Ok.
    static const QString refused = QStringLiteral("[]:*?/\\");
    for (QChar c : name)
        if (refused.contains(c) || name.startsWith(QLatin1Char('\''))) {
            ui::MsgBox(T("Un nom d'onglet ne peut contenir aucun des caractères [ ] : * ? / \\ ni commencer par une "
                         "apostrophe."),
                       ui::vbExclamation, T("Nom d'onglet incorrect"));
            return;
        }
    // Indexed by sheet number, not by box number, as ApplyPendingNames walks the sheets.
    PendingNames[size_t(SheetOfBox(FocusedBox))] = name;
    // The caption must follow at once, or the duplicate check would miss this name the next time.
    Envir[size_t(FocusedBox)]->setText(name);
    FocusedCaption = name;
    Command3->setEnabled(false);
}

// Returns false in every case, so the check box still handles its own focus event.
bool OptionForm::EnvirFocusEvent(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::FocusIn)
        return false;
    for (int box = 0; box <= 37; ++box)
        if (Envir[size_t(box)] == watched) {
            // A box may get the focus before its name is loaded; that is ignored.
            if (TabBoxesLoaded)
                EnvirFocused(box);
            break;
        }
    return false;
}

// Reverse of the loading loop, through the same table. All boxes named there must exist, so
// BuildTreeTabs has to have run.
void OptionForm::ApplySheetTabWords(QuotationParameters& p) const {
    // Only bits 1, 2 and 4 of EnvirWord belong to tabs. The rest, such as the method bit 0x2000,
    // is carried over, while the other two words are built from zero.
    int words[3] = {p.EnvirWord & ~(1 | 2 | 4), 0, 0};
    // For an inverted entry the unchecked box sets the bit: clearing box 0 puts bit 1 into the
    // second word.
    for (const SheetTabBit& b : SheetTabBits())
        if (Envir[size_t(b.box)]->isChecked() != b.inverted)
            words[b.word] |= b.bit;
    p.EnvirWord = int16_t(words[0]);
    p.SecondEnvirWord = int16_t(words[1]);
    p.ThirdEnvirWord = int16_t(words[2]);
}

// Returns true as soon as one sheet was renamed, even if others failed, so the result does not
// mean that every name was accepted.
bool OptionForm::ApplyPendingNames(Poste& window) {
    sheet::Workbook* book = EnvironmentOf(&window);
    if (!book)
        return false;
    bool renamed = false;
    QStringList failed;
    for (int sheet = 1; sheet <= 37; ++sheet) {
        const QString& name = PendingNames[size_t(sheet)];
        if (name.isEmpty())
            continue;
        // Caught for each sheet, so one refused name does not stop the rest. The failures are
        // gathered into a single message.
        try {
            book->SetSheetName(sheet, name);
            renamed = true;
        } catch (const std::exception& e) {
            failed << QStringLiteral("%1 (%2)").arg(name, QString::fromUtf8(e.what()));
        }
    }
    if (!failed.isEmpty())
        ui::MsgBox(T("Ces onglets n'ont pas pu être renommés :") + QStringLiteral("\r\n") +
                       failed.join(QStringLiteral("\r\n")),
                   ui::vbExclamation);
    return renamed;
}

void OptionForm::ApplyTreeChoices(Poste& window) {
    int style = 0;
    for (int i = 0; i < 4; ++i)
        if (SSOption1[size_t(i)]->isChecked()) {
            style = i;
            break;
        }
    window.Arbore = int16_t(style);
    // An unchanged label costs no write. The label is replaced before the file is written, so it
    // holds the new text even when the write fails and the user is told.
    const auto store = [](QLineEdit* edit, QString& label, const char* key) {
        if (edit->text() == label)
            return;
        label = edit->text();
        if (!winsys::WritePrivateProfileString(QStringLiteral("NewTask"), QString::fromLatin1(key), label,
                                               QStringLiteral("ZXV.INI")))
            ui::MsgBox(T("Le libellé des nouveaux postes n'a pas pu être enregistré dans le fichier ZXV.INI."),
                       ui::vbExclamation);
    };
    store(Text6, NewTaskLabel, "TextTask");
    store(Text7, NewSubTaskLabel, "TextSTask");
}

// Acts only on a real change since opening. Switching the rule on also calls SetGlobalPVIsWrong,
// with its journal entry first; switching it off just stores the flag.
void OptionForm::ApplyQuantityRule(Poste& window) {
    if (SSCheck1->isChecked() == QuantityOneAtOpening)
        return;
    window.ProhibitsQtyDiffOne = SSCheck1->isChecked();
    if (window.ProhibitsQtyDiffOne) {
        window.State().Journal(QStringLiteral("SetGlobalPVIsWrong(-1)"));
        ForMainOnly::SetGlobalPVIsWrong(-1);
    }
}
