#include "mainwin/MDIZX.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/URLCalls.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "mainwin/HiddenBrowser.h"
#include "mainwin/Log.h"
#include "mainwin/MainToolSet.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/Instance.h"
#include "quotefile/CommonCreateDev.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHostAddress>
#include <QLabel>
#include <QMdiArea>
#include <QNetworkInterface>
#include <QProgressBar>
#include <QStatusBar>

namespace {

const QString HandOffName = QStringLiteral("VavaZivezira.TMP");
const QString BufferName = QStringLiteral("GLBUFFER.TMP");
const QString CR = QStringLiteral("\r");

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

void KillQuietly(const QString& path) {
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "main window: cannot delete" << path << e.what();
    }
}

} // namespace

MDIZX::MDIZX(QWidget* parent)
    : QMainWindow(parent), ProgressBar1(new QProgressBar(this)),
      Timer1(new ui::Timer(QStringLiteral("Timer1"), 1000, true, this)),
      Timer2(new ui::Timer(QStringLiteral("Timer2"), 2000, false, this)),
      ReleaseTimer(new ui::Timer(QStringLiteral("ReleaseTimer"), 10000, false, this)),
      BetaTimer(new ui::Timer(QStringLiteral("BetaTimer"), 10000, false, this)),
      CancelReleaseTimer(new ui::Timer(QStringLiteral("CancelReleaseTimer"), 30000, false, this)),
      WebBrowser1(new HiddenBrowser(this)), SSToolBarsMDIZX(new ui::ToolBarsControl(this)),
      mdiArea_(new QMdiArea(this)) {
    setObjectName(QStringLiteral("MDIZX"));
    setWindowTitle(QStringLiteral("Zexora"));
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdiArea_);
    resize(1024, 720);

    for (int i = 0; i < 3; ++i) {
        panels_[i] = new QLabel(this);
        panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        statusBar()->addWidget(panels_[i], i == 0 ? 1 : 0);
    }
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setMaximumWidth(160);
    statusBar()->addPermanentWidget(ProgressBar1);
    MainToolSet::Build(*SSToolBarsMDIZX);
    connect(Timer1, &ui::Timer::Tick, this, &MDIZX::Timer1_Timer);
    connect(Timer2, &ui::Timer::Tick, this, &MDIZX::Timer2_Timer);
    connect(ReleaseTimer, &ui::Timer::Tick, this, &MDIZX::ReleaseTimer_Timer);
    connect(BetaTimer, &ui::Timer::Tick, this, &MDIZX::BetaTimer_Timer);
    connect(CancelReleaseTimer, &ui::Timer::Tick, this, &MDIZX::CancelReleaseTimer_Timer);
    core::SetMainWindow(this);
    ForMainOnly::EnableToolBars = [this](bool enabled) {
        ToolEventsEnabled = enabled;
        if (QWidget* menu = menuWidget())
            menu->setEnabled(enabled);
    };
}

MDIZX::~MDIZX() {
    // The notice calls back into this window while it closes: it goes before the window does.
    if (NewOne* notice = NewOne::Current(); notice && notice->parentWidget() == this)
        delete notice;
    CloseBufferDatabase();
    if (core::MainWindow() == this)
        core::SetMainWindow(nullptr);
    ForMainOnly::EnableToolBars = nullptr;
}

QString MDIZX::StatusText(int panel) const {
    return panel >= 1 && panel <= 3 ? panels_[panel - 1]->text() : QString();
}

void MDIZX::SetStatusText(int panel, const QString& text) {
    if (panel >= 1 && panel <= 3)
        panels_[panel - 1]->setText(text);
}

void MDIZX::SetTimer1Enabled(bool enabled) {
    Timer1->SetEnabled(enabled);
}

