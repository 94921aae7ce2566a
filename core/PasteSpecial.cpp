/*
 * Builds the dialog that asks how to paste and hands the choice back as a text in a global. The
 * constructor reads the caller's limits from DialogText2 and DialogText3, so both must be set
 * before the dialog is created. Command1_Click then writes the answer into DialogText2, and
 * ChosenKind lets the caller turn that text into a copy kind.
 */
#include "core/PasteSpecial.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

PasteSpecial::PasteSpecial(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PasteSpecial"));
    setWindowTitle(T("Collage spécial"));
    Options = new ui::OptionGroup(this);
    const char* const captions[] = {
        "Coller tout", "Ne coller que le format", "Ne coller que les formules", "Ne coller que les valeurs",
        "Coller tout à partir du presse papier Windows (Ms Excel, graphiques...)"};
    auto* layout = new QVBoxLayout(this);
    // The position i ties together the captions, Option1, the group's numbering, the Option
    // enumerators and the answers in Command1_Click; a new option must take the same place in all
    // of them.
    for (int i = 0; i < int(Option1.size()); ++i) {
        Option1[size_t(i)] = new ui::OptionButton(T(captions[i]), this);
        Option1[size_t(i)]->setObjectName(QStringLiteral("Option1_%1").arg(i));
        Options->Add(Option1[size_t(i)]);
        layout->addWidget(Option1[size_t(i)]);
    }
    layout->addLayout(ui::AddDialogButtons(*this, Command1, T("&Coller"), Command2, T("&Annuler")));
    connect(Command1, &ui::CommandButton::Click, this, &PasteSpecial::Command1_Click);
    connect(Command2, &ui::CommandButton::Click, this, &PasteSpecial::Command2_Click);

    // What the caller allows, read once as the dialog loads; the answer starts empty.
    const bool formulasOnly = DialogText2 == QLatin1String("LOCKENVIRON");
    // Request and answer share DialogText2, so the request has to be read before this clears it. A
    // dialog closed by its close box therefore leaves an empty answer.
    DialogText2.clear();
    Options->SetEnabled(All, !formulasOnly);
    Options->SetEnabled(Format, !formulasOnly);
    Options->SetEnabled(GeneralClip, DialogText3 == QLatin1String("ALLOW"));
    // The first option the caller allows is the one chosen at first, so that "&Coller" never
    // answers with a paste the caller has just forbidden.
    Options->SetValue(formulasOnly ? Formulas : All, true);
    adjustSize();
    ui::CenterOnScreen(*this);
}

void PasteSpecial::Command1_Click() {
    static const char* const answers[] = {"PasteAll", "PasteFormat", "PasteFormulas", "PasteValues",
                                          "PasteFromGeneralClip"};
    // A negative number means that no option is chosen; the dialog is then still accepted, with
    // the answer left empty.
    const int chosen = Options->Selected();
    // A disabled option cannot be the answer, whatever set it.
    if (chosen >= 0 && Option1[size_t(chosen)]->isEnabled())
        DialogText2 = QString::fromLatin1(answers[chosen]);
    accept();
}

void PasteSpecial::Command2_Click() {
    DialogText2.clear();
    reject();
}

// Compares the whole text with regard to case. "PasteFromGeneralClip" gives none just as an empty
// answer does, so a caller must look at the text itself to tell those two apart.
std::optional<sheet::CopyKind> PasteSpecial::ChosenKind(const QString& answer) {
    struct Answer {
        const char* text;
        sheet::CopyKind kind;
    };
    static const Answer answers[] = {{"PasteAll", sheet::CopyKind::All},
                                     {"PasteFormat", sheet::CopyKind::Formats},
                                     {"PasteFormulas", sheet::CopyKind::Formulas},
                                     {"PasteValues", sheet::CopyKind::Values}};
    for (const Answer& a : answers)
        if (answer == QLatin1String(a.text))
            return a.kind;
    return std::nullopt;
}
