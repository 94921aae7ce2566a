/*
 * Lets the user give article bases their three-character search prefixes and keeps these in the
 * prefix file. PrefixList does the work without the widget: Scan builds the items from the data
 * paths, CheckEdit judges a typed prefix and Write saves the whole list. The dialog holds the
 * items in items_, in the order of the rows, so row n stands for items_[n - 1]. Edits change
 * items_ alone until the first button writes the file. A timer started by the constructor makes
 * the first call of FillList, and the buttons stay disabled until it is done.
 */
#include "bases/articles/Prefix.h"

#include "bases/Log.h"
#include "bases/articles/DiscountRule.h"
#include "bases/articles/ForMainOnly_SearchPrefixes.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/files/Temporary.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "core/Localize.h"
#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/ImageList.h"
#include "platform/ui/controls/ListView.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <map>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString kCrLf = QStringLiteral("\r\n");

// The path takes two digits, so path 9 gives "09 - " before the name. The result is also the key
// by which Scan finds a base in the prefix file, so a change of form would lose the saved
// prefixes.
QString Designation(int path, const QString& name) {
    return QStringLiteral("%1 - ").arg(path, 2, 10, QLatin1Char('0')) + basic::ProperCase(name);
}

// The families of path 9 and the prefixes the discount file gives them.
std::map<QString, QString> DefaultPrefixes() {
    // The keys are upper-case family names with ".ZXB", the same form as Family::upper in Scan,
    // which looks them up.
    std::map<QString, QString> defaults;
    const QString file = DiscountRule::DiscountFilePath();
    if (file.isEmpty())
        return defaults;
    try {
        // Opened shared and read-only, as nothing is written here.
        db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(file, false, true);
        db::RecordsetPtr header = d->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
        header->SetIndex(QStringLiteral("FABIndex"));
        int rows = 0;
        // At most 1001 rows are read, counting those that are skipped.
        for (header->MoveFirst(); !header->EOF_() && rows < 1001; header->MoveNext(), ++rows) {
            const QVariant code = header->Fields(QStringLiteral("code_fab")).Value();
            const QVariant name = header->Fields(QStringLiteral("DatabaseName")).Value();
            const QString prefix = code.isNull() ? QString() : code.toString().trimmed().toUpper();
            QString base = name.isNull() ? QString() : name.toString().trimmed().toUpper();
            // A row needs both a valid prefix and a base name to give a default.
            if (!ForMainOnly::IsValidPrefix(prefix) || base.isEmpty())
                continue;
            // The base's name without its issue and its extension.
            if (const auto issue = ForMainOnly::ParseDatedBaseName(base))
                base = issue->family;
            else if (base.endsWith(QLatin1String(".ZXB")))
                base.chop(4);
            defaults.emplace(base.trimmed() + QStringLiteral(".ZXB"), prefix);
        }
        header->Close();
        d->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "default prefixes: the discount file" << file << "is unreadable:" << e.Description();
    }
    // After an error the defaults gathered up to that point are still returned.
    return defaults;
}

QPixmap Picture(const QColor& colour) {
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setBrush(colour);
    painter.setPen(Qt::black);
    painter.drawEllipse(2, 2, 11, 11);
    return p;
}

} // namespace

