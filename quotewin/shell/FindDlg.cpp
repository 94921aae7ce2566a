#include "quotewin/shell/FindDlg.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowKinds.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <climits>
#include <cmath>
#include <vector>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The columns of the bill of quantities that hold what its user reads; the rest is the program's.
constexpr int kBillLastSearchedColumn = 9;

// The number a typed text stands for in the regional format, the other separator read as "." too;
// nothing when the text is not wholly a number.
bool ReadTypedNumber(const QString& typed, double& value) {
    QString text = typed.trimmed();
    if (!DecimalSeparator.isEmpty() && DecimalSeparator != QLatin1String("."))
        text.replace(DecimalSeparator, QStringLiteral("."));
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

// Two numbers are the same for the search when they agree to the hundredth, rounded down.
double Hundredths(double value) {
    return std::floor((value + 0.001) * 100);
}

} // namespace

FindDlg::FindDlg(Poste& window, QWidget* parent) : QDialog(parent), window_(window) {
    setObjectName(QStringLiteral("FindDlg"));
    setWindowTitle(T("Rechercher"));
    FindText = new ui::TextBox(this);
    FindText->setObjectName(QStringLiteral("FindText"));
    FindText->SetMaxLength(100);
    FindText->installEventFilter(this);
    ModeLabel = new ui::Label(T("Mode"), this);
    SearchCombo = new ui::ComboBox(ui::vbComboDropdownList, this);
    SearchCombo->setObjectName(QStringLiteral("SearchCombo"));
    SearchCombo->AddItem(T("Par lignes"));
    SearchCombo->AddItem(T("Par colonnes"));
    SearchCombo->SetListIndex(ByColumns);
    TypeLabel = new ui::Label(T("Type"), this);
    LookCombo = new ui::ComboBox(ui::vbComboDropdownList, this);
    LookCombo->setObjectName(QStringLiteral("LookCombo"));
    LookCombo->AddItem(T("Textes"));
    LookCombo->AddItem(T("Nombres"));
    LookCombo->SetListIndex(Texts);
    MatchCase = new ui::CheckBox(T("Vérifier la casse"), this);
    MatchCase->setObjectName(QStringLiteral("MatchCase"));
    EntireCell = new ui::CheckBox(T("Cellules entières"), this);
    EntireCell->setObjectName(QStringLiteral("EntireCell"));
    FindButton = new ui::CommandButton(T("&Suivant"), this);
    FindButton->setObjectName(QStringLiteral("FindButton"));
    FindButton->SetDefault(true);
    CloseButton = new ui::CommandButton(T("&Fermer"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));
    CloseButton->SetCancel(true);
    Command1 = new ui::CommandButton(T("&Stopper"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Label1 = new ui::Label(T("Recherche en cours... un instant SVP"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    connect(FindButton, &ui::CommandButton::Click, this, &FindDlg::FindButton_Click);
    connect(CloseButton, &ui::CommandButton::Click, this, &FindDlg::CloseButton_Click);
    connect(Command1, &ui::CommandButton::Click, this, &FindDlg::Command1_Click);

    auto* grid = new QGridLayout;
    grid->addWidget(FindText, 0, 0, 1, 4);
    grid->addWidget(ModeLabel, 1, 0);
    grid->addWidget(SearchCombo, 1, 1);
    grid->addWidget(TypeLabel, 1, 2);
    grid->addWidget(LookCombo, 1, 3);
    grid->addWidget(MatchCase, 2, 0, 1, 2);
    grid->addWidget(EntireCell, 2, 2, 1, 2);
    grid->addWidget(Label1, 3, 0, 1, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(FindButton);
    buttons->addWidget(CloseButton);
    buttons->addWidget(Command1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    Command1->setVisible(false);
    Label1->setVisible(false);

    // The sheet of the view: the environment, the nomenclature (shown in the build-up grid), else
    // the bill of quantities.
    const QString view = window_.TheWhereAmIStringValue;
    const int index = view == QLatin1String("E") ? 1 : view == QLatin1String("N") ? 2 : 0;
    bill_ = index == 0;
    grid_ = qobject_cast<ui::SheetControl*>(window_.F1Book1(index));
    try {
        if (grid_) {
            keptRow_ = grid_->Row();
            keptCol_ = grid_->CurrentColumn();
        }
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "find: the active cell was not kept:" << e.what();
    }
    FindText->SetText(FindDialogText);
    adjustSize();
    ui::CenterOnScreen(*this);
}

bool FindDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FindText && event->type() == QEvent::FocusIn)
        FindText->selectAll();
    return QDialog::eventFilter(watched, event);
}

void FindDlg::FindButton_Click() {
    FindDialogText = FindText->Text();
    try {
        FindNext();
    } catch (const basic::Error& e) {
        // The scan was cut short by the workbook: the user sees why, and may search again.
        qCWarning(lcQuotewin) << "find: the search failed:" << e.what();
        ShowSearchControls(true);
        ui::MsgBox(e.Description(), ui::vbExclamation, QString());
    }
}

void FindDlg::CloseButton_Click() {
    reject();
}

void FindDlg::reject() {
    try {
        if (grid_)
            grid_->SetActiveCell(keptRow_, keptCol_);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "find: the active cell was not put back:" << e.what();
    }
    QDialog::reject();
}

void FindDlg::Command1_Click() {
    stopRequested_ = true;
}

void FindDlg::ShowSearchControls(bool visible) {
    for (QWidget* w : std::initializer_list<QWidget*>{FindText, SearchCombo, LookCombo, MatchCase, EntireCell,
                                                      FindButton, CloseButton, ModeLabel, TypeLabel})
        w->setVisible(visible);
    Label1->setVisible(!visible);
    Command1->setVisible(!visible);
    ui::DoEvents();
}

void FindDlg::PrepareCriteria() {
    numbers_ = LookCombo->ListIndex() == Numbers;
    matchCase_ = MatchCase->Value() != 0;
    entireCell_ = EntireCell->Value() != 0;
    text_ = FindDialogText;
    numberRead_ = numbers_ && ReadTypedNumber(text_, number_);
    if (numberRead_)
        number_ = Hundredths(number_);
}

bool FindDlg::CellMatches(int row, int column, sheet::CellKind cellType) const {
    const sheet::CellValue value = grid_->Book().ValueSRC(0, row, column);
    return value.kind == cellType && Matches(value);
}

bool FindDlg::Matches(const sheet::CellValue& value) const {
    if (numbers_)
        return value.kind == sheet::CellKind::Number && numberRead_ && Hundredths(value.number) == number_;
    if (value.kind != sheet::CellKind::Text)
        return false;
    const Qt::CaseSensitivity cs = matchCase_ ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return entireCell_ ? value.text.compare(text_, cs) == 0 : value.text.contains(text_, cs);
}

bool FindDlg::Scan(int& foundRow, int& foundCol) {
    const sheet::Workbook& book = grid_->Book();
    const int s = book.Sheet();
    const int startRow = book.Row(), startCol = book.Col();
    const int lastRow = book.LastDataRow(s);
    int lastCol = book.LastDataColumn(s);
    if (bill_ && startCol <= kBillLastSearchedColumn)
        lastCol = std::min(lastCol, kBillLastSearchedColumn);
    const bool byColumns = SearchCombo->ListIndex() == ByColumns;

    // The sheet's own flags, read once: which rows and columns show.
    std::vector<char> rowShown(size_t(lastRow) + 1), colShown(size_t(lastCol) + 1);
    for (int r = 1; r <= lastRow; ++r)
        rowShown[size_t(r)] = book.Layout().IsRowVisible(r, s);
    for (int c = 1; c <= lastCol; ++c)
        colShown[size_t(c)] = book.Layout().IsColumnVisible(c, s);
    const std::vector<char>& outerShown = byColumns ? colShown : rowShown;
    const std::vector<char>& innerShown = byColumns ? rowShown : colShown;
    const int lines = byColumns ? lastCol : lastRow;
    const auto lineEnd = [&](int line) {
        return byColumns ? lastRow : std::min(book.LastColumnInRow(line, s), lastCol);
    };

    enum { Nothing, Match, Stopped };
    // Events run between lines, not between cells: once a line, and no more than once a
    // millisecond, so that "&Stopper" is heard at once while a scan of short rows is not spent
    // asking the window system for events that are not there.
    QElapsedTimer sinceEvents;
    const auto letEventsRun = [&] {
        if (sinceEvents.isValid() && sinceEvents.nsecsElapsed() < 1'000'000)
            return;
        ui::DoEvents();
        sinceEvents.start();
    };
    // One line (a column, or a row) from one cell to another.
    const auto visit = [&](int line, int from, int to) {
        letEventsRun();
        if (stopRequested_)
            return Stopped;
        if (line < 1 || line > lines || !outerShown[size_t(line)])
            return Nothing;
        to = std::min(to, lineEnd(line));
        for (int i = std::max(from, 1); i <= to; ++i) {
            if (stopRequested_)
                return Stopped;
            if (!innerShown[size_t(i)])
                continue;
            const int r = byColumns ? i : line, c = byColumns ? line : i;
            if (Matches(book.ValueSRC(s, r, c))) {
                foundRow = r;
                foundCol = c;
                return Match;
            }
        }
        return Nothing;
    };

    // From the cell after the active one round to the one before it: every cell once, the active
    // cell itself never. An active cell outside the cells in use (beyond the last row, column or
    // its row's last cell) is none of them, and every cell is visited.
    const int startLine = byColumns ? startCol : startRow;
    const int startCell = byColumns ? startRow : startCol;
    int result = Nothing;
    if (startLine >= 1 && startLine <= lines) {
        result = visit(startLine, startCell + 1, INT_MAX);
        for (int k = 1; k < lines && result == Nothing; ++k)
            result = visit((startLine - 1 + k) % lines + 1, 1, INT_MAX);
        if (result == Nothing)
            result = visit(startLine, 1, startCell <= lineEnd(startLine) ? startCell - 1 : INT_MAX);
    } else {
        for (int line = 1; line <= lines && result == Nothing; ++line)
            result = visit(line, 1, INT_MAX);
    }
    return result == Match;
}

void FindDlg::FindNext() {
    if (!grid_)
        return;
    PosteState& state = window_.State();
    state.RunningRecall = true;
    ui::SetBusyCursor(true);
    // The window's sheet events and the pointer come back whichever way the search ends.
    struct Restore {
        PosteState& state;
        ~Restore() {
            state.RunningRecall = false;
            ui::SetBusyCursor(false);
        }
    } restore{state};
    stopRequested_ = false;
    ShowSearchControls(false);
    PrepareCriteria();

    const sheet::Workbook& book = grid_->Book();
    if (book.LastDataRow() == 0) {
        ShowSearchControls(true);
        ui::MsgBox(T("Pas de données dans le bordereau"));
        grid_->setFocus();
        accept();
        return;
    }
    int row = 0, col = 0;
    const bool found = Scan(row, col);
    ShowSearchControls(true);
    if (found) {
        grid_->SetSelection(row, col, row, col);
        grid_->SetActiveCell(row, col);
        const bool inView = row >= grid_->View().TopRow() && row <= grid_->View().BottomVisibleRow() &&
                            col >= grid_->View().LeftColumn() && col <= grid_->View().RightVisibleColumn();
        if (!inView)
            grid_->View().SetTopLeft(std::max(1, row - 1), std::max(1, col - 1));
        accept();
        return;
    }
    if (stopRequested_) {
        accept();
        return;
    }
    ui::SetBusyCursor(false);
    ui::MsgBox(T("Pas de données correspondantes."), ui::vbExclamation, QString());
}
