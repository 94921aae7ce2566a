#include "bases/articles/ListArtMatrix.h"

#include "bases/Log.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/Temporary.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

constexpr int kRows = 50;
constexpr int kConsultationColumns = 6;

// The grid headings of the consultation layouts, columns 1 to 6.
const char* const kHeadings[kConsultationColumns] = {"Quantité", "Libellé",           "Référence",
                                                     "Famille",  "Champ utilisateur", "Fabricant"};

// The index of each sort key, key k being field k of `Articles`.
const char* const kSortIndexes[5] = {"IndexOnDescription", "IndexOnReference", "IndexOnFamilly",
                                     "IndexOnUserDefinedKey", "IndexOnSupplier"};

QString TextOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

} // namespace

ListArtMatrix::ListArtMatrix(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ListArtMatrix"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(sizeHint());

    F1BookART = new ui::SheetControl(this);
    F1BookART->setObjectName(QStringLiteral("F1BookART"));
    VScroll1 = new QScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    F1BookART->hide();
    VScroll1->hide();
    for (size_t i = 0; i < Info.size(); ++i) {
        Info[i] = new QLabel(this);
        Info[i]->setObjectName(QStringLiteral("Info%1").arg(i));
        Info[i]->setWordWrap(true);
    }
    for (size_t i = 0; i < ShowInfo.size(); ++i) {
        ShowInfo[i] = new QLabel(this);
        ShowInfo[i]->setObjectName(QStringLiteral("ShowInfo%1").arg(i));
    }
    for (size_t i = 0; i < ShowTotal.size(); ++i) {
        ShowTotal[i] = new QLabel(this);
        ShowTotal[i]->setObjectName(QStringLiteral("ShowTotal%1").arg(i));
    }
    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->hide();
    SSPanel2 = new QLabel(Localize::TranslateText(QStringLiteral("Chargement en cours...")), this);
    SSPanel2->setObjectName(QStringLiteral("SSPanel2"));
    SSPanel2->setAlignment(Qt::AlignCenter);
    SSPanel2->setAutoFillBackground(true);
    SSPanel2->hide();
    Timer10 = new QTimer(this);
    Timer10->setObjectName(QStringLiteral("Timer10"));
}

ListArtMatrix::~ListArtMatrix() {
    Form_Unload();
}

void ListArtMatrix::Form_Load() {
    Timer10->stop();
    MyPathNum = std::clamp(int(DialogNumber7), 1, 10);
    if (NextArticleWindowId >= 0) {
        MyID = NextArticleWindowId;
        NextArticleWindowId = -1;
    }
    ZeFullBaseName = basic::ProperCase(BaseToOpen.trimmed());
    ItsAVirtualDatabase = ZeFullBaseName.right(4).compare(QLatin1String(".VDB"), Qt::CaseInsensitive) == 0;
    ActiveIndexArticles = std::clamp(ActiveIndexArticles, 0, 4);
    LoadedSortKey_ = ActiveIndexArticles;
    SizeColumnsCalls_ = 0;

    SSPanel2->setGeometry(rect());
    SSPanel2->show();
    SSPanel2->raise();
    ForMainOnly::SetAccessDataToolPressed(true);

    ThisIsAForcedPriceOne = ItsAVirtualDatabase;
    ThisIsAKordanexOne = ItsAWebDatabase = CodeRemiseIsExternal = DirectCURRENCYData = false;
    TreeOpen_ = OpenFailed_ = Busy = DiscountBaseOpen_ = false;

    sheet::Workbook& book = F1BookART->Book();
    // The window's own scroll bar stands for the whole table: the grid shows no bars or tabs.
    F1BookART->SetShowHScrollBar(0);
    F1BookART->SetShowVScrollBar(0);
    F1BookART->SetShowTabs(false);
    book.SetHeadingSizes(510, 500);
    for (int r = 1; r <= kRows; ++r)
        book.SetRowHeadingText(r, QStringLiteral(" "));
    book.SetMaxCol(kConsultationColumns);
    book.SetMaxRow(kRows);
    for (int c = 0; c < kConsultationColumns; ++c)
        book.SetColHeadingText(c + 1,
                               Localize::TranslateText(QString::fromUtf8(kHeadings[c])) + QLatin1Char('\n'));

    EmulateLoad();
    if (!OpenFailed_) {
        SSPanel2->hide();
        F1BookART->setFocus();
    }
}

void ListArtMatrix::ReinitTimer10() {
    // The idle delay of the settings drives the disconnection; the count restarts on every action.
    if (Timer10->interval() <= 0)
        Timer10->setInterval(60000);
    Timer10->start();
}

QString ListArtMatrix::StateFileStem() const {
    QString name = QFileInfo(fs::ToNative(ZeFullBaseName)).completeBaseName();
    return name + QStringLiteral(" - ") + QStringLiteral("%1").arg(MyPathNum, 2, 10, QLatin1Char('0'));
}

void ListArtMatrix::LoadFilterHistory() {
    FilterHistory_.clear();
    const QString path = TempFolder + StateFileStem() + QStringLiteral(".FLT");
    try {
        if (fs::FileExists(path))
            for (const QString& line : fs::ReadTextLines(path))
                if (!line.trimmed().isEmpty() && !FilterHistory_.contains(line.trimmed()))
                    FilterHistory_ << line.trimmed();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "filter history of" << ZeFullBaseName << "unreadable:" << e.Description();
    }
    IgnoreComboEvents_ = true;
    Combo1->clear();
    Combo1->addItem(Localize::TranslateText(QStringLiteral("Tous les articles")));
    Combo1->addItems(FilterHistory_);
    Combo1->setCurrentIndex(0);
    IgnoreComboEvents_ = false;
}

