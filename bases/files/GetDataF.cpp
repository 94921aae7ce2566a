/*
 * Runs the modal dialog in which a user picks a base file from one of ten data folders, and can
 * also create, rename or destroy bases there. Choose builds the dialog, shows it, and reads the
 * outcome from shared globals: file name, folder and folder number. The constructor ends in
 * Form_Load; the first show starts a timer whose tick tests the folder, fills the list and turns
 * the buttons on. CurrentPathNumber says which folder is on display, while gRecorded holds the one
 * handed back. Each list row carries its real file name in a hidden third column, which opening,
 * renaming and destroying rely on.
 */
#include "bases/files/GetDataF.h"
#include "bases/files/Wendrix_WebUpdate.h"

#include "bases/Log.h"
#include "bases/files/AnyDatafile.h"
#include "bases/files/BaseFileNames.h"
#include "bases/files/DatabasesRights.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/Informations.h"
#include "bases/files/SetDirectories.h"
#include "bases/files/Temporary.h"
#include "core/GetUserName.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Settings.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/ListView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/windows/WindowKinds.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>

namespace {

// The French text is both the source string and the key for the translation; fromUtf8 is needed
// because the literals hold accented letters.
QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Rights are compared with this for equality, so any other answer, "RO" included, refuses the
// action.
const QString kRW = QStringLiteral("RW");
const QString kBreak = QStringLiteral("\r\n");
// Upper bound on the rows visited when looking for a new base, marking obsolete ones or destroying
// marked ones. FillBaseList has no such bound, so rows past 1000 are displayed but left alone by
// those loops.
constexpr int kSearchedRows = 1000;
// Measured on the whole file name, extension included: 30 characters plus ".ZXB" make 34 and pass,
// 31 make 35 and bring up the question in Open.
constexpr int kLongName = 34;
constexpr int kWidthTwips = 6270;
constexpr int kMinHeightTwips = 3000;
// These follow the Windows virtual-key numbering that the list's KeyDown signal delivers, not the
// Qt::Key values.
constexpr int kVkReturn = 13;
constexpr int kVkLeft = 37;
constexpr int kVkRight = 39;

// The folder the chooser hands back, and its number: they change only when a write test passes.
QString gRecorded;
// 0 goes with an empty gRecorded. Both live for the whole process, so a later chooser starts with
// the folder recorded by an earlier one.
int gRecordedNumber = 0;

struct FilterLine {
    const char* code;
    const char* text;
    const char* caption; // nullptr: the caption stays as it is
};
// The order matters: a position here is also the row in Combo1 and the index in FilterCodes, and
// Form_Load treats positions 1 to 4 as the kinds a caller can lock. It reads captions from
// positions 0 to 4 only, so the null ones never reach T.
constexpr FilterLine kFilters[] = {
    {"ANY", "Toutes bases de données (*.ZXB,*.GRP,*.VDB)", "Bases de données"},
    {"GRP", "Bases de groupes (*.GRP)", "Bases de groupes"},
    {"XDB", "Bases d'articles (*.ZXB, *.VDB)", "Bases d'articles"},
    {"ZXB", "Bases d'articles réelles (*.ZXB)", "Bases d'articles"},
    {"VDB", "Bases d'articles virtuelles (*.VDB)", "Bases d'articles"},
    {"IDB", "Bases d'articles internet/intranet (*.ZXB)", nullptr},
    {"HDB", "Bases d'articles locales (*.ZXB)", nullptr},
};

// The comparison is case-sensitive, so callers pass trimmed upper-case codes. ApplyFilter uses the
// result as an index without testing for -1, hence it must be given a code from the table.
int FilterIndex(const QString& code) {
    for (int i = 0; i < int(std::size(kFilters)); ++i)
        if (code == QLatin1String(kFilters[i].code))
            return i;
    return -1;
}

// Whether a file of this upper-cased extension and name is offered under the filter.
bool Offered(const QString& filter, const QString& ext, const QString& name) {
    const bool zxb = ext == QLatin1String("ZXB"), vdb = ext == QLatin1String("VDB"),
               grp = ext == QLatin1String("GRP");
    if (filter == QLatin1String("GRP"))
        return grp;
    if (filter == QLatin1String("XDB"))
        return zxb || vdb;
    if (filter == QLatin1String("ZXB"))
        return zxb;
    if (filter == QLatin1String("VDB"))
        return vdb;
    // IDB and HDB split the .ZXB files in two by the shape of the name: a file is offered by
    // exactly one of them.
    if (filter == QLatin1String("IDB"))
        return zxb && ForMainOnly::HasDatedShape(name);
    if (filter == QLatin1String("HDB"))
        return zxb && !ForMainOnly::HasDatedShape(name);
    return zxb || vdb || grp;
}

// Creates and deletes the empty "Check.tmp": a folder counts as usable only when it can be written.
void WriteTest(const QString& folder) {
    // The two error numbers tell the cases apart: 76 when the folder is blank or absent, 75 when
    // the probe file cannot be opened for writing. ChangeFolder shows the number to the user.
    if (folder.trimmed().isEmpty() || !fs::FolderExists(folder))
        throw basic::Error(76);
    // Plain concatenation: the folder must end with its separator, otherwise the probe would land
    // beside the folder under a joined name.
    const QString probe = folder + QStringLiteral("Check.tmp");
    {
        // The enclosing block closes the file before Kill runs; Windows normally refuses to delete
        // a file that is still open.
        QFile f(fs::ToNative(probe));
        if (!f.open(QIODevice::WriteOnly))
            throw basic::Error(75);
    }
    fs::Kill(probe);
}

// Turns the exception of WriteTest into a yes or no for callers that can go on without the folder.
// Each call really writes to the disk or network, so it can be slow.
bool Writable(const QString& folder) {
    try {
        WriteTest(folder);
        return true;
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "chooser: folder fails the write test:" << folder << e.what();
        return false;
    }
}

// A failure is only logged, because this runs at the start of several actions and at closing, none
// of which should stop for it. With an empty TempFolder the path would be a bare file name in the
// current directory, hence the first test.
void DeleteWebMarker() {
    const QString marker = TempFolder + Wendrix::kWebMarkerName;
    try {
        if (!TempFolder.isEmpty() && fs::FileExists(marker))
            fs::Kill(marker);
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "chooser: web marker kept:" << marker << e.what();
    }
}

// Nothing is cached in the dialog: each action asks again for the folder it is about to touch, so
// a change to the rights file takes effect at the next action.
QString Right(const QString& folder, const char* kind) {
    return ForMainOnly::GetDatabaseRights(folder, QString::fromLatin1(kind));
}

// A row does not store its kind apart from its icon, so the extension is derived back from it.
// Every icon other than groups and virtual, the Internet and Intranet ones included, means an
// article base.
QString ExtensionOfIcon(int icon) {
    return icon == GetDataF::IconGroups    ? QStringLiteral(".grp")
           : icon == GetDataF::IconVirtual ? QStringLiteral(".vdb")
                                           : QStringLiteral(".zxb");
}

// A label that acts on a click.
class ClickLabel : public QLabel {
public:
    ClickLabel(QWidget* parent, std::function<void()> onClick)
        : QLabel(parent), onClick_(std::move(onClick)) {}

protected:
    // The callback comes last because it may open a modal dialog, as Label1 does through
    // ChangeFolder. It must not be empty: calling an empty std::function throws.
    void mouseReleaseEvent(QMouseEvent* event) override {
        QLabel::mouseReleaseEvent(event);
        if (isEnabled() && event->button() == Qt::LeftButton)
            onClick_();
    }

private:
    std::function<void()> onClick_;
};

QPixmap StandardPixmap(QStyle::StandardPixmap which) {
    return QApplication::style()->standardIcon(which).pixmap(16, 16);
}

} // namespace