namespace PrefixList {

// The prefixes come from one source at a time: the prefix file once it has been read, otherwise
// the discount file's defaults. A prefix file that exists but cannot be read is logged and counts
// as absent.
std::vector<Item> Scan() {
    std::vector<ForMainOnly::PrefixFileLine> known;
    bool fromFile = false;
    const QString path = ForMainOnly::PrefixFilePath();
    if (fs::FileExists(path)) {
        try {
            known = ForMainOnly::ReadPrefixFile(path);
            fromFile = true;
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "prefix file" << path << "unreadable:" << e.Description();
        }
    }
    // The choice rests on the file having been read, not on its holding lines: a base that a
    // readable file does not list gets no default.
    const std::map<QString, QString> defaults = fromFile ? std::map<QString, QString>{} : DefaultPrefixes();
    // The file's prefixes by kind and designation, the first line of each winning: looked up once
    // for each of the bases listed.
    QHash<QString, QString> byDesignation;
    // insert replaces an earlier value, so walking the lines backwards leaves the first line of
    // the file in place. The kind leads the key because a single file "Tarif.zxb" and a dated
    // family Tarif, both in path 9, share the designation "09 - Tarif.zxb".
    for (auto it = known.rbegin(); it != known.rend(); ++it)
        byDesignation.insert(QString::number(it->kind) + it->designation.toUpper(), it->prefix);
    auto knownPrefix = [&](const QString& designation, int kind) {
        return byDesignation.value(QString::number(kind) + designation.toUpper());
    };

    struct Family {
        int path;
        QString name; // "Tarif.zxb"
        QString upper;
        int value;
        int month, year;
    };
    std::vector<Item> items;
    std::vector<Family> families;
    for (int n = 1; n <= 10; ++n) {
        const QString folder = DataPaths[size_t(n)];
        if (folder.isEmpty())
            continue;
        try {
            // Dir without an argument continues the listing begun with the pattern, so nothing
            // inside this loop may start another listing.
            for (QString f = fs::Dir(folder + QStringLiteral("*.ZXB")); !f.isEmpty(); f = fs::Dir()) {
                // Issues are grouped only in paths 9 and 10; elsewhere a file with a dated name is
                // listed as a single base.
                const auto issue = n >= 9 ? ForMainOnly::ParseDatedBaseName(f) : std::nullopt;
                if (!issue) {
                    Item item{QString(), 1, Designation(n, f), T("NC (base locale)")};
                    if (fromFile)
                        item.prefix = knownPrefix(item.designation, 1);
                    items.push_back(item);
                    continue;
                }
                const QString upper = issue->family + QStringLiteral(".ZXB");
                // The path is compared too, so a family present in both paths 9 and 10 gives two
                // entries.
                auto it = std::find_if(families.begin(), families.end(),
                                       [&](const Family& fa) { return fa.path == n && fa.upper == upper; });
                if (it == families.end()) {
                    // The first file met gives the family its displayed name, cut before the
                    // bracket; later files can only move the date forward.
                    families.push_back({n, f.left(f.indexOf(QLatin1Char('['))).trimmed() + QStringLiteral(".zxb"),
                                        upper, issue->IssueValue(), issue->month, issue->year});
                } else if (issue->IssueValue() > it->value) {
                    it->value = issue->IssueValue(), it->month = issue->month, it->year = issue->year;
                }
            }
        } catch (const basic::Error& e) {
            // A folder that cannot be listed is passed over, and the remaining paths are still
            // read.
            qCWarning(lcBases) << "data path" << n << "not listed for the prefixes:" << e.Description();
        }
    }
    // Families come after the single bases, since their newest issue is known only when every
    // folder has been read.
    for (const Family& f : families) {
        Item item{QString(), f.path == 9 ? 2 : 3, Designation(f.path, f.name),
                  Temporary::GetMonthName(f.month) + QLatin1Char(' ') + QString::number(f.year)};
        if (fromFile) {
            item.prefix = knownPrefix(item.designation, item.kind);
        } else if (f.path == 9) {
            // Defaults exist for families of path 9 only; without a prefix file, the other bases
            // start with an empty prefix.
            const auto d = defaults.find(f.upper);
            if (d != defaults.end())
                item.prefix = d->second;
        }
        items.push_back(item);
    }
    return items;
}

QString FileLine(const Item& item) {
    QString head = item.prefix.trimmed().toUpper().left(5).leftJustified(5, QLatin1Char(' '));
    // The fifth character is overwritten by the kind, which must therefore be a single digit.
    // Prefix "abc", kind 2 and "09 - Tarif.zxb" give "ABC 209 - TARIF.ZXB"; an empty prefix leaves
    // four spaces before the digit.
    head[4] = QChar(u'0' + item.kind);
    return head + item.designation.trimmed().toUpper();
}

bool Write(const std::vector<Item>& items) {
    QString text;
    // Items without a prefix are written as well, so the file describes the whole list.
    for (const Item& item : items)
        text += FileLine(item) + kCrLf;
    const QString path = ForMainOnly::PrefixFilePath();
    try {
        fs::WriteAllBytesAtomic(path, basic::ToCp1252(text));
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "prefix file" << path << "not written:" << e.Description();
        ui::MsgBox(T("Les préfixes n'ont pu être enregistrés dans le fichier ") + path + kCrLf + kCrLf + e.Description(),
                   ui::vbCritical, T("Erreur"));
        return false;
    }
}

// The tests run from length to characters to duplicates, and the first that fails gives the
// verdict. " ab1 " is judged as "AB1"; an empty text is a wrong length, so a prefix cannot be
// blanked by editing it.
Check CheckEdit(const std::vector<Item>& items, int index, const QString& typed) {
    Check c;
    c.prefix = typed.trimmed().toUpper();
    if (c.prefix.size() != 3) {
        c.verdict = Verdict::WrongLength;
        return c;
    }
    if (!ForMainOnly::IsValidPrefix(c.prefix)) {
        c.verdict = Verdict::WrongCharacters;
        return c;
    }
    for (int i = 0; i < int(items.size()); ++i) {
        // The item being edited is left out of the comparison, so its own prefix can be typed
        // again.
        if (i != index && items[size_t(i)].prefix.trimmed().toUpper() == c.prefix) {
            c.verdict = Verdict::Duplicate;
            c.other = i;
            return c;
        }
    }
    return c;
}

} // namespace PrefixList

