/*
 * Offers the defined names of a workbook in a list and acts on the chosen one: typed as a formula
 * into the active cell, or bound as a variable to a cell reference. ShowOver builds the dialog and
 * runs it modally. The constructor reads the shared dialog values, so the caller must set them
 * beforehand, and fills the list from Book through NamesFor. Command1_Click then asks Book for the
 * workbook again, uses it according to the context and closes the dialog.
 */
#include "bases/articles/PasteName.h"

#include "bases/Log.h"
#include "bases/articles/ArticleSideWindow.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/WorkSheet.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/Unload.h"
#include "platform/winsys/System.h"
#include "quotefile/QuotationFileLink.h"
#include "quotefile/QuotationFileWindow.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ListArtMatrixTables;

namespace {

// The name's first characters compared with the prefix as they are written; a shorter name
// never has it.
bool Begins(const QString& name, const QString& prefix) {
    return name.size() >= prefix.size() && name.left(prefix.size()) == prefix;
}

// The text is returned untranslated; the constructor passes it through T.
const char* EmptyListText(PasteName::Context context) {
    switch (context) {
    case PasteName::Context::Sheet:
        return "Aucun nom n'est défini dans cet article !";
    case PasteName::Context::Quotation:
        return "Aucun nom n'est défini dans cette feuille !";
    case PasteName::Context::GroupFormulas:
        return "Aucun nom n'est défini dans ce groupe !";
    case PasteName::Context::GroupVariables:
        break;
    }
    return "Aucune variable d'environnement n'est définie dans ce projet !";
}

} // namespace