const QStringList& GetDataF::FilterCodes() {
    // Built once from kFilters, so the codes cannot drift from the rows of the table.
    static const QStringList codes = [] {
        QStringList out;
        for (const FilterLine& f : kFilters)
            out << QString::fromLatin1(f.code);
        return out;
    }();
    return codes;
}

// The extension comes with its dot. AfterLabelEdit recognises a fresh base by the same stem,
// written there as "NOUVELLE BASE"; changing the wording here without changing it there would
// bring back the rename question for new bases.
QString GetDataF::PlaceholderName(const QString& lowerExtension) {
    return QStringLiteral("Nouvelle base") + lowerExtension;
}

QString GetDataF::RecordedFolder() {
    return gRecorded;
}

// Until a write test passes again, Open only beeps, since it refuses to hand back an empty folder.
void GetDataF::ForgetRecordedFolder() {
    gRecorded.clear();
    gRecordedNumber = 0;
}

// The result code of the dialog is not used. Form_Load empties DialogText1 and DialogText2 and
// Open fills them just before accepting, so a cancelled dialog, or one closed by its frame,
// returns false.
bool GetDataF::Choose(QWidget* owner) {
    GetDataF chooser(owner);
    if (owner)
        ui::ShowModal(chooser, *owner);
    else
        ui::ShowModal(chooser);
    // The preselection request serves one run; left in place it would steer the next chooser too.
    DialogText9.clear();
    return !DialogText1.trimmed().isEmpty() && !DialogText2.trimmed().isEmpty();
}

GetDataF::GetDataF(QWidget* parent)
    : QDialog(parent), ListView1(new ui::ListView(this)),
      Combo1(new ui::ComboBox(ui::vbComboDropdownList, this)), Command1(new QPushButton(this)),
      Command2(new QPushButton(T("D&roits"), this)), Timer1(new QTimer(this)) {
    setObjectName(QStringLiteral("GetDataF"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, false);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2->setObjectName(QStringLiteral("Command2"));
    // Push buttons in a QDialog are auto-default and would take over Enter when focused. Turning
    // this off on all of them leaves Button[0] as the single default.
    Command2->setAutoDefault(false);
    Command1->setAutoDefault(false);

    // The order of these images must agree with the values of the Icon constants, because
    // FillBaseList passes those constants straight to SetSmallIcon.
    icons_.Add(StandardPixmap(QStyle::SP_FileIcon));
    icons_.Add(StandardPixmap(QStyle::SP_DriveNetIcon));
    icons_.Add(StandardPixmap(QStyle::SP_DriveCDIcon));
    icons_.Add(StandardPixmap(QStyle::SP_FileLinkIcon));
    icons_.Add(StandardPixmap(QStyle::SP_DirIcon));
    ListView1->SetImageList(&icons_);

    // Routed through Button_Click rather than ChangeFolder, so the click is ignored whenever the
    // matching button is disabled.
    Label1 = new ClickLabel(this, [this] { Button_Click(1); });
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new ClickLabel(this, [this] { StepFolder(true); });
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_DriveHDIcon, QStyle::SP_DriveNetIcon,
                                               QStyle::SP_DriveCDIcon};
    for (int i = 0; i < 3; ++i) {
        Image1[i] = new ClickLabel(this, [this] { StepFolder(true); });
        Image1[i]->setObjectName(QStringLiteral("Image1_%1").arg(i));
        Image1[i]->setPixmap(StandardPixmap(pictures[i]));
    }
    for (int i = 0; i < 2; ++i) {
        Picture1[i] = new QToolButton(this);
        Picture1[i]->setObjectName(QStringLiteral("Picture1_%1").arg(i));
        Picture1[i]->setArrowType(i == 0 ? Qt::LeftArrow : Qt::RightArrow);
        connect(Picture1[i], &QToolButton::clicked, this, [this, i] { StepFolder(i == 1); });
    }
    // The position is the index that Button_Click switches on and that EnterObsoleteState lists,
    // so reordering captions means changing both. In the grid of three columns, index 4 falls in
    // row 1, column 1 (4 / 3 and 4 % 3).
    const char* const captions[] = {"&Ouvrir", "&Chemin...", "&Annuler", "&Nouveau", "&Info", "&Détruire"};
    auto* buttons = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        Button[i] = new QPushButton(T(captions[i]), this);
        Button[i]->setObjectName(QStringLiteral("Button_%1").arg(i));
        Button[i]->setAutoDefault(false);
        buttons->addWidget(Button[i], i / 3, i % 3);
        connect(Button[i], &QPushButton::clicked, this, [this, i] { Button_Click(i); });
    }
    Button[0]->setDefault(true);

    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(Picture1[0]);
    folderRow->addWidget(Label1, 1);
    folderRow->addWidget(Picture1[1]);
    auto* kindRow = new QHBoxLayout;
    for (QLabel* image : Image1)
        kindRow->addWidget(image);
    kindRow->addWidget(Label2, 1);
    kindRow->addWidget(Command2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Combo1);
    layout->addWidget(Command1);
    layout->addWidget(ListView1, 1);
    layout->addLayout(folderRow);
    layout->addLayout(kindRow);
    layout->addLayout(buttons);

    // The short delay lets the window appear before the folder is tested and listed, which can
    // block for a while on a network path.
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &GetDataF::Timer1_Timer);
    connect(Command1, &QPushButton::clicked, this, &GetDataF::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &GetDataF::Command2_Click);
    connect(Combo1, &ui::ComboBox::Click, this, &GetDataF::Combo1_Click);
    connect(ListView1, &ui::ListView::DblClick, this, [this] { Button_Click(0); });
    connect(ListView1, &ui::ListView::KeyDown, this, &GetDataF::ListKeyDown);
    connect(ListView1, &ui::ListView::BeforeLabelEdit, this, &GetDataF::BeforeLabelEdit);
    connect(ListView1, &ui::ListView::AfterLabelEdit, this, &GetDataF::AfterLabelEdit);

    resize(ui::ToPixels(kWidthTwips), ui::ToPixels(5400));
    setMinimumHeight(ui::ToPixels(kMinHeightTwips));
    setFixedWidth(ui::ToPixels(kWidthTwips));
    // Has to stay last: it uses the buttons, labels, combo box and image list made above, and may
    // replace the provisional height.
    Form_Load();
}