void MDIZX::MDIForm_Load() {
    KillQuietly(ProgramFolder + HandOffName);
    const bool another =
        PrevInstanceCheck ? PrevInstanceCheck() : winsys::PrevInstance(QStringLiteral("ZX6"));
    if (another) {
        KillQuietly(TempFolder + QStringLiteral("BaseTemp.TMP"));
        const QString line = fs::NormalizeGivenPath(basic::Trim(CommandLine));
        if (!line.isEmpty()) {
            try {
                // Written whole or not at all: the running program never reads half a command line.
                fs::WriteTextLines(ProgramFolder + HandOffName, {line}, fs::TextEncoding::Cp1252OrUtf8);
            } catch (const basic::Error& e) {
                qCWarning(lcMainwin) << "second start: the hand-off file cannot be written:" << e.what();
            }
        } else {
            ui::MsgBox(T(QStringLiteral("Il est impossible de lancer")) + CR +
                           T(QStringLiteral("plusieurs fois cette application")) + CR +
                           T(QStringLiteral("sur le même poste !")),
                       ui::vbExclamation);
        }
        Wendrix::EndProgramAtOnce(0);
    }

    ForMainOnly::ResetQuotationSlots();
    OpenBufferDatabase();
    CleanScratchFiles();

    if (!basic::Trim(CommandLine).isEmpty()) {
        Wendrix::WaitSeconds(1);
        FileToOpen =
            fs::NormalizeGivenPath(basic::Replace(CommandLine, QStringLiteral("\""), QStringLiteral(" ")));
        MnuFileItem_Click(11);
    }
    StartUpdateCheck();
    Timer2->SetEnabled(true);
}

void MDIZX::OpenBufferDatabase() {
    const QString path = TempFolder + BufferName;
    const db::WorkspacePtr workspace = TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
    // One rebuild at most: a file that is still unusable once made anew is not made again and again.
    for (int attempt = 0;; ++attempt) {
        const bool existed = fs::FileExists(path);
        if (!existed) {
            try {
                CommonCreateDev::CreateQuotationDatabase(path, true, true, true);
            } catch (const basic::Error& e) {
                ui::MsgBox(e.Description(), ui::vbCritical);
                Wendrix::EndProgramAtOnce(1);
            }
        }
        bool rebuild = false;
        try {
            BufferDatabase = workspace->OpenDatabase(path, true);
            BufferRecordset = BufferDatabase->OpenRecordset(QStringLiteral("WordProc"), db::dbOpenTable);
            if (BufferRecordset->FieldCount() < 247) {
                rebuild = true;
            } else if (existed) {
                try {
                    const db::RecordsetPtr minute =
                        BufferDatabase->OpenRecordset(QStringLiteral("Minute"), db::dbOpenTable);
                    rebuild = minute->FieldCount() <= 95 || minute->Fields(19).Size() < 50;
                    minute->Close();
                } catch (const basic::Error&) {
                    rebuild = true;
                }
            } else {
                const db::RecordsetPtr minute =
                    BufferDatabase->OpenRecordset(QStringLiteral("Minute"), db::dbOpenTable);
                minute->SetIndex(QStringLiteral("IndexOnTaskAndLine"));
                for (int line = 1; line <= 100; ++line) {
                    minute->AddNew();
                    minute->Fields(QStringLiteral("TaskIndex")) = QStringLiteral("GLOSSARY-IMAGE-X");
                    minute->Fields(QStringLiteral("LineNumber")) = line;
                    minute->Update();
                }
                minute->Close();
            }
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "main window: the copy buffer cannot be opened:" << e.what();
            ui::MsgBox(T(QStringLiteral("Zexora est déjà lancé sur votre poste !")), ui::vbCritical,
                       T(QStringLiteral("Une seule instance autorisée")));
            rebuild = true;
        }
        if (!rebuild)
            return;
        CloseBufferDatabase();
        try {
            if (attempt > 0)
                basic::Raise(basic::err::PathFileAccessError, QStringLiteral("GLBUFFER.TMP"));
            if (fs::FileExists(path))
                db::DBEngine().DeleteDatabaseFile(path);
        } catch (const basic::Error& e) {
            qCWarning(lcMainwin) << "main window: the copy buffer cannot be made anew:" << e.what();
            Wendrix::EndProgramAtOnce(1);
        }
    }
}

