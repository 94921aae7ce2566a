/*
 * Fills a frameless popup with profile names, either from the saved personal list or from the
 * *.PFL files of the program folder, and turns the chosen row or button into a text answer. Both
 * listing methods empty DialogText1, rebuild the rows and ProfilePaths together through AddEntry,
 * then let ArrangeList size the window to the row count. A choice ends in Answer, which closes
 * with accept() even for a cancel, so a caller has to tell the outcomes apart by DialogText1.
 */
#include "reportgen/window/EmulateListBox.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/metrics/Twips.h"
#include "reportgen/window/ReportGen.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

const QString kShowGeneric = QStringLiteral("Afficher les profils génériques");
const QString kShowPersonal = QStringLiteral("Afficher les profils personnalisés");
constexpr int kButtonHeight = 255;
constexpr int kButtonStep = 240;

} // namespace

EmulateListBox::EmulateListBox(QWidget* reportWindow) : QDialog(reportWindow) {
    setObjectName(QStringLiteral("EmulateListBox"));
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    Command4 = new QPushButton(T(kShowGeneric), this);
    Command4->setObjectName(QStringLiteral("Command4"));
    Command1 = new QPushButton(T(QStringLiteral("Charger un fichier profil...")), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(T(QStringLiteral("Purger la liste de profils")), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command3 = new QPushButton(T(QStringLiteral("&Annuler")), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    connect(Command1, &QPushButton::clicked, this, [this] { Answer(QStringLiteral(":LOADPROFIL")); });
    connect(Command2, &QPushButton::clicked, this, [this] { Answer(QStringLiteral(":CLEARPROFIL")); });
    connect(Command3, &QPushButton::clicked, this, [this] { Answer(QString()); });
    connect(Command4, &QPushButton::clicked, this, [this] {
        // The caption is the only record of which list is shown: it names the other one. The test
        // compares translated texts, so the two captions must still differ after translation.
        const bool toGeneric = Command4->text() == T(kShowGeneric);
        Command4->setText(T(toGeneric ? kShowPersonal : kShowGeneric));
        Command1->setEnabled(!toGeneric);
        Command2->setEnabled(!toGeneric);
        if (toGeneric)
            ListGenericProfiles();
        else
            ListPersonalProfiles();
        List1->setFocus();
    });
    connect(List1, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        // The row number is the key into ProfilePaths, so the rows must not be sorted on their
        // own. A row outside it gives the same empty answer as a cancel.
        const int row = List1->row(item);
        Answer(row >= 0 && row < ProfilePaths.size() ? ProfilePaths[row] : QString());
    });
    // A single click chooses the entry, through the same handler as activation from the keyboard.
    connect(List1, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { emit List1->itemActivated(item); });
    if (reportWindow)
        move(reportWindow->geometry().topLeft() + QPoint(ui::ToPixels(520), ui::ToPixels(750)));
    // Comes last because it ends in ArrangeList, which needs the list and the four buttons to
    // exist.
    ListPersonalProfiles();
}

void EmulateListBox::Answer(const QString& text) {
    DialogText1 = text;
    accept();
}

void EmulateListBox::keyPressEvent(QKeyEvent* e) {
    // Escape is caught here so that DialogText1 is emptied too; QDialog's own handling would only
    // reject the dialog.
    if (e->key() == Qt::Key_Escape) {
        Answer(QString());
        return;
    }
    QDialog::keyPressEvent(e);
}

QString EmulateListBox::ShownFolder(const QString& folder) {
    // Three dots and 20 characters make 23, the longest folder shown whole: one of 24 characters
    // comes out with 23.
    const QString shortened = folder.size() > 23 ? QStringLiteral("...") + folder.right(20) : folder;
    return basic::ProperCase(shortened);
}

int EmulateListBox::ListHeightFor(int entries) {
    if (entries == 0)
        return 255;
    // 10 entries give 195 * 10 + 60 = 2010 twips and 29 give 5715; from 30 on the height stays at
    // 6105 and longer lists scroll.
    return entries < 30 ? 195 * entries + 60 : 6105;
}

void EmulateListBox::AddEntry(const QString& name, const QString& folder, const QString& path) {
    List1->addItem(basic::ProperCase(name) + QStringLiteral("    [") + ShownFolder(folder) + QLatin1Char(']'));
    ProfilePaths << path;
}

void EmulateListBox::ListPersonalProfiles() {
    DialogText1.clear();
    List1->clear();
    ProfilePaths.clear();
    for (const QString& line : ReportProfiles::ReadProfileList()) {
        if (!ReportProfiles::UsableProfileLine(line))
            continue;
        const int semi = line.indexOf(QLatin1Char(';'));
        const QString path = line.mid(semi + 1).left(255).trimmed();
        // The folder keeps its final backslash. Without a backslash in the path, lastIndexOf gives
        // -1 and the folder is empty.
        const QString folder = path.left(path.lastIndexOf(QLatin1Char('\\')) + 1);
        AddEntry(line.left(semi), folder, path);
    }
    ArrangeList();
}

void EmulateListBox::ListGenericProfiles() {
    DialogText1.clear();
    List1->clear();
    ProfilePaths.clear();
    // The first call starts the search and the calls without argument continue it; standing in the
    // loop header, they also run after the continue. ProgramFolder must end with its separator, as
    // names are appended directly.
    for (QString name = fs::Dir(ProgramFolder + QStringLiteral("*.PFL")); !name.isEmpty(); name = fs::Dir()) {
        if (name.trimmed().toUpper() == QStringLiteral("GENERIC.PFL"))
            continue;
        AddEntry(name, ProgramFolder.trimmed(), ProgramFolder + name);
    }
    ArrangeList();
}

void EmulateListBox::ArrangeList() {
    ListHeightTwips = ListHeightFor(List1->count());
    const int width = 5400;
    List1->setGeometry(0, 0, ui::ToPixels(width), ui::ToPixels(ListHeightTwips));
    int top = ListHeightTwips + 30;
    // The order here is the order on screen. Under a list of 2010 twips the buttons start at 2040,
    // 2280, 2520 and 2760, and the window is 3000 high.
    for (QPushButton* b : {Command4, Command1, Command2, Command3}) {
        b->setGeometry(0, ui::ToPixels(top), ui::ToPixels(width), ui::ToPixels(kButtonHeight));
        top += kButtonStep;
    }
    setFixedSize(ui::ToPixels(width), ui::ToPixels(ListHeightTwips + 300 + 3 * kButtonStep - 30));
}