void GetDataF::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Qt sends a show event again each time a hidden window reappears; only the first one may
    // start the initial refresh.
    if (!loaded_) {
        loaded_ = true;
        Timer1->start();
    }
}

// DataPaths is used from 1 to 10. A number outside that range, such as 0 or 11, falls back to 1,
// so the result can index the array without a further test.
int GetDataF::InUse() const {
    return CurrentPathNumber < 1 || CurrentPathNumber > 10 ? 1 : CurrentPathNumber;
}

QString GetDataF::FolderInUse() const {
    return DataPaths[InUse()];
}

// The name comes from the hidden column 3, since column 1 shows a re-cased name without extension,
// or just the family of a dated issue. The row must be both current and selected; otherwise the
// result is empty, which callers answer with a beep.
QString GetDataF::SelectedFileName() const {
    const int row = ListView1->SelectedItem();
    return row > 0 && ListView1->Selected(row) ? ListView1->Text(row, 3).trimmed() : QString();
}

void GetDataF::Form_Load() {
    Wendrix::MeasureCaptionAndToolbars(this);
    EnableButtons(false);
    for (const FilterLine& f : kFilters)
        Combo1->AddItem(T(f.text));

    filter_ = BaseKindFilter.trimmed().toUpper();
    const int fixed = FilterIndex(filter_);
    // GRP, XDB, ZXB and VDB (positions 1 to 4) are locked: the title follows and both selectors
    // are disabled. Anything else, including an empty or unknown code (-1), IDB and HDB, opens as
    // ANY with the selectors live. So " grp" becomes "GRP", position 1, and is locked.
    if (fixed >= 1 && fixed <= 4) {
        setWindowTitle(T(kFilters[fixed].caption));
        Command1->setText(T(kFilters[fixed].text));
        Command1->setEnabled(false);
        Combo1->setEnabled(false);
    } else {
        filter_ = QStringLiteral("ANY");
        setWindowTitle(T(kFilters[0].caption));
        Command1->setText(T(kFilters[0].text));
    }
    // Combo1_Click is already connected. A Click raised by setting the index would run
    // ApplyFilter, and with it the folder test and the listing, before the dialog is shown.
    Combo1->blockSignals(true);
    Combo1->SetListIndex(FilterIndex(filter_));
    Combo1->blockSignals(false);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        const int screenH = ui::ToTwips(area.height()), screenW = ui::ToTwips(area.width());
        // The saved geometry is in twips and is used only if the dialog fits the primary screen.
        // With a screen 16200 high and a saved height of 5400, tops from 1 to 10800 are accepted;
        // a top of 0 or of 10801 centres the dialog instead.
        if (DataFileDialogTop > 0 && DataFileDialogTop <= screenH - DataFileDialogHeight &&
            DataFileDialogLeft < screenW - kWidthTwips) {
            resize(width(), std::max(ui::ToPixels(DataFileDialogHeight), minimumHeight()));
            move(ui::ToPixels(DataFileDialogLeft), ui::ToPixels(DataFileDialogTop));
        } else {
            ui::CenterOnScreen(*this);
        }
    }

    preselect_.clear();
    if (!DialogText9.trimmed().isEmpty()) {
        bool ok = false;
        // DialogText9 starts with a two-digit folder number, then two characters that are skipped,
        // then the file name: "03: TOTO.ZXB" selects folder 3 and preselects "TOTO.ZXB". A prefix
        // that is not a number from 1 to 10 leaves the current folder and no preselection.
        const int n = DialogText9.left(2).toInt(&ok);
        if (ok && n >= 1 && n <= 10) {
            CurrentPathNumber = int16_t(n);
            Wendrix::SaveSettings();
            preselect_ = DialogText9.mid(4).trimmed();
        }
    }

    ListView1->ClearColumns();
    ListView1->AddColumn(QString(15, QLatin1Char(' ')) + T("Nom de la base de données"), 4000);
    ListView1->AddColumn(T("Date d'émission"), 1800, Qt::AlignCenter);
    // Zero width keeps this column out of sight. It holds the file name exactly as listed in the
    // folder, the only text from which a path may be built.
    ListView1->AddColumn(T("Nom complet"), 0);
    ListView1->SetHideColumnHeaders(true);
    ListView1->SetHideSelection(false);
    ListView1->SetMultiSelect(false);
    ShowFolder();
    // Cleared up front so that any way of leaving other than a successful Open reports no choice.
    DialogText1.clear();
    DialogText2.clear();
}

// Off from Form_Load until the first refresh ends. Button_Click tests the same state, so a double
// click or Enter on a list not yet filled does nothing either.
void GetDataF::EnableButtons(bool on) {
    for (QPushButton* b : Button)
        b->setEnabled(on);
    Command2->setEnabled(on);
}

void GetDataF::ShowFolder() {
    const int n = InUse();
    // Folder 3 reads "03", two spaces, then its path. The path is appended rather than passed to
    // arg, so a percent sign in it cannot be taken for a placeholder.
    Label1->setText(QStringLiteral("%1  ").arg(n, 2, 10, QLatin1Char('0')) + DataPaths[n]);
    Label2->setText(n == 9 ? T("Internet") : n == 10 ? T("Intranet") : T("Local"));
    // Numbers 9 and 10 have fixed roles, Internet and Intranet; 1 to 8 are local. One of the three
    // pictures is visible at a time.
    const int shown = n == 9 ? 1 : n == 10 ? 2 : 0;
    for (int i = 0; i < 3; ++i)
        Image1[i]->setVisible(i == shown);
}

