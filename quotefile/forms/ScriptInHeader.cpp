/*
 * Edits a column code and its list of types, exchanged with the caller through DialogText1 to
 * DialogText3. Form_Load tries Restore, which turns the incoming code and list back into a radio
 * button and a selection, and falls back to the first option when they cannot be read. Choosing an
 * option refills List1 with its 100 labels and empties List2; the arrow buttons carry labels
 * between the two lists. Validate_Click then builds the new code from the checked option and the
 * list from the digits inside the List2 labels, so the label format is part of the data path.
 */
#include "quotefile/forms/ScriptInHeader.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/SpecificColumnCodes.h"
#include "platform/ui/metrics/Twips.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The name of entry n of a table of the current quotation; empty without one.
QString NameOf(SpecificColumnCodes::Names names, int n) {
    if (CurrentQuotationSlot < 0 || size_t(CurrentQuotationSlot) >= QuotationSlots.size())
        return {};
    const QuotationSlot& slot = QuotationSlots[size_t(CurrentQuotationSlot)];
    // The source built here holds references into the slot, but it is used and dropped within this
    // statement.
    return ScriptInHeader::NamesOf(slot.SupplyKindNames, slot.HourlyRateNames, slot.CurrencyCodes)(names, n);
}

// Moves the selected items that the other list lacks, then takes out of the source every item
// the target holds.
void Move(QListWidget* from, QListWidget* to) {
    // Both lists stay hidden during the transfer so that they do not repaint for each item.
    from->setVisible(false);
    to->setVisible(false);
    QSet<QString> held;
    for (int i = 0; i < to->count(); ++i)
        held.insert(to->item(i)->text());
    for (QListWidgetItem* item : from->selectedItems())
        if (!held.contains(item->text())) {
            to->addItem(item->text());
            // Recording each text as it is added also stops a second selected item with the same
            // text from being copied.
            held.insert(item->text());
        }
    // Runs from the last row down because taking a row shifts the ones after it. takeItem gives up
    // ownership, hence the delete.
    for (int i = from->count() - 1; i >= 0; --i)
        if (held.contains(from->item(i)->text()))
            delete from->takeItem(i);
    from->setVisible(true);
    to->setVisible(true);
}

} // namespace