PasteName::PasteName(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PasteName"));
    // The order of the tests matters: DialogText9 wins over the other two, and DialogText6 counts
    // only once DialogText5 has said "INGROUPS".
    if (DialogText9 == QLatin1String("INWORKSHEET"))
        context_ = Context::Sheet;
    else if (DialogText5 != QLatin1String("INGROUPS"))
        context_ = Context::Quotation;
    else if (DialogText6 != QLatin1String("TOWRITE"))
        context_ = Context::GroupFormulas;
    else
        context_ = Context::GroupVariables;
    // Copied at the load, so that Command1_Click does not depend on the shared values still being
    // the same when the button is pressed.
    groupWindow_ = int(DialogNumber6);
    reference_ = DialogText7;

    const bool writing = context_ == Context::GroupVariables;
    setWindowTitle(writing ? T("Inscrire une variable...") : T("Coller un nom"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    Command1 = new QPushButton(writing ? T("&Inscrire") : T("&Coller le nom"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(T("&Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List1);
    layout->addWidget(Command1);
    layout->addWidget(Command2);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
    connect(List1, &QListWidget::itemDoubleClicked, this, [this] { Command1_Click(); });

    // The list, as its activation fills it.
    try {
        // Without a workbook the list stays empty and the user gets the same message as for a
        // workbook without names.
        if (const sheet::Workbook* book = Book())
            List1->addItems(NamesFor(*book, context_));
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "names not listed:" << e.Description();
    }
    if (List1->count() == 0) {
        ui::MsgBox(T(EmptyListText(context_)), ui::vbExclamation);
        ui::Unload(*this);
    }
}

QStringList PasteName::NamesFor(const sheet::Workbook& book, Context context) {
    QStringList names;
    for (const auto& [key, entry] : book.DefinedNames().Names()) {
        const QString name = entry.name.trimmed();
        switch (context) {
        case Context::GroupFormulas:
            // Names beginning with WRITE_ are the bindings made in the GroupVariables context, so
            // they are not offered for formulas.
            if (!Begins(name, QStringLiteral("WRITE_")))
                names << name;
            break;
        case Context::GroupVariables:
            // The list shows the name to be created, not the one found: ENV_WIDTH is offered as
            // WRITE_ENV_WIDTH. Once bound, that name begins with WRITE_ and not ENV_, so it is not
            // offered a second time with a doubled prefix.
            if (Begins(name, QStringLiteral("ENV_")))
                names << QStringLiteral("WRITE_") + name;
            break;
        default:
            names << name;
            break;
        }
    }
    names.sort(Qt::CaseInsensitive);
    return names;
}

// Looked up at each call and not stored, because the window or quotation may have gone since the
// list was filled. Null means that there is nothing to work on; a window of another type also
// gives null through qobject_cast.
sheet::Workbook* PasteName::Book() const {
    switch (context_) {
    case Context::Sheet:
        if (auto* w = qobject_cast<WorkSheet*>(ArticleSideWindow::Loaded(ArticleSideWindow::Kind::Calc)))
            return &w->F1Book1->Book();
        return nullptr;
    case Context::Quotation:
        if (QuotationFileLink* link = CurrentQuotationFile())
            return &link->EnvironmentWorkbook();
        return nullptr;
    case Context::GroupFormulas:
    case Context::GroupVariables:
        break;
    }
    // The number comes from a shared value, so it is checked against the slots before it serves as
    // an index.
    if (groupWindow_ < 0 || size_t(groupWindow_) >= GroupBaseSlots.size() ||
        !GroupBaseSlots[size_t(groupWindow_)].GroupWindowInUse)
        return nullptr;
    auto* group = qobject_cast<ListGroupMatrix*>(GroupBaseSlots[size_t(groupWindow_)].GroupBaseWindows);
    return group ? &group->F1BookGROUP[1]->Book() : nullptr;
}

void PasteName::Command1_Click() {
    const QString name = List1->currentItem() ? List1->currentItem()->text().trimmed() : QString();
    if (name.isEmpty()) {
        ui::MsgBox(T("Acune valeur n'est sélectionnée !"), ui::vbExclamation, T("Pas de sélection"));
        return;
    }
    sheet::Workbook* book = Book();
    if (!book) {
        reject();
        return;
    }
    if (context_ == Context::GroupVariables) {
        try {
            // Sheet 1 is made current before the name is bound. An earlier binding of the same
            // variable is deleted first, so choosing it again moves it to the new reference.
            book->SetSheet(1);
            if (book->DefinedNames().HasName(name))
                book->DefinedNames().DeleteDefinedName(name);
            book->DefinedNames().SetDefinedName(name, reference_);
        } catch (const basic::Error& e) {
            qCInfo(lcBases) << "variable" << name << "not bound to" << reference_ << ":" << e.Description();
        }
        accept();
        return;
    }
    try {
        book->SetActiveCellEntry(QStringLiteral("=") + name, true);
        // Reached only when the entry succeeded, since a refused one throws: the quotation is
        // marked for saving only after a real change.
        if (context_ == Context::Quotation) {
            if (QuotationFileLink* link = CurrentQuotationFile())
                link->SetRecordEnvironSheet(true);
            if (QuotationFileWindow* window = CurrentQuotationFileWindow())
                window->MarkNeedToSave();
        }
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "name" << name << "not pasted:" << e.Description();
        ui::MsgBox(T("Vous ne pouvez coller un nom dans des cellules verrouillées."), ui::vbExclamation);
    }
    accept();
}

void PasteName::ShowOver(QWidget& caller) {
    PasteName dialog(&caller);
    // Over the caller's window when it is one; where it stands otherwise.
    const QRect over = caller.isWindow() ? caller.frameGeometry() : caller.window()->frameGeometry();
    // The dialog has not been shown yet, so its size hint stands in for its final size.
    const QSize size = dialog.sizeHint();
    const int t = winsys::kTwipsPerPixel;
    // The centring functions work in twips: pixels are multiplied on the way in and the result
    // divided on the way out.
    dialog.move(Wendrix::GetCenteredLeft(over.left() * t, over.width() * t, size.width() * t) / t,
                Wendrix::GetCenteredTop(over.top() * t, over.height() * t, size.height() * t) / t);
    ui::ShowModal(dialog, caller);
}