// Besides the timer, ApplyFilter, DestroyBases and DestroySelected call this directly as the
// general refresh; stop() then cancels a tick still pending. It turns all the buttons on, whatever
// their state before.
void GetDataF::Timer1_Timer() {
    Timer1->stop();
    const QString folder = FolderInUse();
    if (Writable(folder)) {
        gRecorded = folder;
        gRecordedNumber = InUse();
    }
    ShowFolder();
    FillBaseList();
    EnableButtons(true);
}

void GetDataF::FillBaseList() {
    const QString wanted = preselect_.trimmed().toUpper();
    // A wanted name with brackets may also match by family, the text up to and including "[":
    // "BATI [X].ZXB" gives the key "BATI [". Thus another issue can be selected when the one asked
    // for is no longer there.
    const bool byFamily = wanted.contains(QLatin1Char('[')) && wanted.contains(QLatin1Char(']'));
    const QString familyKey =
        byFamily ? wanted.left(wanted.indexOf(QLatin1Char('[')) + 1).trimmed() : QString();

    struct Row {
        QString display, date, file;
        int icon;
    };
    std::vector<Row> rows;
    const int n = InUse();
    const bool webFolder = n == 9 || n == 10;
    bool anyDated = false;
    try {
        // Dir with a path starts a listing and Dir without arguments continues it, so the position
        // is shared state: a call with another path inside this loop would derail it. An empty
        // string marks the end. If an error interrupts the listing, the rows gathered so far are
        // still shown.
        for (QString f = fs::Dir(DataPaths[n]); !f.isEmpty(); f = fs::Dir()) {
            // The last dot counts: "A.B.zxb" has the extension ZXB and the display name "A.B". A
            // name without a dot has no kind and is skipped.
            const qsizetype dot = f.lastIndexOf(QLatin1Char('.'));
            if (dot < 0)
                continue;
            const QString ext = f.mid(dot + 1).toUpper();
            if (!Offered(filter_, ext, f))
                continue;
            Row r{basic::ProperCase(f.left(dot).trimmed()), {}, f, IconArticles};
            if (ext == QLatin1String("VDB")) {
                r.icon = IconVirtual;
            } else if (ext == QLatin1String("GRP")) {
                r.icon = IconGroups;
            } else if (const auto issue = ForMainOnly::ParseDatedBaseName(f)) {
                // Downloaded issues belong to the folders that receive them.
                if (!webFolder)
                    continue;
                // All the issues of a family get the same text in column 1; DestroyBases groups
                // them by it to find the outdated ones.
                r.display = basic::ProperCase(issue->family);
                // DestroyBases reads this text back as month name, one space, year. A change of
                // format here must be made there as well.
                r.date =
                    Temporary::GetMonthName(issue->month) + QLatin1Char(' ') + QString::number(issue->year);
                r.icon = n == 9 ? IconInternet : IconIntranet;
                anyDated = true;
            }
            rows.push_back(std::move(r));
        }
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "chooser: folder not listed:" << DataPaths[n] << e.what();
    }
    // By display name without regard to case, the issues of a family by their file names: the
    // same order whatever order the folder lists its files in.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const int c = a.display.compare(b.display, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.file.compare(b.file, Qt::CaseInsensitive) < 0;
    });

    ListView1->setUpdatesEnabled(false);
    ListView1->Clear();
    QList<QStringList> texts;
    texts.reserve(qsizetype(rows.size()));
    for (const Row& r : rows)
        texts.append({r.display, r.date, r.file});
    ListView1->AddItems(texts);
    int chosen = 0;
    // An exact match beats a family match wherever it stands in the list. Without one, each later
    // row of the family replaces the previous, so the last in file-name order is selected.
    bool exactMet = false;
    for (int i = 0; i < int(rows.size()); ++i) {
        const Row& r = rows[size_t(i)];
        // List rows count from 1 and the vector from 0; this also leaves 0 free in `chosen` to
        // mean no row.
        ListView1->SetSmallIcon(i + 1, r.icon);
        if (r.icon == IconGroups)
            ListView1->SetBold(i + 1, true);
        if (wanted.isEmpty())
            continue;
        const QString upper = r.file.trimmed().toUpper();
        if (upper == wanted) {
            chosen = i + 1;
            exactMet = true;
        } else if (byFamily && !exactMet && upper.contains(QLatin1Char('[')) &&
                   upper.contains(QLatin1Char(']')) &&
                   upper.left(upper.indexOf(QLatin1Char('[')) + 1).trimmed() == familyKey) {
            chosen = i + 1;
        }
    }
    // Both layouts add up to 5800 twips. Without dated issues the date column is folded and the
    // name takes its width.
    if (anyDated) {
        ListView1->SetColumnWidthTwips(1, 4000);
        ListView1->SetColumnWidthTwips(2, 1800);
    } else {
        ListView1->SetColumnWidthTwips(1, 5800);
        ListView1->SetColumnWidthTwips(2, 0);
    }
    ListView1->SetColumnWidthTwips(3, 0);
    // Falls back to the first row, so that Enter or the open button has something to act on in a
    // list that is not empty.
    if (chosen == 0 && ListView1->Count() > 0)
        chosen = 1;
    if (chosen > 0) {
        ListView1->SetSelectedItem(chosen);
        ListView1->EnsureVisible(chosen);
    }
    // Set again at each refill, because a click on a name must not start an edit while obsolete
    // bases are marked.
    ListView1->SetLabelEditAutomatic(!obsolete_);
    ListView1->setUpdatesEnabled(true);
}

void GetDataF::ApplyFilter(const QString& code) {
    Command1->setEnabled(false);
    Combo1->setEnabled(false);
    filter_ = code;
    // Kept in the global that Form_Load reads, so the choice outlives this dialog unless a caller
    // sets another one.
    BaseKindFilter = code;
    Command1->setText(T(kFilters[FilterIndex(code)].text));
    // Without the block, a Click raised here would come back through Combo1_Click into this
    // method.
    Combo1->blockSignals(true);
    Combo1->SetListIndex(FilterIndex(code));
    Combo1->blockSignals(false);
    Timer1_Timer();
    ListView1->setFocus(Qt::OtherFocusReason);
    Command1->setEnabled(true);
    Combo1->setEnabled(true);
}