void ListArtMatrix::BuildFamilyTree() {
    TreeView1->clear();
    TreeBuilt_ = true;
    if (!ListArtArticleObject)
        return;
    // The families of the articles, each once, in the order of the family index.
    try {
        db::RecordsetPtr families = ListArtArticleObject->OpenRecordset(
            QStringLiteral("SELECT DISTINCT Familly FROM Articles ORDER BY Familly"), db::dbOpenSnapshot);
        for (; !families->EOF_(); families->MoveNext()) {
            const QString family = TextOf(families->Fields(0).Value()).trimmed();
            if (!family.isEmpty())
                new QTreeWidgetItem(TreeView1, {family});
        }
        families->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "family tree of" << ZeFullBaseName << "not built:" << e.Description();
    }
}

void ListArtMatrix::SizeColumns() {
    ++SizeColumnsCalls_;
    if (!ListArtArticleRecordset || !ListArtArticleRecordset->IsOpen())
        return;
    ActiveIndexArticles = std::clamp(ActiveIndexArticles, 0, 4);
    ListArtArticleRecordset->SetIndex(QString::fromLatin1(kSortIndexes[ActiveIndexArticles]));
    sheet::Workbook& book = F1BookART->Book();
    for (int c = 0; c < kConsultationColumns; ++c) {
        QString heading = Localize::TranslateText(QString::fromUtf8(kHeadings[c]));
        if (c == ActiveIndexArticles + 1)
            heading += QStringLiteral(" >>");
        book.SetColHeadingText(c + 1, heading + QLatin1Char('\n'));
    }
    const int sortColumn = ActiveIndexArticles + 2;
    book.SetColWidthTwips(1, 1, 1000);
    book.SetColWidthTwips(2, 2, sortColumn == 2 ? 4540 : 3405);
    for (int c = 3; c <= kConsultationColumns; ++c)
        book.SetColWidthTwips(c, c, sortColumn == c ? 2395 : 1260);
    if (ListArtArticleRecordset->EOF_() && ListArtArticleRecordset->BOF())
        ; // an empty table: nothing to place
    else
        ListArtArticleRecordset->MoveFirst();
    FillFivtyRows();
}

void ListArtMatrix::FillFivtyRows() {
    ReinitTimer10();
    sheet::Workbook& book = F1BookART->Book();
    for (int r = 1; r <= kRows; ++r)
        for (int c = 1; c <= kConsultationColumns; ++c)
            book.SetTextRC(r, c, QString());
    int r = 1;
    db::Recordset& rs = *ListArtArticleRecordset;
    while (!rs.EOF_()) {
        bool empty = true;
        for (int f = 0; f < 5; ++f) {
            const QString text = TextOf(rs.Fields(f).Value());
            empty = empty && text.isEmpty();
            book.SetTextRC(r, f + 2, text);
        }
        if (!empty)
            ++r;
        if (r > kRows)
            break;
        rs.MoveNext();
    }
    book.SetMaxRow(std::max(1, r - 1));
}

void ListArtMatrix::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    const int bar = 16;
    const int labels = 60;
    F1BookART->setGeometry(0, 0, std::max(10, w - bar), std::max(10, h - labels - 24));
    VScroll1->setGeometry(w - bar, 0, bar, std::max(10, h - labels - 24));
    Combo1->setGeometry(0, h - labels - 24, std::min(w, 300), 22);
    Info[0]->setGeometry(0, h - labels, w / 2, labels / 2);
    Info[1]->setGeometry(0, h - labels / 2, w, labels / 2);
    for (size_t i = 0; i < ShowTotal.size(); ++i)
        ShowTotal[i]->setGeometry(w / 2 + int(i) * (w / 8), h - labels, w / 8, labels / 2);
    if (SSPanel2->isVisible())
        SSPanel2->setGeometry(rect());
}

void ListArtMatrix::UnloadMe() {
    Busy = false;
    close();
}

void ListArtMatrix::closeEvent(QCloseEvent* event) {
    // A long operation refuses the close.
    if (Busy) {
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
    deleteLater();
}

void ListArtMatrix::CloseBase() {
    CloseDiscountFile();
    for (db::RecordsetPtr* rs : {&TreeRecordset, &ListArtArticleRecordset}) {
        if (*rs) {
            try {
                (*rs)->Close();
            } catch (const basic::Error&) {
            }
            rs->reset();
        }
    }
    TreeOpen_ = false;
    if (ListArtArticleObject) {
        Temporary::CloseQuietly(ListArtArticleObject);
        ListArtArticleObject.reset();
    }
}

void ListArtMatrix::Form_Unload() {
    if (unloaded_)
        return;
    unloaded_ = true;
    Timer10->stop();
    CloseBase();
    if (MyID >= 0) {
        // The slot may already be gone when the main window emptied it at its own unload.
        if (MyID < int(ArticleBaseSlots.size()) && ArticleBaseSlots[size_t(MyID)].ArticleBaseWindows == this)
            ForMainOnly::FreeArticleWindowSlot(MyID);
        MyID = -1;
    }
    // The pressed tool follows the article windows still open.
    bool anyOpen = false;
    for (const ArticleBaseSlot& s : ArticleBaseSlots)
        anyOpen = anyOpen || s.ArticleWindowInUse;
    if (!anyOpen)
        ForMainOnly::SetAccessDataToolPressed(false);
}