Prefix::Prefix(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Prefix"));
    setWindowTitle(T("Définition des préfixes de recherche"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(T("Bases disponibles (locales et WEB)"), this);
    layout->addWidget(Label1);
    ImageList1 = std::make_unique<ui::ImageList>();
    // The order of the images matters: FillList passes the item's kind as the image number, so
    // white marks a single base, blue a family of path 9 and orange one of path 10.
    ImageList1->Add(Picture(Qt::white));
    ImageList1->Add(Picture(QColor(0, 128, 255)));
    ImageList1->Add(Picture(QColor(255, 160, 0)));
    ListView1 = new ui::ListView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->AddColumn(T("Préfixe"), 1000);
    ListView1->AddColumn(T("        N° chemin + nom de base"), 2700);
    ListView1->AddColumn(T("Plus récent"), 1500, Qt::AlignHCenter);
    ListView1->SetImageList(ImageList1.get());
    ListView1->SetMultiSelect(false);
    ListView1->SetHideSelection(false);
    // Sorting the rows would break their match with items_, on which the edit handler relies.
    ListView1->SetSorted(false);
    ListView1->SetLabelEditAutomatic(true);
    ListView1->setMinimumSize(5400 / 15, 300);
    layout->addWidget(ListView1);
    const QString captions[3] = {T("&Valider"), T("&Annuler"), T("&Réinitialiser les préfixes")};
    layout->addLayout(ui::AddCommandButtons(*this, QStringLiteral("Command1"), Command1, captions,
                                            [this](int i) { Command1_Click(i); }));
    connect(ListView1, &ui::ListView::AfterLabelEdit, this,
            [this](int& cancel, QString& text) { ListView1_AfterLabelEdit(cancel, text); });
    // The update's work file has no use once the user is here.
    try {
        if (fs::FileExists(TempFolder + QStringLiteral("Update.TMP")))
            fs::Kill(TempFolder + QStringLiteral("Update.TMP"));
    } catch (const basic::Error&) {
    }
    // Until FillList has run, items_ is empty, and the first button would write an empty list over
    // the prefix file.
    for (ui::CommandButton* b : Command1)
        b->setEnabled(false);
    // Scanning the folders is left to the timer, so the constructor returns without waiting for
    // it.
    Timer2 = new ui::Timer(QStringLiteral("Timer2"), 250, true, this);
    connect(Timer2, &ui::Timer::Tick, this, [this] { Timer2_Timer(); });
    if (QScreen* screen = QApplication::primaryScreen()) {
        // The size must be settled first, because the centring uses rect().
        adjustSize();
        move(screen->availableGeometry().center() - rect().center());
    }
}

// Defined here because the header only declares ui::ImageList, and the unique_ptr needs the full
// type to destroy it.
Prefix::~Prefix() = default;

void Prefix::Timer2_Timer() {
    // Stopped before the scan, so the list is filled once and not at every tick.
    Timer2->SetEnabled(false);
    FillList();
}

// Rebuilds items_ from the disk, so edits that were not saved are lost. It also enables the list
// and the buttons again, which the constructor and the reset count on.
void Prefix::FillList() {
    ListView1->hide();
    ListView1->Clear();
    items_ = PrefixList::Scan();
    for (const PrefixList::Item& item : items_)
        ListView1->AddItem({item.prefix, item.designation, item.newest}, QString(), item.kind);
    if (ListView1->Count() > 0) {
        ListView1->SetSelectedItem(1);
        ListView1->EnsureVisible(1);
    }
    ListView1->setEnabled(true);
    for (ui::CommandButton* b : Command1)
        b->setEnabled(true);
    ListView1->show();
    ListView1->setFocus();
}

// Setting cancel to 1 refuses the edit and leaves items_ as it was; otherwise newText is replaced
// by the cleaned prefix.
void Prefix::ListView1_AfterLabelEdit(int& cancel, QString& newText) {
    const int index = ListView1->SelectedItem() - 1;
    if (index < 0 || index >= int(items_.size())) {
        cancel = 1;
        return;
    }
    const PrefixList::Check c = PrefixList::CheckEdit(items_, index, newText);
    switch (c.verdict) {
    case PrefixList::Verdict::WrongLength:
        ui::MsgBox(T("Un préfixe doit comporter impérativement 3 caractères ou chiffres !"), ui::vbCritical,
                   T("Erreur dans le préfixe"));
        cancel = 1;
        return;
    case PrefixList::Verdict::WrongCharacters:
        ui::MsgBox(T("Un préfixe doit comporter impérativement 3 caractères (A-Z) ou chiffres (0-9) à l'exclusion de "
                     "tout autre caractère."),
                   ui::vbCritical, T("Erreur dans le préfixe"));
        cancel = 1;
        return;
    case PrefixList::Verdict::Duplicate: {
        const QString other = items_[size_t(c.other)].designation;
        if (ui::MsgBox(T("Le préfixe ") + c.prefix + T(" est déjà utilisé pour la base ") + other + QStringLiteral(" !") +
                           kCrLf + kCrLf + T("Vous pouvez l'affecter à la base ") + items_[size_t(index)].designation +
                           T(" mais cela supprimera le préfixe affecté à la base précedemment citée.") + kCrLf + kCrLf +
                           T("Voulez-vous tout de même l'affecter à la base sélectionnée ?"),
                       ui::vbYesNoCancel | ui::vbQuestion, T("Préfixe déjà employé")) != ui::vbYes) {
            cancel = 1;
            return;
        }
        // The prefix moves instead of being shared: the former holder loses it both in items_ and
        // in its row. If item 4 held it, row 5 becomes blank.
        items_[size_t(c.other)].prefix.clear();
        ListView1->SetText(c.other + 1, 1, QString());
        break;
    }
    case PrefixList::Verdict::Accepted:
        break;
    }
    newText = c.prefix;
    items_[size_t(index)].prefix = c.prefix;
}

void Prefix::Command1_Click(int index) {
    if (index == 0) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool written = PrefixList::Write(items_);
        QApplication::restoreOverrideCursor();
        // When the file could not be written the dialog stays open, so the edits are kept and can
        // be saved again.
        if (written)
            accept();
    } else if (index == 1) {
        reject();
    } else {
        if (ui::MsgBox(T("Etes-vous sûr de vouloir réinitialiser tous les préfixes !"), ui::vbYesNo | ui::vbQuestion,
                       T("Réinitialiser le préfixes")) == ui::vbYes) {
            for (ui::CommandButton* b : Command1)
                b->setEnabled(false);
            try {
                // With the file gone, Scan falls back on the discount file's defaults. The
                // deletion takes effect at once, so cancelling afterwards does not bring the old
                // prefixes back. An error is ignored, as there may be no file to delete.
                fs::Kill(ForMainOnly::PrefixFilePath());
            } catch (const basic::Error&) {
            }
            FillList();
        }
        ListView1->setFocus();
    }
}