ScriptInHeader::ScriptInHeader(QWidget* parent, bool showCheckBox, NameSource names)
    : QDialog(parent), reportVariant_(showCheckBox), names_(std::move(names)) {
    setObjectName(QStringLiteral("ScriptInHeader"));
    setWindowTitle(T("Colonnes à données spécifiques"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* options = new QVBoxLayout;
    // The loop index is the option number used by the code table, Option1 and Option1_Click, so
    // Count must not exceed the size of Option1.
    for (int i = 0; i < SpecificColumnCodes::Count; ++i) {
        auto* b = new QRadioButton(T(SpecificColumnCodes::Table()[size_t(i)].caption), this);
        b->setObjectName(QStringLiteral("Option1_%1").arg(i));
        Option1[size_t(i)] = b;
        options->addWidget(b);
        // clicked is emitted for the user's clicks but not by setChecked, so code that checks a
        // button must call Option1_Click itself.
        connect(b, &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    }
    options->addStretch();
    List1 = new QListWidget(this);
    List2 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List2->setObjectName(QStringLiteral("List2"));
    for (QListWidget* l : {List1, List2}) {
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        // Within one option the labels differ first in their two-digit number, so sorting by text
        // keeps type n on row n of a full List1. Restore depends on this.
        l->setSortingEnabled(true);
    }
    MoveRight = new QPushButton(QStringLiteral(">>"), this);
    MoveLeft = new QPushButton(QStringLiteral("<<"), this);
    Validate = new QPushButton(T("&Valider"), this);
    Close = new QPushButton(T("&Fermer"), this);
    Check1 = new QCheckBox(
        T("Diviser par la quantité de groupe lorsque les fontions 'Grouper à l'impression' sont employées"), this);
    MoveRight->setObjectName(QStringLiteral("MoveRight"));
    MoveLeft->setObjectName(QStringLiteral("MoveLeft"));
    Validate->setObjectName(QStringLiteral("Validate"));
    Close->setObjectName(QStringLiteral("Close"));
    Check1->setObjectName(QStringLiteral("Check1"));
    Validate->setDefault(true);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(MoveRight);
    moves->addWidget(MoveLeft);
    moves->addStretch();
    auto* grid = new QGridLayout(this);
    grid->addLayout(options, 0, 0);
    grid->addWidget(List1, 0, 1);
    grid->addLayout(moves, 0, 2);
    grid->addWidget(List2, 0, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Validate);
    buttons->addWidget(Close);
    grid->addLayout(buttons, 1, 0, 1, 4);
    grid->addWidget(Check1, 2, 0, 1, 4);
    // Validate_Click later tests isHidden(), which reports this explicit hiding and not whether
    // the dialog is on screen.
    Check1->setVisible(showCheckBox);
    resize(ui::ToPixels(9000), ui::ToPixels(showCheckBox ? 5715 : 5130));
    connect(MoveRight, &QPushButton::clicked, this, &ScriptInHeader::MoveRight_Click);
    connect(MoveLeft, &QPushButton::clicked, this, &ScriptInHeader::MoveLeft_Click);
    connect(Validate, &QPushButton::clicked, this, &ScriptInHeader::Validate_Click);
    connect(Close, &QPushButton::clicked, this, &ScriptInHeader::Close_Click);
    Form_Load();
}

ScriptInHeader::NameSource ScriptInHeader::NamesOf(const Table& supply, const Table& labour, const Table& currency) {
    // The tables are captured by reference, and n indexes them unchecked. Labels stays within 1 to
    // 99 and words entry 0 itself.
    return [&supply, &labour, &currency](SpecificColumnCodes::Names names, int n) {
        switch (names) {
        case SpecificColumnCodes::Names::Supply:
            return supply[size_t(n)].trimmed();
        case SpecificColumnCodes::Names::Labour:
            return labour[size_t(n)].trimmed();
        case SpecificColumnCodes::Names::Currency:
            return currency[size_t(n)].trimmed();
        }
        return QString();
    };
}

QStringList ScriptInHeader::Labels(int option, const NameSource& names) {
    const SpecificColumnCodes::Code& c = SpecificColumnCodes::Table()[size_t(option)];
    QStringList labels;
    for (int n = 0; n <= 99; ++n) {
        // Entry 0 gets a fixed "not specified" wording, with its own text for currencies. Other
        // entries ask the given source or, without one, the current quotation.
        const QString name = n > 0 ? (names ? names(c.names, n) : NameOf(c.names, n))
                             : c.names == SpecificColumnCodes::Names::Currency ? T("Monnaie Non spécifiée")
                                                                               : T("Type non spécifié");
        // The number is padded to two digits, so 7 becomes "07". Both the sorting and
        // Validate_Click's extraction need that fixed width.
        labels << T(c.prefix) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) + T(c.measure) + name;
    }
    return labels;
}

void ScriptInHeader::Form_Load() {
    List1->clear();
    List2->clear();
    // Restore can fail after it has already checked an option and selected rows; choosing option 0
    // refills List1 and empties List2, which removes those traces.
    if (!Restore()) {
        Option1[0]->setChecked(true);
        Option1_Click(0);
    }
    DialogText1.clear();
}

bool ScriptInHeader::Restore() {
    // The shortest list with one type, such as "ID:07", has five characters.
    if (DialogText2.size() != 5 || DialogText3.size() <= 4)
        return false;
    Check1->setChecked(true);
    QString code = DialogText2.toUpper();
    // Only the report generator keeps the "+" codes, those not divided by the group quantity.
    const bool undivided = reportVariant_ && code.at(2) == QLatin1Char('+');
    // The lookup below takes the dash form, so the plus sign is remembered in undivided and
    // replaced first. Without reportVariant_ the code goes to the lookup unchanged.
    if (undivided)
        code[2] = QLatin1Char('-');
    const std::optional<int> option = SpecificColumnCodes::OptionOfDashCode(code);
    const std::optional<std::vector<int>> types = SpecificColumnCodes::ParseTypeList(DialogText3);
    if (!option || !types)
        return false;
    Option1[size_t(*option)]->setChecked(true);
    // Fills List1, and so must run before the types are selected by row.
    Option1_Click(*option);
    if (undivided)
        Check1->setChecked(false);
    for (int n : *types) {
        // One number outside the rows rejects the whole list, and Form_Load then starts from the
        // first option.
        if (n < 0 || n >= List1->count())
            return false;
        List1->item(n)->setSelected(true);
    }
    MoveRight_Click();
    return true;
}

void ScriptInHeader::Option1_Click(int index) {
    option_ = index;
    // Changing the option discards the types already chosen, since their labels belong to the
    // former option.
    List1->clear();
    List2->clear();
    List1->addItems(Labels(index, names_));
}

void ScriptInHeader::MoveRight_Click() {
    Move(List1, List2);
}

void ScriptInHeader::MoveLeft_Click() {
    Move(List2, List1);
}

void ScriptInHeader::Validate_Click() {
    // With nothing chosen this acts as a cancel: DialogText1 stays empty from Form_Load, and the
    // incoming code and list are left unchanged.
    if (List2->count() == 0) {
        reject();
        return;
    }
    // Where the box is hidden it stays as the opening left it: ticked, the "-" form.
    const bool divide = Check1->isHidden() || Check1->isChecked();
    int option = 0;
    // The last option is not tested: it is the result when none before it is checked.
    while (option < SpecificColumnCodes::Count - 1 && !Option1[size_t(option)]->isChecked())
        ++option;
    DialogText1 = QStringLiteral("OK");
    DialogText2 = SpecificColumnCodes::CodeOf(option, divide);
    QString list = QStringLiteral("ID:");
    for (int i = 0; i < List2->count(); ++i) {
        const QString label = List2->item(i)->text();
        // Takes the two characters after the label's first space, so the translated prefix must
        // have its first space right before the number. Chosen types 03 and 12 give "ID:0312", in
        // ascending order because List2 is sorted.
        list += label.mid(label.indexOf(QLatin1Char(' ')) + 1, 2);
    }
    DialogText3 = list;
    accept();
}

void ScriptInHeader::Close_Click() {
    reject();
}