void MDIZX::CloseBufferDatabase() {
    try {
        if (BufferRecordset)
            BufferRecordset->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "main window: closing the copy buffer's table:" << e.what();
    }
    BufferRecordset.reset();
    try {
        if (BufferDatabase)
            BufferDatabase->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "main window: closing the copy buffer:" << e.what();
    }
    BufferDatabase.reset();
}

void MDIZX::CleanScratchFiles() {
    QStringList names = {QStringLiteral("XASTERSH.TMP"), QStringLiteral("MASTERSH.TMP")};
    for (int slot = 0; slot <= 20; ++slot)
        names << QStringLiteral("DATS%1.TMP").arg(slot, 4, 10, QLatin1Char('0'));
    for (const QString& name : names) {
        const QString path = TempFolder + name;
        if (!fs::FileExists(path))
            continue;
        try {
            fs::Kill(path);
        } catch (const basic::Error&) {
            ui::MsgBox(T(QStringLiteral("Le fichier temporaire ")) + path +
                           T(QStringLiteral(" ne peut être détruit !")) + CR + CR +
                           T(QStringLiteral(
                               "Essayez de le détruire avec l'explorateur ou redémarrez la machine SVP !")),
                       ui::vbCritical);
            Wendrix::EndProgramAtOnce(1);
        }
    }
}

bool MDIZX::AnyQuotationOpen() const {
    for (const QuotationSlot& slot : QuotationSlots)
        if (slot.QuotationSlotInUse)
            return true;
    return false;
}

void MDIZX::MnuFileItem_Click(int index) {
    if (index == 21) {
        if (!ClosingForUpdate)
            QCoreApplication::quit();
        return;
    }
    if (FileCommand)
        FileCommand(index);
}

void MDIZX::QuitAnyway() {
    // The current quotation first, then the others from the top: closing one may change which
    // is current.
    while (AnyQuotationOpen()) {
        int16_t slot = CurrentQuotationSlot;
        if (slot < 0 || slot >= ForMainOnly::QuotationSlotCount() ||
            !QuotationSlots[slot].QuotationSlotInUse) {
            for (int16_t i = static_cast<int16_t>(ForMainOnly::QuotationSlotCount() - 1); i >= 0; --i)
                if (QuotationSlots[i].QuotationSlotInUse) {
                    slot = i;
                    break;
                }
        }
        const bool closed =
            CloseQuotation ? CloseQuotation(slot) : (ForMainOnly::FreeQuotationSlot(slot), true);
        if (!closed)
            return;
    }
    MnuFileItem_Click(21);
}

void MDIZX::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (WindowsLocked)
        return;
    // The quit path ends the program itself once every quotation has closed.
    QuitAnyway();
}

void MDIZX::Timer1_Timer() {
    if (++statusTicks_ > 3) {
        SetStatusText(1, QString());
        statusTicks_ = 0;
    }
    if (ProgressBar1->value() <= 95 && ProgressBar1->value() < ProgressLimit)
        ProgressBar1->setValue(ProgressBar1->value() + 1);
}