void GetDataF::Command1_Click() {
    const int i = FilterIndex(filter_);
    // Each click moves to the next filter and wraps: from the last, index 6, (6 + 1) % 7 gives 0,
    // which is ANY.
    ApplyFilter(FilterCodes()[(i + 1) % FilterCodes().size()]);
}

void GetDataF::Combo1_Click() {
    const int i = Combo1->ListIndex();
    if (i < 0 || i >= FilterCodes().size())
        return;
    ApplyFilter(FilterCodes()[i]);
}

void GetDataF::ListKeyDown(int& keyCode, int shift) {
    if (shift != 0)
        return;
    if (keyCode == kVkLeft || keyCode == kVkRight) {
        const bool next = keyCode == kVkRight;
        // The key is passed by reference and goes back as 0 once handled. It is cleared before the
        // action, which may open a message box and run for a while.
        keyCode = 0;
        StepFolder(next);
    } else if (keyCode == kVkReturn) {
        keyCode = 0;
        Button_Click(0);
    }
}

void GetDataF::StepFolder(bool next) {
    if (obsolete_)
        return;
    Picture1[0]->setEnabled(false);
    Picture1[1]->setEnabled(false);
    const int start = InUse();
    int n = start;
    // The folders form a ring from 1 to 10, and the first that passes the write test is taken.
    // From 9 going forward the order is 10, 1, 2 and so on to 8, and the tenth step tries 9
    // itself. So with a single usable folder the list is refreshed in place and the settings are
    // not saved.
    for (int step = 0; step < 10; ++step) {
        n = next ? (n == 10 ? 1 : n + 1) : (n == 1 ? 10 : n - 1);
        if (!Writable(DataPaths[n]))
            continue;
        CurrentPathNumber = int16_t(n);
        gRecorded = DataPaths[n];
        gRecordedNumber = n;
        ShowFolder();
        FillBaseList();
        Picture1[0]->setEnabled(true);
        Picture1[1]->setEnabled(true);
        if (n != start)
            Wendrix::SaveSettings();
        return;
    }
    ui::MsgBox(T("Aucun chemin valide n'est disponible !"), ui::vbCritical);
    CurrentPathNumber = int16_t(start);
}

void GetDataF::ChangeFolder() {
    DeleteWebMarker();
    // Taken before SetDirectories runs, so that a newly chosen folder which fails the write test
    // can be undone: the number and the recorded folder go back to these values.
    const int oldNumber = InUse();
    const QString oldRecorded = gRecorded;
    const int oldRecordedNumber = gRecordedNumber;
    {
        SetDirectories paths(this);
        ui::ShowModal(paths, *this);
    }
    ListView1->setFocus(Qt::OtherFocusReason);
    try {
        const QString folder = FolderInUse();
        WriteTest(folder);
        gRecorded = folder;
        gRecordedNumber = InUse();
    } catch (const basic::Error& e) {
        // The number is padded to six digits: a missing folder, error 76, appears as "000076".
        ui::MsgBox(T("Le chemin spécifié est invalide !") + kBreak + kBreak + T("Erreur N°: ") +
                       QStringLiteral("%1").arg(e.Number(), 6, 10, QLatin1Char('0')) + kBreak +
                       e.Description(),
                   ui::vbExclamation);
        gRecorded = oldRecorded;
        gRecordedNumber = oldRecordedNumber;
        CurrentPathNumber = int16_t(oldNumber < 1 || oldNumber > 10 ? 1 : oldNumber);
    }
    ShowFolder();
    FillBaseList();
    Wendrix::SaveSettings();
}

