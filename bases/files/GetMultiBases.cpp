/*
 * Lists the *.ZXB files of the current data folder and lets the user mark several of them. The
 * constructor fills the list, and Command1_Click joins the marked names into DialogText1, through
 * which the result leaves the dialog.
 */
#include "bases/files/GetMultiBases.h"

#include "bases/Log.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

GetMultiBases::GetMultiBases(QWidget* parent)
    : QDialog(parent), List1(new ui::ListBox(this)), Command1(new QPushButton(T("&Ok"), this)),
      Command2(new QPushButton(T("&Annuler"), this)) {
    setObjectName(QStringLiteral("GetMultiBases"));
    setWindowTitle(T("Bases à traiter"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    List1->setObjectName(QStringLiteral("List1"));
    List1->SetMultiSelect(ui::vbMultiSelectExtended);
    Command1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(List1);
    layout->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &GetMultiBases::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);

    // Cleared up front, so a cancel leaves an empty result.
    DialogText1.clear();
    // A folder number outside 1 to 10 falls back to folder 1, so 0 and 11 both give 1.
    const int n = CurrentPathNumber < 1 || CurrentPathNumber > 10 ? 1 : CurrentPathNumber;
    try {
        // Dir with a pattern starts the listing, Dir without one continues it, and an empty name
        // ends it.
        for (QString f = fs::Dir(DataPaths[n] + QStringLiteral("*.ZXB")); !f.isEmpty(); f = fs::Dir())
            List1->AddItem(basic::ProperCase(f));
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "bases to process: folder not listed:" << DataPaths[n] << e.what();
    }
    if (List1->ListCount() > 0)
        List1->SetSelected(0, true);
    adjustSize();
    ui::CenterOnScreen(*this);
}

void GetMultiBases::Command1_Click() {
    // The separator also follows the last name: two marked lines give "A ; B ; ". With nothing
    // marked the result is empty, as after a cancel.
    QString out;
    for (int i = 0; i < List1->ListCount(); ++i)
        if (List1->Selected(i))
            out += List1->List(i) + QStringLiteral(" ; ");
    DialogText1 = out;
    accept();
}