void MDIZX::Timer2_Timer() {
    Timer2->SetEnabled(false);
    const QString path = ProgramFolder + HandOffName;
    if (!fs::FileExists(path)) {
        Timer2->SetEnabled(true);
        return;
    }
    raise();
    int open = 0;
    for (const QuotationSlot& slot : QuotationSlots)
        open += slot.QuotationSlotInUse ? 1 : 0;
    if (open >= 6) {
        ui::MsgBox(
            T(QStringLiteral("En mode d'appel direct, il n'est pas possible d'ouvrir plus de 6 fichiers "
                             "simultanément !")) +
                CR + CR + T(QStringLiteral("Fermez quelques fichiers SVP !")),
            ui::vbCritical, T(QStringLiteral("Trop de fichiers ouverts")));
    } else {
        QString line;
        bool read = false;
        try {
            line = fs::ReadTextLines(path).value(0);
            read = true;
        } catch (const basic::Error&) {
            ui::MsgBox(T(QStringLiteral("Impossible de lire le fichier ")) + path, ui::vbCritical,
                       T(QStringLiteral("Lecture impossible")));
        }
        if (read) {
            const bool waiting = !WindowsLocked && (!ToolsWaitForCommand || ToolsWaitForCommand());
            if (waiting) {
                FileToOpen = basic::ProperCase(fs::NormalizeGivenPath(
                    basic::Trim(basic::Replace(line, QStringLiteral("\""), QStringLiteral(" ")))));
                MnuFileItem_Click(11);
            } else {
                ui::MsgBox(
                    T(QStringLiteral("L'accès aux menus est actuellement verrouillé car Zexora n'est pas en "
                                     "attente d'une commande.")) +
                        CR + T(QStringLiteral("Impossible d'ouvrir directement le fichier ")) + line +
                        T(QStringLiteral(". Essayez de l'ouvrir à partir de Zexora !")),
                    ui::vbCritical, T(QStringLiteral("Ouverture directe impossible")));
            }
        }
    }
    KillQuietly(path);
    Timer2->SetEnabled(true);
}

// --- The on-line update check.