void GetDataF::Open() {
    DeleteWebMarker();
    const QString name = SelectedFileName();
    // No folder has passed the write test in this run: there is nothing sound to hand back.
    if (name.isEmpty() || gRecorded.isEmpty()) {
        ui::Beep();
        ListView1->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (name.size() > kLongName) {
        const int answer = ui::MsgBox(
            T("Il est déconseillé d'utiliser des noms de bases de plus de 34 caractères. Zexora ne peut "
              "stocker "
              "dans ses minutes des noms plus longs.") +
                kBreak +
                T("Si vous employez les données de ce fichier sans le renommer, vous ne pourrez pas utiliser "
                  "les "
                  "fonctions d'actualisation ou les fonctions spécifiques à la gestion des marchés au "
                  "bordereau.") +
                kBreak + kBreak + T("Souhaitez vous néanmoins continuer avec le nom long ?"),
            ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2, T("Noms de fichiers longs : ATTENTION"));
        if (answer != ui::vbYes) {
            // Declining the long name does not return to the list: it closes the dialog with no
            // choice, and Choose returns false.
            DialogText1.clear();
            DialogText2.clear();
            reject();
            return;
        }
    }
    DialogText1 = name;
    // A backslash is added if lacking, so a caller can join DialogText2 and DialogText1 directly:
    // "C:\Bases" is handed back as "C:\Bases\".
    QString folder = gRecorded.trimmed();
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    DialogText2 = folder;
    DialogText3 = QStringLiteral("%1").arg(gRecordedNumber, 2, 10, QLatin1Char('0'));
    accept();
}

void GetDataF::Button_Click(int index) {
    // A double click, Enter or a click on the folder line stand for a button: not while it is off
    // (before the first refresh, or "&Ouvrir" and "&Chemin..." among the obsolete bases).
    if (!Button[size_t(index)]->isEnabled())
        return;
    switch (index) {
    case 0:
        Open();
        return;
    case 1:
        ChangeFolder();
        return;
    case 2:
        DeleteWebMarker();
        DialogText1.clear();
        DialogText2.clear();
        reject();
        return;
    case 3:
        CreateNewBase();
        return;
    case 4: {
        DeleteWebMarker();
        const QString name = SelectedFileName();
        if (name.isEmpty()) {
            ui::Beep();
            return;
        }
        Informations info(name, this);
        ui::ShowModal(info, *this);
        ListView1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Index 5, the destroy button, is the one that leaves the switch and goes on below, since its
    // steps depend on the filter and on the obsolete state.
    default:
        break;
    }
    // "&Détruire"
    const QString folder = FolderInUse();
    if (filter_ == QLatin1String("GRP")) {
        if (Right(folder, "GROUPS") != kRW) {
            ui::MsgBox(
                T("Vous n'avez pas l'autorisation nécessaire pour détruire des bases de groupes dans ce "
                  "répertoire"),
                ui::vbExclamation);
            ListView1->setFocus(Qt::OtherFocusReason);
            return;
        }
    } else if (Right(folder, "ARTICLES") != kRW || Right(folder, "VIRTUAL") != kRW) {
        ui::MsgBox(
            T("Vous n'avez pas l'autorisation nécessaire pour détruire des bases d'articles ou des bases "
              "virtuelles dans ce répertoire.") +
                kBreak + kBreak +
                T("Il est nécessaire d'avoir des droits d'écriture complets 'RW' sur les deux types de "
                  "bases."),
            ui::vbExclamation);
        ListView1->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Second press of the destroy button: DestroyBases marked the obsolete rows on the first, and
    // this one carries the destruction out.
    if (obsolete_) {
        DestroySelected();
        return;
    }
    DeleteWebMarker();
    const QString name = SelectedFileName();
    if (name.isEmpty()) {
        ui::Beep();
        return;
    }
    DestroyBases(folder + name);
    ListView1->setFocus(Qt::OtherFocusReason);
}

void GetDataF::Command2_Click() {
    if (!NetworkUserName.trimmed().isEmpty()) {
        DatabasesRights rights(this);
        ui::ShowModal(rights, *this);
    } else {
        ui::MsgBox(T("Vous devez avoir un nom en réseau pour accèder à cette fonction !"), ui::vbCritical);
    }
    ListView1->setFocus(Qt::OtherFocusReason);
}

void GetDataF::CreateNewBase() {
    // Emptied first because the answer of AnyDatafile comes back through it; an old value would
    // otherwise pass for a new choice if that dialog were cancelled.
    DialogText7.clear();
    {
        AnyDatafile kinds(this);
        ui::ShowModal(kinds, *this);
    }
    const QString kind = DialogText7;
    const QStringList kinds = AnyDatafile::Kinds();
    // The position in Kinds decides everything below: 0 is a group base, 3 a virtual one, and the
    // others are article bases, with 2 setting one more flag at creation. A text not among the
    // kinds gives -1 and ends the method.
    const int k = int(kinds.indexOf(kind));
    if (k < 0) {
        ListView1->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString folder = FolderInUse();
    const char* refusal = nullptr;
    if (k == 0) {
        if (Right(folder, "GROUPS") != kRW)
            refusal = "Vous n'avez pas l'autorisation nécessaire pour créer des bases de groupes dans ce "
                      "répertoire";
    } else if (k == 3) {
        if (Right(folder, "VIRTUAL") != kRW)
            refusal = "Vous n'avez pas l'autorisation nécessaire pour créer des bases virtuelles dans ce "
                      "répertoire.";
    } else if (Right(folder, "ARTICLES") != kRW || Right(folder, "VIRTUAL") != kRW) {
        // Article bases call for full rights on virtual bases as well, the same rule as for
        // renaming and destroying them.
        refusal =
            "Vous n'avez pas l'autorisation nécessaire pour créer des bases d'articles dans ce répertoire.";
    }
    if (refusal) {
        ui::MsgBox(T(refusal), ui::vbExclamation);
        ListView1->setFocus(Qt::OtherFocusReason);
        return;
    }
    const QString ext = k == 0   ? QStringLiteral(".grp")
                        : k == 3 ? QStringLiteral(".vdb")
                                 : QStringLiteral(".zxb");
    const QString placeholder = PlaceholderName(ext);
    QString existing;
    try {
        // The name comes back as the folder spells it, or empty if there is none. The question and
        // the deletion below use that spelling.
        existing = fs::Dir(folder + placeholder);
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "chooser: folder not listed:" << folder << e.what();
    }
    if (!existing.isEmpty()) {
        // A base left under the placeholder name may hold work: it goes only when the user says so.
        if (ui::MsgBox(T("Une base nommée ") + existing + T(" existe déjà dans ce répertoire.") + kBreak +
                           kBreak + T("Souhaitez vous la remplacer par une base vide ?"),
                       ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2,
                       T("Nouvelle base")) != ui::vbYes) {
            ListView1->setFocus(Qt::OtherFocusReason);
            return;
        }
        try {
            db::DBEngine().DeleteDatabaseFile(folder + existing);
        } catch (const basic::Error& e) {
            qCInfo(lcBases) << "chooser: placeholder kept:" << folder + existing << e.what();
            ui::MsgBox(T("Impossible de détruire la base nommée ") + existing, ui::vbCritical);
            ListView1->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    // The creators report failure through this flag. A partly made file is then removed, so that
    // it does not show up in the list as a base.
    bool failed = false;
    if (k == 0)
        Temporary::CreateGroupDatabase(folder, placeholder, failed, 0, true, false);
    else
        Temporary::CreateArticleDatabase(folder, placeholder, failed, 0, true, k == 2, k == 3, false, false);
    if (failed) {
        try {
            if (fs::FileExists(folder + placeholder))
                db::DBEngine().DeleteDatabaseFile(folder + placeholder);
        } catch (const basic::Error& e) {
            qCInfo(lcBases) << "chooser: half-made base kept:" << folder + placeholder << e.what();
        }
        ListView1->setFocus(Qt::OtherFocusReason);
        return;
    }
    FillBaseList();
    const QString upper = placeholder.toUpper();
    // The refilled list is sorted, so the new base is found by its file name and put straight into
    // edit; from there BeforeLabelEdit and AfterLabelEdit take over. If the filter hides its kind,
    // no row matches: the base exists under the placeholder name and no edit starts.
    for (int i = 1; i <= std::min(ListView1->Count(), kSearchedRows); ++i) {
        if (ListView1->Text(i, 3).trimmed().toUpper() == upper) {
            ListView1->SetSelectedItem(i);
            ListView1->EnsureVisible(i);
            ListView1->setFocus(Qt::OtherFocusReason);
            ListView1->StartLabelEdit();
            return;
        }
    }
}

void GetDataF::BeforeLabelEdit(int& cancel) {
    const int row = ListView1->SelectedItem();
    if (obsolete_ || row <= 0) {
        cancel = 1;
        return;
    }
    const int icon = ListView1->SmallIcon(row);
    // For these rows column 1 shows just the family, without the issue, so the edited text would
    // not stand for the file name as it does for other bases.
    if (icon == IconInternet || icon == IconIntranet) {
        ui::MsgBox(
            T("Pour conserver les capacités de mise à jour automatiques, il n'est pas permis de renommer des "
              "bases Internet ou Intranet !"),
            ui::vbExclamation, T("Impossible de renommer"));
        cancel = 1;
        return;
    }
    // AfterLabelEdit relies on these two: the first to detect an unchanged or placeholder name,
    // the second for its messages. They are set before the rights are checked, and cancel = 1
    // still vetoes the edit afterwards.
    oldDisplay_ = ListView1->Text(row, 1);
    oldFileName_ = oldDisplay_ + ExtensionOfIcon(icon);
    const QString folder = FolderInUse();
    const char* refusal = nullptr;
    if (icon == IconGroups) {
        if (Right(folder, "GROUPS") != kRW)
            refusal =
                "Vous n'avez pas l'autorisation nécessaire pour changer le nom des bases de groupes dans ce "
                "répertoire";
    } else if (icon == IconVirtual) {
        if (Right(folder, "VIRTUAL") != kRW)
            refusal =
                "Vous n'avez pas l'autorisation nécessaire pour changer le nom des bases virtuelles dans ce "
                "répertoire.";
    } else if (Right(folder, "ARTICLES") != kRW || Right(folder, "VIRTUAL") != kRW) {
        refusal =
            "Vous n'avez pas l'autorisation nécessaire pour changer le nom des bases d'articles dans ce "
            "répertoire.";
    }
    if (refusal) {
        ui::MsgBox(T(refusal), ui::vbExclamation);
        ListView1->setFocus(Qt::OtherFocusReason);
        cancel = 1;
    }
}

void GetDataF::AfterLabelEdit(int& cancel, QString& newText) {
    const int row = ListView1->SelectedItem();
    const QString typed = newText.trimmed();
    // Compared without regard to case, so changing "Beton" to "BETON" counts as no change and the
    // file is not touched.
    if (row <= 0 || typed.toUpper() == oldDisplay_.toUpper()) {
        cancel = 1;
        return;
    }
    const int icon = ListView1->SmallIcon(row);
    const QString lowerExt = ExtensionOfIcon(icon);
    const QString newFile = typed + lowerExt.toUpper();
    const QString folder = FolderInUse();
    // An empty result means that the typed text does not give an acceptable path in the folder; it
    // is refused with a beep, just like an empty name.
    const QString target = ForMainOnly::PathInFolder(folder, newFile);
    if (typed.isEmpty() || target.isEmpty()) {
        ui::Beep();
        cancel = 1;
        return;
    }
    if (fs::FileExists(target)) {
        const QString what = icon == IconGroups    ? T("La base de groupe ")
                             : icon == IconVirtual ? T("La base virtuelle ")
                                                   : T("La base d'articles ");
        ui::MsgBox(what + typed + T(" existe déjà dans ce répertoire !"), ui::vbExclamation,
                   T("Base existante"));
        cancel = 1;
        return;
    }
    // A base still called by its placeholder has just been created or never named, so it is
    // renamed without asking.
    if (oldDisplay_.toUpper() != QLatin1String("NOUVELLE BASE") &&
        ui::MsgBox(T("Etes vous certain de vouloir renommer la base : ") + oldFileName_ + T(" en ") + typed +
                       lowerExt,
                   ui::vbYesNoCancel | ui::vbQuestion | ui::vbDefaultButton2, T("Renommer ?")) != ui::vbYes) {
        cancel = 1;
        return;
    }
    try {
        // The source is the hidden file name, not oldFileName_, which is rebuilt from the re-cased
        // display text and serves for messages only.
        db::DBEngine().RenameDatabaseFile(folder + ListView1->Text(row, 3), target);
    } catch (const basic::Error& e) {
        ui::MsgBox(T("Impossible de renommer ") + oldFileName_ + T(" en ") + newFile + kBreak + kBreak +
                       T("Erreur : ") + e.Description(),
                   ui::vbCritical, T("Impossible de renommer"));
        cancel = 1;
        return;
    }
    // The hidden column must follow the rename, or the next open, rename or destroy would look for
    // the old file. The row keeps its place until the next refill sorts the list again.
    ListView1->SetText(row, 3, newFile);
    newText = typed;
}

void GetDataF::EnterObsoleteState(bool on) {
    obsolete_ = on;
    ListView1->SetMultiSelect(on);
    ListView1->SetLabelEditAutomatic(!on);
    // Indexes 2 and 5 are left alone: in this state the user can only cancel or destroy. Disabling
    // 0 and 1 also stops the double click, Enter and the folder line, which pass through
    // Button_Click.
    for (int i : {0, 1, 3, 4})
        Button[i]->setEnabled(!on);
    Button[0]->setDefault(!on);
    for (QToolButton* p : Picture1)
        p->setEnabled(!on);
    Label1->setEnabled(!on);
    Label2->setEnabled(!on);
    for (QLabel* image : Image1)
        image->setEnabled(!on);
}

void GetDataF::DestroyBases(const QString& fullPath) {
    const int n = InUse();
    // The mass clean-up is proposed under ANY and ZXB in every folder, and under XDB only in
    // folders 9 and 10, where dated issues are listed. Under other filters the method goes
    // straight to the question about the one base.
    const bool offerObsolete = filter_ == QLatin1String("ANY") || filter_ == QLatin1String("ZXB") ||
                               (filter_ == QLatin1String("XDB") && (n == 9 || n == 10));
    if (offerObsolete) {
        const int answer = ui::MsgBox(
            T("Vous pouvez détruire uniquement la base sélectionnée ou encore, détruire en une seule fois "
              "toutes les "
              "bases obsolètes.") +
                kBreak + kBreak +
                T("Souhaitez vous détruire toutes les bases obsolètes présentes dans le chemin courant ?"),
            ui::vbYesNoCancel | ui::vbQuestion | ui::vbDefaultButton2,
            T("Détruire toutes les bases WEB obsolètes ?"));
        // Cancel drops the whole operation, while No, the default, goes on to the question about
        // the selected base alone.
        if (answer == ui::vbCancel)
            return;
        if (answer == ui::vbYes) {
            Wendrix::WaitSeconds(0.25f);
            if (ui::MsgBox(
                    T("Cette opération va détruire toutes les bases obsolètes. C'est à dire toutes les bases "
                      "pour lesquelles une base plus récente portant le même nom est présente dans le "
                      "répertoire ainsi que toutes les bases qui commencent par 'Ancienne version de'.") +
                        kBreak + kBreak + T("Etes-vous sûr de vouloir procéder à cette destruction ?"),
                    ui::vbYesNo | ui::vbExclamation | ui::vbDefaultButton2,
                    T("ATTENTION : Destruction de toutes les bases obsolètes !")) != ui::vbYes)
                return;
            // Multiple selection has to be on before rows are marked, since a single-selection
            // list holds one at a time. The old selection is then cleared, so that the row the
            // user stood on is not destroyed along with the obsolete ones.
            ListView1->SetMultiSelect(true);
            ListView1->SetLabelEditAutomatic(false);
            ListView1->clearSelection();
            // Per family (display name, upper case): the row of its newest issue so far and its age.
            std::map<QString, std::pair<int, int>> newest;
            bool any = false;
            const int rows = std::min(ListView1->Count(), kSearchedRows);
            for (int i = 1; i <= rows; ++i) {
                const QString display = ListView1->Text(i, 1).toUpper();
                const QString date = ListView1->Text(i, 2).trimmed();
                if (!date.isEmpty()) {
                    const QString word = date.section(QLatin1Char(' '), 0, 0).toLower();
                    int month = 0;
                    for (int m = 1; m <= 12; ++m)
                        if (Temporary::GetMonthName(m) == word)
                            month = m;
                    // The year weighs 1000 and the month at most 12, so years decide first: March
                    // 2024 gives 2024003, December 2023 gives 2023012 and counts as older. A month
                    // name that is not recognised counts as 0.
                    const int value = date.section(QLatin1Char(' '), 1, 1).toInt() * 1000 + month;
                    auto it = newest.find(display);
                    if (it == newest.end()) {
                        if (newest.size() < size_t(kSearchedRows))
                            newest.emplace(display, std::make_pair(i, value));
                    } else if (value < it->second.second) {
                        // With March 2024 in row 1, January 2024 in row 2 is older and gets
                        // marked. June 2024 in row 3 is newer, so row 1 is marked and row 3
                        // becomes the newest. The newest row of a family is thus never marked by
                        // this comparison, in whatever order the issues come.
                        ListView1->SetSelected(i, true);
                        any = true;
                    } else {
                        ListView1->SetSelected(it->second.first, true);
                        any = true;
                        it->second = {i, value};
                    }
                }
                // Marked by name alone, whether or not the row has a date or a newer issue beside
                // it.
                if (display.startsWith(QLatin1String("ANCIENNE VERSION DE"))) {
                    ListView1->SetSelected(i, true);
                    any = true;
                }
            }
            // Nothing is deleted at this point. The rows stay marked for the user to look over,
            // and the next press of the destroy button goes to DestroySelected.
            if (any) {
                EnterObsoleteState(true);
                ui::MsgBox(
                    T("Les bases de données obsolètes sont sélectionnées. Vous pouvez les visualiser en "
                      "employant l'ascenseur.") +
                        kBreak + kBreak + T("Presser le bouton 'Détruire' pour confirmez la destruction !"),
                    ui::vbInformation);
                Wendrix::WaitSeconds(0.5f);
            } else {
                ui::MsgBox(T("Aucune base de données obsolète !"), ui::vbInformation);
                // With nothing marked, the list goes back to single selection and editable names,
                // since the obsolete state was not entered.
                ListView1->SetMultiSelect(false);
                ListView1->SetLabelEditAutomatic(true);
            }
            return;
        }
    }
    if (ui::MsgBox(T("Etes vous sur de vouloir détuire la base :") + kBreak + fullPath + T(" ?"),
                   ui::vbYesNo | ui::vbQuestion, T("Détruire la base ?")) != ui::vbYes)
        return;
    try {
        db::DBEngine().DeleteDatabaseFile(fullPath);
    } catch (const basic::Error& e) {
        qCInfo(lcBases) << "chooser: base not destroyed:" << fullPath << e.what();
        ui::MsgBox(T("Le fichier que vous souhaitez détruire est employé par un autre utilisateur, se trouve "
                     "sur une "
                     "unité protègée en écriture ou est lui même protégé en écriture.") +
                       kBreak + kBreak + T("La destruction est impossible !"),
                   ui::vbExclamation);
    }
    // Runs after a failure too, so the list shows what is really in the folder.
    Timer1_Timer();
}

void GetDataF::DestroySelected() {
    const QString folder = FolderInUse();
    const bool groupsAllowed = Right(folder, "GROUPS") == kRW;
    QStringList kept;
    const int rows = std::min(ListView1->Count(), kSearchedRows);
    for (int i = 1; i <= rows; ++i) {
        const QString name = ListView1->Text(i, 3).trimmed();
        if (!ListView1->Selected(i) || name.isEmpty())
            continue;
        // Groups have no date, so they get here by the "Ancienne version de" name or because the
        // user selected them by hand. Without the right they are skipped, and their names are
        // reported together after the loop.
        if (ListView1->SmallIcon(i) == IconGroups && !groupsAllowed) {
            kept << name;
            continue;
        }
        try {
            db::DBEngine().DeleteDatabaseFile(folder + name);
        } catch (const basic::Error& e) {
            qCInfo(lcBases) << "chooser: obsolete base not destroyed:" << folder + name << e.what();
            // No ends the loop: files already destroyed stay so, and the remaining ones are kept.
            // Yes skips this file and goes on to the next.
            if (ui::MsgBox(
                    T("Impossible de détruire le fichier :") + folder + name + kBreak + kBreak +
                        T("Assurez vous qu'il ne soit pas ouvert par un autre utilisateur ou protégé en "
                          "écriture.") +
                        kBreak + kBreak + T("Souhaitez vous continuer ?"),
                    ui::vbYesNo | ui::vbQuestion) == ui::vbNo)
                break;
        }
    }
    if (!kept.isEmpty())
        ui::MsgBox(T("Vous n'avez pas l'autorisation nécessaire pour détruire des bases de groupes dans ce "
                     "répertoire. Ces bases restent en place :") +
                       kBreak + kept.join(kBreak),
                   ui::vbExclamation);
    // Must come before the refresh: FillBaseList reads obsolete_ to decide whether names can be
    // edited, and Timer1_Timer turns the buttons on again.
    EnterObsoleteState(false);
    Timer1_Timer();
    if (ListView1->Count() > 0)
        ListView1->SetSelectedItem(1);
}

// QDialog brings accept, reject and the close button of the frame through here, so the marker is
// removed and the geometry kept however the dialog ends. The values are read before the base class
// hides the window, in the twips that Form_Load converts back.
void GetDataF::done(int result) {
    DeleteWebMarker();
    DataFileDialogTop = ui::ToTwips(y());
    DataFileDialogHeight = ui::ToTwips(height());
    DataFileDialogLeft = ui::ToTwips(x());
    QDialog::done(result);
}
