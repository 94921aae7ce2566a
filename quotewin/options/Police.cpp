/*
 * Gives each task level its own font and alignment, shows them on sample labels, stores them in
 * ZXV.INI and applies the fonts to the designation cells of the bill. Fonts is the working copy:
 * the constructor loads it, the toolbar handlers change the entry of the Selected level, and
 * ShowSample redraws that label. Apply saves the copy first and calls FormatBill only if that
 * worked. SettingTools silences the handlers while SelectLevel fills the toolbar, so any code that
 * sets tools must raise it too.
 */
#include "quotewin/options/Police.h"

#include "core/Localize.h"
#include "platform/basic/Conversions.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/Profile.h"
#include "quotefile/QuotationSettings.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "platform/ui/controls/TreeView.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

const QString Section = QStringLiteral("Police");
const QString Band = QStringLiteral("Police");

QString KeyOf(int level) {
    return QStringLiteral("Police%1").arg(level);
}

// The text of CStr(true) must match exactly, "Vrai" in any case. Everything else reads as false,
// so callers test for an empty field first.
bool Flag(const QString& field) {
    return field == basic::CStr(true) || field.compare(QStringLiteral("Vrai"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Builds name, size, three flags and alignment, joined by semicolons in the order that Decode
// reads. A size of 8.25 becomes " 8.25": the leading space holds the place of a sign, and Decode
// trims it off.
QString Police::Encode(const LevelFont& font) {
    const QString size = (font.size >= 0 ? QStringLiteral(" ") : QString()) + QString::number(font.size, 'g', 15);
    return QStringList{font.name,
                       size,
                       basic::CStr(font.bold),
                       basic::CStr(font.italic),
                       basic::CStr(font.underline),
                       QString::number(std::clamp(font.alignment, 0, 9))}
        .join(QLatin1Char(';'));
}

// Changes only the fields it can read. A missing, empty or invalid one leaves the value already in
// font, so the caller's defaults show through: "Arial; 10" sets name and size and nothing else.
void Police::Decode(const QString& stored, LevelFont& font) {
    const QStringList fields = stored.split(QLatin1Char(';'));
    const auto field = [&](int i) { return i < fields.size() ? std::optional(fields[i].trimmed()) : std::nullopt; };
    if (auto name = field(0); name && !name->isEmpty())
        font.name = *name;
    if (auto size = field(1)) {
        bool ok = false;
        const double value = size->toDouble(&ok);
        if (ok && value > 0)
            font.size = value;
    }
    if (auto bold = field(2); bold && !bold->isEmpty())
        font.bold = Flag(*bold);
    if (auto italic = field(3); italic && !italic->isEmpty())
        font.italic = Flag(*italic);
    if (auto underline = field(4); underline && !underline->isEmpty())
        font.underline = Flag(*underline);
    if (auto alignment = field(5)) {
        bool ok = false;
        const int value = alignment->toInt(&ok);
        // Narrower than the 0 to 9 that Encode lets through, because 0, 1 and 2 are the alignments
        // ShowSample and the toolbar know.
        if (ok && value >= 0 && value <= 2)
            font.alignment = value;
    }
}

std::array<Police::LevelFont, Police::Levels> Police::LoadLevelFonts() {
    std::array<LevelFont, Levels> fonts{};
    for (int level = 0; level < Levels; ++level) {
        QString stored = winsys::GetPrivateProfileString(Section, KeyOf(level), QString(), 256, QStringLiteral("ZXV.INI"));
        // Whatever follows a null character is cut off, so it cannot end up in the last field.
        stored = stored.left(stored.indexOf(QChar(0)) >= 0 ? stored.indexOf(QChar(0)) : stored.size());
        // A level without an entry keeps the defaults of LevelFont.
        if (!stored.isEmpty())
            Decode(stored, fonts[size_t(level)]);
    }
    return fonts;
}

// Returns nothing on success and otherwise the reason, which Apply puts into its message.
std::optional<QString> Police::SaveLevelFonts(const std::array<LevelFont, Levels>& fonts) {
    // The eight keys go into a copy of the file, which then replaces it in one step: a reader
    // never sees half of them, and a failure leaves the file as it was.
    const QString folder = winsys::WindowsFolder();
    const QString target = fs::ToNative(folder + QStringLiteral("ZXV.INI"));
    const QString copy = folder + QStringLiteral("ZXV.TMP");
    const QString nativeCopy = fs::ToNative(copy);
    // A copy left behind must go first, as QFile::copy refuses to overwrite an existing file.
    QFile::remove(nativeCopy);
    // Copying the whole file preserves its other sections, such as the NewTask labels. A ZXV.INI
    // that does not exist yet is no error.
    if (QFile::exists(target) && !QFile::copy(target, nativeCopy))
        return T("la copie de travail du fichier n'a pas pu être faite");
    for (int level = 0; level < Levels; ++level)
        if (!winsys::WritePrivateProfileString(Section, KeyOf(level), Encode(fonts[size_t(level)]), copy)) {
            QFile::remove(nativeCopy);
            return T("le fichier n'a pas pu être écrit");
        }
    std::error_code error;
    // Both names lie in the same folder, so this is a plain replacement of the old file. The
    // error_code form reports a failure instead of throwing, which leaves room to remove the copy.
    std::filesystem::rename(nativeCopy.toStdString(), target.toStdString(), error);
    if (error) {
        QFile::remove(nativeCopy);
        return QString::fromStdString(error.message());
    }
    return std::nullopt;
}

// An index is up to eight pairs of characters, and the level is the number of pairs before the
// first "00", less one. "0102" is padded to sixteen characters, has two such pairs and gives level
// 1. An empty index has none and is clamped to level 0.
int Police::FontLevelOfIndex(const QString& index) {
    const QString padded = index.leftJustified(16, QLatin1Char('0'), true);
    int pairs = 0;
    while (pairs < 8 && padded.mid(pairs * 2, 2) != QLatin1String("00"))
        ++pairs;
    return std::clamp(pairs - 1, 0, Levels - 1);
}

Police::Police(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Police"));
    setWindowTitle(T("Application de polices..."));
    auto* layout = new QVBoxLayout(this);
    SSActiveToolBars1 = new ui::ToolBarsControl(this);
    ui::Band& band = SSActiveToolBars1->AddBand(Band, ui::BandKind::ToolBar);
    const auto tool = [&](const char* id, ui::ToolKind kind, const char* name) -> ui::Tool& {
        ui::Tool& t = SSActiveToolBars1->AddTool(QString::fromUtf8(id), kind, T(name));
        band.AddTool(t);
        return t;
    };
    ui::Tool& fontList = tool("ID_Font", ui::ToolKind::Combo, "Police");
    fontList.SetList(QFontDatabase::families());
    ui::Tool& sizes = tool("ID_Size", ui::ToolKind::Combo, "Taille");
    sizes.SetList({"6", "7", "8", "8.25", "9", "10", "11", "12", "14", "16", "18", "20", "24", "28", "36"});
    sizes.SetEditable(true);
    tool("ID_Bold", ui::ToolKind::Check, "Gras");
    tool("ID_Italic", ui::ToolKind::Check, "Italique");
    tool("ID_Underline", ui::ToolKind::Check, "Souligné");
    tool("ID_AlignLeft", ui::ToolKind::Check, "Aligné à gauche");
    tool("ID_Center", ui::ToolKind::Check, "Centré");
    tool("ID_AlignRight", ui::ToolKind::Check, "Aligné à droite");
    tool("ID_Couleurdecaractères", ui::ToolKind::Button, "Couleur de caractères");
    SSActiveToolBars1->Attach(*this);
    layout->addWidget(SSActiveToolBars1->ToolBar(Band));
    // Connected before any tool gets a value; SettingTools is what keeps SelectLevel from setting
    // these handlers off.
    connect(SSActiveToolBars1, &ui::ToolBarsControl::ToolClick, this, [this](ui::Tool* t) { ToolClicked(*t); });
    connect(SSActiveToolBars1, &ui::ToolBarsControl::ComboSelect, this, [this](ui::Tool* t) { ComboChosen(*t); });

    // The fonts must be loaded before the loop, as ShowSample reads them for each new label.
    Fonts = LoadLevelFonts();
    for (int level = 0; level < Levels; ++level) {
        auto* sample = new QLabel(QStringLiteral(" Exemple de texte pour le niveau %1 ").arg(level), this);
        sample->setObjectName(QStringLiteral("Label34_%1").arg(level));
        sample->setFrameShape(QFrame::Box);
        sample->setAutoFillBackground(true);
        // A QLabel has no click signal, so eventFilter watches for the mouse press.
        sample->installEventFilter(this);
        layout->addWidget(sample);
        Label34[size_t(level)] = sample;
        ShowSample(level);
    }
    auto* buttons = new QDialogButtonBox(this);
    Command3 = buttons->addButton(T("A&ppliquer"), QDialogButtonBox::AcceptRole);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setDefault(true);
    Command2 = buttons->addButton(T("&Annuler"), QDialogButtonBox::RejectRole);
    Command2->setObjectName(QStringLiteral("Command2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &Police::Apply);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Comes after the loop because it repaints the labels of all levels, not just the chosen one.
    SelectLevel(0);
}

Police::~Police() = default;

void Police::ShowSample(int level) {
    const LevelFont& f = Fonts[size_t(level)];
    QFont font(f.name);
    // Qt requires a size above 0; Decode and ComboChosen accept no other.
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    QLabel* sample = Label34[size_t(level)];
    sample->setFont(font);
    // The alignment codes are 0 for left, 1 for right and 2 for centred, which is not the order of
    // the tools.
    sample->setAlignment(f.alignment == 1 ? Qt::AlignRight : f.alignment == 2 ? Qt::AlignHCenter : Qt::AlignLeft);
}

// Also called for the level already selected, to bring the toolbar back in line with its font. A
// level out of range is ignored.
void Police::SelectLevel(int level) {
    if (level < 0 || level >= Levels)
        return;
    Selected = level;
    for (int l = 0; l < Levels; ++l) {
        QPalette palette = Label34[size_t(l)]->palette();
        // Only the Window colour is replaced. Highlight and Button stay intact in the palette, so
        // the label can be switched back later.
        palette.setColor(QPalette::Window, palette.color(l == level ? QPalette::Highlight : QPalette::Button));
        Label34[size_t(l)]->setPalette(palette);
    }
    const LevelFont& f = Fonts[size_t(level)];
    // Setting text and states below may raise the toolbar's signals, which would otherwise write
    // half-loaded values back into Fonts.
    SettingTools = true;
    ui::ToolBarsControl& tools = *SSActiveToolBars1;
    tools.Tools(QStringLiteral("ID_Font")).SetText(f.name);
    tools.Tools(QStringLiteral("ID_Size")).SetText(QString::number(f.size, 'g', 15));
    tools.SetState(QStringLiteral("ID_Bold"), f.bold ? 1 : 0);
    tools.SetState(QStringLiteral("ID_Italic"), f.italic ? 1 : 0);
    tools.SetState(QStringLiteral("ID_Underline"), f.underline ? 1 : 0);
    tools.SetState(QStringLiteral("ID_AlignLeft"), f.alignment == 0 ? 1 : 0);
    tools.SetState(QStringLiteral("ID_Center"), f.alignment == 2 ? 1 : 0);
    tools.SetState(QStringLiteral("ID_AlignRight"), f.alignment == 1 ? 1 : 0);
    SettingTools = false;
}

void Police::ToolClicked(ui::Tool& tool) {
    if (SettingTools)
        return;
    LevelFont& f = Fonts[size_t(Selected)];
    const QString id = tool.ID();
    // Read as the state after the click. Releasing the centre or right tool returns the level to
    // left, while the left tool gives left whether pressed or released.
    const bool pressed = tool.State() == 1;
    if (id == QLatin1String("ID_Bold"))
        f.bold = pressed;
    else if (id == QLatin1String("ID_Italic"))
        f.italic = pressed;
    else if (id == QLatin1String("ID_Underline"))
        f.underline = pressed;
    else if (id == QLatin1String("ID_AlignLeft"))
        f.alignment = 0;
    else if (id == QLatin1String("ID_Center"))
        f.alignment = pressed ? 2 : 0;
    else if (id == QLatin1String("ID_AlignRight"))
        f.alignment = pressed ? 1 : 0;
    else if (id == QStringLiteral("ID_Couleurdecaractères")) {
        ui::Beep();
        return;
    }
    ShowSample(Selected);
    // The alignment tools show the one alignment the level has.
    if (id.startsWith(QLatin1String("ID_Align")) || id == QLatin1String("ID_Center"))
        SelectLevel(Selected);
}

void Police::ComboChosen(ui::Tool& tool) {
    if (SettingTools)
        return;
    LevelFont& f = Fonts[size_t(Selected)];
    if (tool.ID() == QLatin1String("ID_Font") && !tool.Text().isEmpty()) {
        f.name = tool.Text();
    } else if (tool.ID() == QLatin1String("ID_Size")) {
        bool ok = false;
        // A decimal comma is accepted: "8,25" becomes 8.25. Text that is no number, or not above
        // 0, leaves the size alone.
        const double size = tool.Text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok && size > 0)
            f.size = size;
    }
    ShowSample(Selected);
}

bool Police::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress)
        for (int level = 0; level < Levels; ++level)
            if (Label34[size_t(level)] == watched)
                SelectLevel(level);
    // The press is handed on, so selecting a level does not swallow the event.
    return QDialog::eventFilter(watched, event);
}

// Formats the blocks of the task rows first to last and returns how many failed. Works in three
// passes: cell formats, then memos, then row heights, since a height depends on the font already
// set.
int Police::FormatBill(Poste& window, const std::array<LevelFont, Levels>& fonts, int first, int last) {
    using namespace BillCells;
    sheet::Workbook& book = window.BillWorkbook();
    const int billLast = int(book.NumberSRC(EditionSheet, 1, 11));
    int failed = 0;
    // The memos of every task are written in one transaction of the working copy.
    std::optional<BillArithmetic::Transaction> transaction;
    // Without a workspace the work goes on with no transaction.
    if (db::WorkspacePtr workspace = window.MyWorkspace())
        transaction.emplace(workspace);
    std::vector<BillTaskMemos::MemoToRecord> memos;
    for (int row = first; row <= last; ++row) {
        QString index = book.TextSRC(TaskSheet, row, kKey);
        // The first blank key ends the task list, so last may lie beyond it.
        if (index.trimmed().isEmpty())
            break;
        try {
            const LevelFont& f = fonts[size_t(FontLevelOfIndex(index))];
            int32_t start = int32_t(book.NumberSRC(TaskSheet, row, kHeadingRow));
            // A heading row above the first bill row means the task has no block to format. It is
            // skipped and not counted as a failure.
            if (start < kFirstRow)
                continue;
            // The block runs down to the row before the next key. With the heading in row 12 and
            // the next key in row 15, the search stops at 15 and end becomes 14. The last block
            // ends at billLast.
            int end = int(start) + 1;
            while (end <= billLast && book.TextSRC(EditionSheet, end, kKey).trimmed().isEmpty())
                ++end;
            end = std::min(end - 1, billLast);
            // Only full keys of sixteen characters name a task to format.
            if (index.size() != 16)
                continue;
            book.Formats().FormatRange(EditionSheet,
                                       sheet::Range{int(start), kDesignation, end, kDesignation},
                                       [&](sheet::CellFormat& c) {
                                           c.font.name = f.name;
                                           // The height is kept in twentieths of a point: 8.25
                                           // points become 165.
                                           c.font.size20 = int16_t(std::lround(f.size * 20));
                                           c.font.bold = f.bold;
                                           c.font.italic = f.italic;
                                           c.font.underline = f.underline;
                                           c.font.strikeout = false;
                                           c.font.color = book.Formats().MakeColor(0);
                                       });
            // Reached only when the format succeeded. A row that threw is counted once, in failed,
            // and not again among the memos.
            memos.push_back({start, index, false, true});
        } catch (const std::exception&) {
            ++failed;
        }
    }
    // Blocks never overlap, so each memo reads the same cells recorded after all the formats.
    try {
        window.Bill().Memos().X_RecInWPRMemos(memos);
    } catch (const std::exception&) {
        // The memos not reached count with those that failed.
    }
    failed += int(std::count_if(memos.begin(), memos.end(), [](const auto& m) { return !m.stored; }));
    // Committed even when some rows failed, so the memos that could be stored are kept.
    if (transaction)
        transaction->Commit();
    // Row heights set by hand are respected; otherwise they are fitted to the new fonts.
    if (!window.Bill().SetRowManual && billLast >= kFirstRow)
        book.Layout().SetRowHeightAuto(kFirstRow, kDesignation, billLast, kDesignation, true, EditionSheet);
    return failed;
}

// Settles the range of tasks, saves the fonts, then formats with the grid and tree hidden.
// Answering no, or a failed save, returns with the dialog open and the bill unchanged.
void Police::Apply() {
    auto* window = dynamic_cast<Poste*>(CurrentQuotationSettings());
    if (!window) {
        reject();
        return;
    }
    using namespace BillCells;
    auto* grid = qobject_cast<ui::SheetControl*>(window->F1Book1(0));
    sheet::Workbook& book = window->BillWorkbook();
    int first = kFirstRow, last = kFirstRow;
    // Turns a bill row into a task row: it climbs to the nearest row with a full key and reads the
    // task row from column kLastRow there. A row inside a block thus finds its heading. If no key
    // is found, or the number is too small, kFirstRow is used.
    const auto taskRowOf = [&](int row) {
        for (int r = row; r >= kFirstRow; --r)
            if (book.TextSRC(EditionSheet, r, kKey).size() == 16) {
                const int taskRow = int(book.NumberSRC(EditionSheet, r, kLastRow));
                return taskRow < kFirstRow ? kFirstRow : taskRow;
            }
        return kFirstRow;
    };
    // Only whole rows count as a selection, that is columns 1 to 256. Anything less leads to the
    // question about the entire bill, where No is the default.
    if (grid && grid->SelectionFirstColumn() == 1 && grid->SelectionLastColumn() == 256) {
        first = taskRowOf(grid->SelStartRow());
        last = taskRowOf(grid->SelEndRow());
        // FormatBill walks upwards from first, so a reversed pair would format nothing.
        if (first > last)
            std::swap(first, last);
    } else {
        if (ui::MsgBox(T("Vous n'avez pas sélectionné de lignes.") + QStringLiteral("\r\n\r\n") +
                           T("Voulez-vous appliquer les polices à l'ensemble du bordereau ?"),
                       ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2) != ui::vbYes)
            return;
        first = kFirstRow;
        last = book.MaxRow(book.Sheet());
    }
    // Keeps a second run from starting during this one; it is enabled again on both ways out
    // below.
    Command3->setEnabled(false);
    if (const std::optional<QString> failure = SaveLevelFonts(Fonts)) {
        ui::MsgBox(T("Les polices n'ont pas pu être enregistrées dans le fichier ZXV.INI (") + *failure +
                       T(") : le bordereau n'a pas été mis en forme."),
                   ui::vbExclamation);
        Command3->setEnabled(true);
        return;
    }
    const int row = grid ? grid->Row() : 0, top = grid ? grid->View().TopRow() : 0;
    PosteState& state = window->State();
    // The earlier value is put back afterwards, not simply false, in case the flag was already
    // raised when Apply began.
    const bool running = state.RunningRecall;
    state.RunningRecall = true;
    QWidget* tree = window->Tree().CatalogTree;
    if (tree)
        tree->setVisible(false);
    if (grid)
        grid->setVisible(false);
    window->SSPanel5->setText(T("Application des polices..."));
    window->SSPanel5->setVisible(true);
    // Painted at once, since the formatting that follows holds up the event loop.
    window->SSPanel5->repaint();
    ui::DoEventsExceptUserInput();
    ui::SetBusyCursor(true);
    int failed = 0;
    // No exception may pass this point, or the grid, tree and cursor would stay as they were set
    // above. The value -1 marks a run that broke off, as against a count of failed rows.
    try {
        failed = FormatBill(*window, Fonts, first, last);
    } catch (const std::exception&) {
        failed = -1;
    }
    state.RunningRecall = running;
    if (grid) {
        // Row and top row go back to where the user was before the grid is shown again.
        grid->SetRow(row);
        grid->View().SetTopRow(top);
        grid->setVisible(true);
    }
    window->SSPanel5->setVisible(false);
    if (tree)
        tree->setVisible(true);
    ui::SetBusyCursor(false);
    Command3->setEnabled(true);
    if (failed != 0)
        ui::MsgBox(failed < 0 ? T("Le bordereau n'a pas pu être mis en forme.")
                              : T("%1 lignes de poste n'ont pas pu être mises en forme.").arg(failed),
                   ui::vbExclamation);
    // The dialog closes even after failed rows, because the fonts themselves have been saved.
    accept();
}