namespace {

bool Is95Family() {
    const QString family = Wendrix::GetWindowsFamily();
    return WindowsIs3Or4 && family != Localize::KeepLiteral(QStringLiteral("NT"));
}

bool IsLoopback(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Digits only: "6a" or "+6" is no number here, and counts 0.
int StrictNumber(const QString& text) {
    if (text.isEmpty())
        return 0;
    int value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

} // namespace

QUrl MDIZX::SitePageUrl(const QString& site, const QString& path) {
    QString text = site.trimmed();
    if (text.isEmpty())
        return {};
    if (!text.contains(QStringLiteral("://")))
        text.prepend(QStringLiteral("https://"));
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment() || (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("https") && !(scheme == QLatin1String("http") && IsLoopback(url.host())))
        return {};
    url.setPath(path);
    return url;
}

QUrl MDIZX::SitePageUrl(const QString& path) const {
    return SitePageUrl(UseSecondSite ? SecondSiteAddress : FirstSiteAddress, path);
}

std::optional<MDIZX::PageVersion> MDIZX::ReadPageVersion(const QStringList& links) {
    const QString marker = QStringLiteral("zxsp");
    for (const QString& link : links) {
        const qsizetype at = link.indexOf(marker);
        if (at < 0)
            continue;
        // One character (the separator) between the marker and the version text.
        const QString text = link.mid(at + marker.size() + 1, 6);
        return PageVersion{StrictNumber(text.mid(0, 1)), StrictNumber(text.mid(1, 2)),
                           StrictNumber(text.mid(3, 3))};
    }
    return std::nullopt;
}

bool MDIZX::InetControl() const {
    if (NetworkCheck)
        return NetworkCheck();
    for (const QHostAddress& address : QNetworkInterface::allAddresses())
        if (!address.isLoopback() && !address.isLinkLocal())
            return true;
    return false;
}

void MDIZX::StartUpdateCheck() {
    try {
        if (Is95Family() || !InetControl())
            return;
        const QUrl page = SitePageUrl(UpdatePagePath);
        if (!page.isValid()) {
            qCInfo(lcMainwin) << "update check: no usable update site";
            return;
        }
        if (UpdateDisplayPolicy < 2)
            WebBrowser1->Navigate(page);
        ReleaseTimer->SetEnabled(true);
        CancelReleaseTimer->SetEnabled(false);
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "update check:" << e.what();
    }
}

void MDIZX::StartBetaCheck() {
    const QUrl page = SitePageUrl(UpdateBetaPagePath);
    if (!page.isValid())
        return;
    WebBrowser1->Navigate(page);
    BetaTimer->SetEnabled(true);
}

void MDIZX::ReleaseTimer_Timer() {
    CheckUpdatePage(false);
}

void MDIZX::BetaTimer_Timer() {
    CheckUpdatePage(true);
}

void MDIZX::CancelReleaseTimer_Timer() {
    CancelReleaseTimer->SetEnabled(false);
    if (Is95Family())
        return;
    WebBrowser1->Stop();
    WebBrowser1->Quit();
}

void MDIZX::CheckUpdatePage(bool beta) {
    ui::Timer* timer = beta ? BetaTimer : ReleaseTimer;
    timer->SetEnabled(false);
    try {
        if (Is95Family())
            return;
        const bool wanted = beta ? UpdateDisplayPolicy == 1 : UpdateDisplayPolicy < 2;
        if (!wanted) {
            WebBrowser1->Stop();
            WebBrowser1->Quit();
            return;
        }
        // The release page hands over to the beta page when betas are wanted; the beta page ends
        // the check.
        const auto nothingNewer = [&] {
            WebBrowser1->Quit();
            if (!beta && UpdateDisplayPolicy == 1)
                StartBetaCheck();
        };
        if (WebBrowser1->Busy()) {
            if (GlobalCountCheck > 9) {
                WebBrowser1->Stop();
                nothingNewer();
                return;
            }
            timer->SetEnabled(true);
            ++GlobalCountCheck;
            return;
        }
        WebBrowser1->Stop();
        const std::optional<PageVersion> found = ReadPageVersion(WebBrowser1->Links());
        if (!found) {
            nothingNewer();
            return;
        }
        QString kind;
        if (ProgramVersion.major < found->major)
            kind = QStringLiteral("principale");
        else if (ProgramVersion.minor < found->minor)
            kind = QStringLiteral("majeure");
        else if (ProgramVersion.revision < found->revision)
            kind = QStringLiteral("mineure");
        else {
            nothingNewer();
            return;
        }
        if (beta)
            kind = QStringLiteral("bêta");
        AvailableRevision =
            T(kind) + QStringLiteral(" (") + QString::number(found->major) + QLatin1Char('.') +
            QStringLiteral("%1").arg(found->minor, 2, 10, QLatin1Char('0')) + QLatin1Char('.') +
            QStringLiteral("%1").arg(found->revision, 3, 10, QLatin1Char('0')) + QLatin1Char(')');
        if (found->major == 0 || found->minor == 0 || found->revision == 0) {
            nothingNewer();
            return;
        }
        if (!NewOne::ShowNotice(*this)) {
            // The windows are locked: the page is read again at the next tick, up to the limit.
            if (GlobalCountCheck > 9) {
                WebBrowser1->Stop();
                WebBrowser1->Quit();
                return;
            }
            timer->SetEnabled(true);
            ++GlobalCountCheck;
        }
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "update check:" << e.what();
    }
}

void MDIZX::StopUpdateTimers() {
    BetaTimer->SetEnabled(false);
    ReleaseTimer->SetEnabled(false);
}

void MDIZX::QuitBrowser() {
    WebBrowser1->Quit();
}

void MDIZX::OpenSitePageAndEnd(const QString& path) {
    try {
        // The program never ends over unsaved work: the quotations close with their prompts first.
        if (AnyQuotationOpen()) {
            const bool closingForUpdate = ClosingForUpdate;
            ClosingForUpdate = true;
            QuitAnyway();
            ClosingForUpdate = closingForUpdate;
            if (AnyQuotationOpen())
                return;
        }
        const QUrl page = SitePageUrl(path);
        if (page.isValid())
            URLCalls::OpenUrl(page.toString());
        else
            qCWarning(lcMainwin) << "no usable update site for" << path;
    } catch (const std::exception& e) {
        qCWarning(lcMainwin) << "opening" << path << e.what();
    }
    Wendrix::EndProgramAtOnce(0);
}

void MDIZX::CallTheUpdateWebPage() {
    OpenSitePageAndEnd(UpdatePagePath);
}

void MDIZX::CallTheUpdateBetaWebPage() {
    OpenSitePageAndEnd(UpdateBetaPagePath);
}

void MDIZX::CallTheInfoWebPage() {
    OpenSitePageAndEnd(InfoPagePath);
}

void MDIZX::CallTheInfoBetaWebPage() {
    OpenSitePageAndEnd(InfoBetaPagePath);
}
