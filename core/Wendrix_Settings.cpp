#include "core/Wendrix_Settings.h"

#include "core/GetUserName.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Log.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/MsgBox.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/Install.h"
#include "platform/winsys/Profile.h"
#include "platform/winsys/Protect.h"

#include <QDateTime>
#include <functional>

namespace Wendrix {

namespace {

const QString CR = QStringLiteral("\r");
const QString SettingsName = QStringLiteral("DURUDI6.INI");
const QString SettingsTempName = QStringLiteral("DURUDI6.TMP");
const QString PreviousSettingsName = QStringLiteral("ZXWINV5.INI");
const QString ProbeName = QStringLiteral("ZXTryWrt.TMP");

// An explicitly empty title: the messages of this module show none.
const std::optional<QString> NoTitle = QString();

// Shows the message and ends the program with code 1. Callers rely on it not returning: the code
// after a failed check assumes that the check passed.
[[noreturn]] void Stop(const QString& text, std::optional<QString> title = NoTitle) {
    ui::MsgBox(Localize::TranslateText(text), ui::vbOKOnly | ui::vbCritical, std::move(title));
    EndProgramAtOnce(1);
}

// Pads an error number for the messages: 53 is shown as "000053".
QString SixDigits(int32_t number) {
    return basic::Format(number, QStringLiteral("000000"));
}

[[noreturn]] void StopCannotLoad(const basic::Error& e) {
    Stop(QStringLiteral("Impossible de charger ") + SystemFolder + SettingsName + CR +
         QStringLiteral("le fichier est manquant ou incomplet !") + CR + CR + QStringLiteral("Erreur N°") +
         SixDigits(e.Number()) + CR + e.Description());
}

// Numbers are written as the original's file output wrote them: a blank where a minus sign
// would stand.
QString Number(int64_t value) {
    // 5 is written as " 5" and -1 as "-1". ToInteger, ToLong and ToBoolean trim their line, so the
    // blank does no harm on reading.
    return value >= 0 ? QStringLiteral(" ") + QString::number(value) : QString::number(value);
}

// True is stored as -1 and false as 0, numbers that ToBoolean turns back through CBool.
QString Flag(bool value) {
    return Number(value ? -1 : 0);
}

// File names are appended directly to these folders, so the separator must be there. An empty path
// becomes "\".
QString WithFinalBackslash(const QString& path) {
    return path.endsWith(QLatin1Char('\\')) ? path : path + QLatin1Char('\\');
}

// Lines of the file by number (1-based); a line past the end is "input past end of file".
class Lines {
public:
    explicit Lines(QStringList lines) : lines_(std::move(lines)) {}
    bool Has(int number) const { return number >= 1 && number <= lines_.size(); }
    const QString& At(int number) const {
        // The raised basic::Error is what ReadSettings catches to stop on an incomplete file.
        // Optional asks Has first, so a short file does not raise there.
        if (!Has(number))
            basic::Raise(basic::err::InputPastEndOfFile);
        return lines_[number - 1];
    }

private:
    QStringList lines_;
};

int16_t ToInteger(const QString& line) {
    return basic::CInt(QVariant(basic::Trim(line)));
}
int32_t ToLong(const QString& line) {
    return basic::CLng(QVariant(basic::Trim(line)));
}
bool ToBoolean(const QString& line) {
    return basic::CBool(QVariant(basic::Trim(line)));
}

// From line 16 on: a missing line gives the start value, a line that does not convert leaves the
// global as it was.
template <typename T, typename Convert>
void Optional(const Lines& lines, int number, T& global, const T& startValue, Convert convert) {
    if (!lines.Has(number)) {
        global = startValue;
        return;
    }
    try {
        // The assignment happens only once convert has returned, which is what keeps the old value
        // when it raises.
        global = convert(lines.At(number));
    } catch (const basic::Error&) {
    }
}

const auto AsIs = [](const QString& line) { return line; };
const auto Trimmed = [](const QString& line) { return basic::Trim(line); };

// A site value whose blank line means its default.
auto OrWhenBlank(const QString& fallback) {
    // The fallback is captured by value because the returned function outlives this call. A line
    // that is not blank is returned untrimmed.
    return [fallback](const QString& line) { return basic::Trim(line).isEmpty() ? fallback : line; };
}

// --- Secrets of the site and proxy lines.

QString ReadSecret(const QString& line) {
    // Three forms are told apart: a reference to an entry of the credential store, protected data
    // held in the line itself, and plain text. The reference is tested first because its prefix
    // marks it without any decoding.
    if (line.startsWith(SecretReferencePrefix)) {
        const QString name = line.mid(SecretReferencePrefix.size()).trimmed();
        if (auto entry = winsys::Credentials::Read(name))
            return entry->password;
        qCWarning(lcCore) << "settings: no stored secret for" << name;
        return {};
    }
    if (winsys::IsProtectedData(line)) {
        try {
            return winsys::UnprotectData(line);
        } catch (const basic::Error&) {
            // An unreadable secret gives an empty text instead of an error, so the rest of the
            // settings still load.
            qCWarning(lcCore) << "settings: a protected secret cannot be read back";
            return {};
        }
    }
    // A password in clear, from a file of an older version: moved to the store at the next save.
    return line;
}

// What the line of a secret holds: the "not set" marks and empty values as they are, anything
// else moved into the user's own store and referred to by name.
QString SecretLine(const QString& name, const QString& login, const QString& secret, QString emptyLine) {
    if (secret.isEmpty())
        return emptyLine;
    // The "not set" mark is a placeholder, not a password, so it goes into the file as it is and
    // no store entry is made.
    if (secret == UnsetSecret)
        return secret;
    // The error leaves SettingsFileLines before any file is written, so SaveSettings shows its
    // warning and the existing settings file stays as it was.
    if (!winsys::Credentials::Write(name, {login, secret}))
        basic::Raise(basic::err::PathFileAccessError,
                     QStringLiteral("Le mot de passe ne peut être enregistré"));
    return SecretReferencePrefix + name;
}

// --- Regional checks.

void CheckThousandsSeparator() {
    // A null separator in the settings is no separator: it shows nothing.
    const QString thousand =
        basic::Trim(basic::Format(1000.02, QStringLiteral("Currency")).remove(QChar(u'\0')));
    // The second character tells: "1 000,02" has its separator there, while "1000,02" has a "0"
    // and ends the program.
    if (basic::Mid(thousand, 2, 1) == QLatin1String("0"))
        Stop(QStringLiteral("Votre système ne mentionne pas ") + QStringLiteral("de") + CR +
             QStringLiteral("séparateur de milliers dans les nombres.") + CR +
             QStringLiteral("Spécifiez en un avec les fonctions 'International'") + CR +
             QStringLiteral("ou 'Paramètres régionaux' du panneau de") + CR +
             QStringLiteral("configuration de Windows."));
}

void FindDecimalSeparator() {
    const QString shown = basic::Trim(basic::Format(1.02, QStringLiteral("Currency")));
    const int p = basic::InStr(shown, QStringLiteral("1"));
    // "02" must begin at least two places after the "1", leaving room for a separator. "1,02"
    // gives p = 1, q = 3 and ","; a format without decimals gives q = 0 and is refused. Searching
    // for the digits allows a currency sign on either side.
    const int q = basic::InStr(shown, QStringLiteral("02"));
    const QString separator = p > 0 ? basic::Mid(shown, p + 1, 1) : QString();
    if (p == 0 || q < p + 2 || (separator != QLatin1String(".") && separator != QLatin1String(",")))
        Stop(QStringLiteral("Format de nombre non supporté (") + shown +
             QStringLiteral("), vérifiez vos paramètres internationaux SVP."));
    DecimalSeparator = separator;
}

// Used on a formatted date or time to find its separator: "14:05" gives ":". A text made only of
// digits gives an empty result, which the caller refuses.
QString FirstNonDigit(const QString& text) {
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QString(c);
    return {};
}

void FindDateAndTimeSeparators() {
    // The moment itself does not matter; only the separators of the two formatted texts are kept.
    const QDateTime now = basic::Clock::Current().Now();
    const QString date = FirstNonDigit(basic::Trim(basic::Format(now, QStringLiteral("Short Date"))));
    const QString time = FirstNonDigit(basic::Format(now, QStringLiteral("Short Time")));
    // Both are checked before either global is set.
    if (date.isEmpty() || time.isEmpty())
        Stop(QStringLiteral("Mauvais format de date ou d'heure !") + CR +
                 QStringLiteral("Dans le panneau de configuration, options régionales, placez des formats "
                                "de dates et d'heures corrects SVP !"),
             QStringLiteral("Mauvais format"));
    DateSeparator = date;
    TimeSeparator = time;
}

// --- Steps of the load.

// No settings file but the previous version's: the new one is made from it, the program folder
// in place of its first line.
void MigratePreviousSettings() {
    const QString target = SystemFolder + SettingsName;
    const QString previous = SystemFolder + PreviousSettingsName;
    // An existing file has priority, so a migration that succeeded is not repeated at the next
    // start.
    if (fs::FileExists(target) || !fs::FileExists(previous))
        return;
    try {
        // The old lines keep their numbers, since the same positions are read from both files. An
        // empty old file gets one line so that the first can be set; the result is then too short
        // for ReadRequiredLines, which stops the program.
        QStringList lines = fs::ReadTextLines(previous);
        if (lines.isEmpty())
            lines.append(QString());
        lines[0] = RunningProgramFolder();
        fs::WriteTextLines(target, lines, fs::TextEncoding::Cp1252OrUtf8);
    } catch (const basic::Error& e) {
        StopCannotLoad(e);
    }
}

// Line 1 names the folder of the programs; a folder without the program is replaced silently, a
// folder that holds another copy of it is a question for the user. True when the file must be
// saved with the answer.
bool CheckProgramFolder() {
    try {
        const QString running = RunningProgramFolder();
        if (!fs::FileExists(ProgramFolder + QStringLiteral("ZX6.EXE")))
            ProgramFolder = running;
        // Compared without regard to case or outer blanks, as Windows paths ignore case.
        if (basic::UCase(basic::Trim(ProgramFolder)) == basic::UCase(basic::Trim(running)))
            return false;
        // "No" is the default button. It keeps the folder from the file for this run too, so files
        // are then looked up in the other copy's folder.
        const int answer = ui::MsgBox(
            Localize::TranslateText(QStringLiteral("Le chemin reporté dans le fichier ")) +
                basic::ProperCase(SystemFolder + SettingsName) +
                QStringLiteral(" pour l'installation de l'application est : ") +
                basic::ProperCase(ProgramFolder) + CR +
                QStringLiteral("alors que le fichier que vous venez de lancer est situé dans : ") +
                basic::ProperCase(running) + CR + CR +
                QStringLiteral("Voulez vous indiquer au systéme que la version de Zexora à utiliser par "
                               "défaut est bien celle que vous lancez actuellement ?"),
            ui::vbYesNo | ui::vbCritical | ui::vbDefaultButton2, QStringLiteral("Conflit d'emplacement"));
        if (answer != ui::vbYes)
            return false;
        ProgramFolder = running;
        return true;
    } catch (const basic::Error&) {
        Stop(QStringLiteral("Le fichier DURUDI6.INI se trouvant dans votre") + CR +
             QStringLiteral("répertoire \\SYSTEM spécifie sur sa première") + CR +
             QStringLiteral("ligne le répertoire ") + ProgramFolder + CR +
             QStringLiteral("comme étant le répertoire dans lequel est placé") + CR +
             QStringLiteral("Zexora. Ce qui n'est pas le cas !") + CR +
             QStringLiteral("Modifiez la première ligne de votre fichier") + CR +
             QStringLiteral("DURUDI6.INI de manière à ce qu'elle spécifie le") + CR +
             QStringLiteral("véritable répertoire d'installation."));
    }
}

// Raises on a missing line or a number that does not convert, and ReadSettings then ends the
// program.
void ReadRequiredLines(const Lines& lines) {
    LastQuotationFolder = lines.At(2);
    for (int i = 1; i <= 10; ++i)
        DataPaths[i] = WithFinalBackslash(lines.At(2 + i));
    // Zero or a negative number selects path 1, since no path is kept under a lower number.
    const int16_t current = ToInteger(lines.At(13));
    CurrentPathNumber = current < 1 ? int16_t(1) : current;
    lines.At(14);
    lines.At(15);
}

void ReadOptionalLines(const Lines& lines) {
    for (int i = 0; i < 4; ++i)
        Optional(lines, 16 + i, ReservedLines16To19[i], 0, ToLong);
    Optional(lines, 22, MasterQuotationFile, QString(), Trimmed);
    Optional(lines, 25, GroupInsertOptions, int16_t(0), ToInteger);
    // Each line number is paired with its global. SettingsFileLines writes the same ten values in
    // this order, so a change here must be made there too.
    const std::pair<int, int32_t*> windows[] = {
        {26, &ArticleTextWindowTop},    {27, &ArticleTextWindowLeft},   {28, &ArticleTextWindowWidth},
        {29, &ArticleTextWindowHeight}, {30, &ArticleGraphicWindowTop}, {31, &ArticleGraphicWindowLeft},
        {32, &ArticleSheetWindowTop},   {33, &ArticleSheetWindowLeft},  {34, &ArticleSheetWindowWidth},
        {35, &ArticleSheetWindowHeight}};
    for (const auto& [number, global] : windows)
        Optional(lines, number, *global, 0, ToLong);
    Optional(lines, 36, ReservedFolder36, QStringLiteral("C:\\"), Trimmed);
    Optional(lines, 37, ReservedSetting37, QString(), Trimmed);
    Optional(lines, 38, ReservedSetting38, int16_t(0), ToInteger);
    Optional(lines, 39, ReservedSetting39, int16_t(0), ToInteger);
    Optional(lines, 40, ReservedSetting40, int16_t(0), ToInteger);
    Optional(lines, 41, BPUGroupBaseName, QString(), Trimmed);
    Optional(lines, 42, BPUCoefficient, QString(), Trimmed);
    Optional(lines, 43, LastVersionSeen, QStringLiteral("0"), Trimmed);
    Optional(lines, 44, SettingsVersion, QString(), AsIs);

    const QString stars16 = UnsetSecret;
    const QString stars2 = QStringLiteral("**");
    const QString dataPath = QStringLiteral("/data");
    // A blank password line gives the "not set" mark; only a line with content goes to ReadSecret.
    auto secret = [&](const QString& line) {
        return basic::Trim(line).isEmpty() ? stars16 : ReadSecret(line);
    };
    // This looks in the program folder, so the optional lines can be read only after
    // CheckProgramFolder has settled it.
    const QString siteHost = DefaultSiteHost();
    Optional(lines, 46, FirstSiteAddress, siteHost, OrWhenBlank(siteHost));
    Optional(lines, 47, FirstSiteLogin, stars16, OrWhenBlank(stars16));
    Optional(lines, 48, FirstSitePassword, stars16, secret);
    Optional(lines, 49, FirstSitePort, stars2, OrWhenBlank(stars2));
    Optional(lines, 50, FirstSitePath, dataPath, OrWhenBlank(dataPath));
    Optional(lines, 51, SecondSiteAddress, siteHost, OrWhenBlank(siteHost));
    Optional(lines, 52, SecondSiteLogin, stars16, OrWhenBlank(stars16));
    Optional(lines, 53, SecondSitePassword, stars16, secret);
    Optional(lines, 54, SecondSitePort, stars2, OrWhenBlank(stars2));
    Optional(lines, 55, SecondSitePath, dataPath, OrWhenBlank(dataPath));

    // Only the letter is kept, in upper case: "d:\cache" gives "D".
    Optional(lines, 57, CacheDrive, QStringLiteral("C"), [](const QString& line) {
        const QString t = basic::Trim(line);
        return t.isEmpty() ? QStringLiteral("C") : t.left(1).toUpper();
    });
    Optional(lines, 58, ReservedSetting58, QString(),
             [](const QString& l) { return basic::UCase(basic::Trim(l)); });
    // Optional keeps the old value when a line does not convert. Resetting first makes a bad line
    // mean false rather than the setting of an earlier load.
    UseSecondSite = false;
    Optional(lines, 59, UseSecondSite, false, ToBoolean);
    Optional(lines, 60, ReservedLine60, 0, ToLong);
    CacheFilesToKeep = 0;
    Optional(lines, 61, CacheFilesToKeep, int16_t(0), ToInteger);
    // Zero, which also stands for a missing or unreadable line, means 50. Other numbers are
    // brought into the range 20 to 99: 5 gives 20 and 150 gives 99.
    if (CacheFilesToKeep == 0)
        CacheFilesToKeep = 50;
    else if (CacheFilesToKeep < 20)
        CacheFilesToKeep = 20;
    else if (CacheFilesToKeep > 99)
        CacheFilesToKeep = 99;
    Optional(lines, 62, ProxyHost, QString(), Trimmed);
    Optional(lines, 63, ProxyPort, QString(), Trimmed);
    Optional(lines, 64, ProxyUserName, QString(), Trimmed);
    // The line is trimmed before ReadSecret looks for the prefix. Unlike the site passwords, a
    // blank line is not replaced by the "not set" mark.
    Optional(lines, 65, ProxyPassword, QString(),
             [](const QString& line) { return ReadSecret(basic::Trim(line)); });
    Optional(lines, 66, ProxyMode, QString(), Trimmed);
    UseMasterQuotation = false;
    Optional(lines, 67, UseMasterQuotation, false, ToBoolean);
    Optional(lines, 68, ManagementBaseFile, QString(), Trimmed);
    Optional(lines, 69, UseManagementBase, false, ToBoolean);
    Optional(lines, 70, OrderFormatFile, QString(), AsIs);
    Optional(lines, 71, OrderProgramPath, QString(), AsIs);
    Optional(lines, 72, OrderProgramArguments, QString(), AsIs);
    Optional(lines, 73, OrderOutputFile, QString(), AsIs);
    Optional(lines, 74, IdleDisconnectDelay, 0, ToLong);
    Optional(lines, 75, ReservedSetting75, 0, ToLong);
    Optional(lines, 76, QuotationFolder, QString(), AsIs);
    Optional(lines, 77, FormLetterFolder, QString(), AsIs);
    Optional(lines, 78, ManagementBaseFolder, QString(), AsIs);
}

} // namespace

QString DefaultSiteHost() {
    // Without a program folder the path would be the bare file name, so the lookup is skipped and
    // DefaultUpdateSite is used. A blank entry has the same effect.
    const QString host = ProgramFolder.isEmpty()
                             ? QString()
                             : winsys::GetPrivateProfileString(QStringLiteral("Internet"), QStringLiteral("DefaultSiteHost"),
                                                               QString(), 255, ProgramFolder + QStringLiteral("ZX6.INI"));
    return (host.trimmed().isEmpty() ? DefaultUpdateSite : host).trimmed().toLower();
}

QString SettingsFilePath() {
    return SystemFolder + SettingsName;
}

QString RunningProgramFolder() {
    // The folder is worked out once and kept in AppPath without its final "\"; each call adds it
    // back. A drive root is thus stored as "C:" and returned as "C:\".
    if (AppPath.isEmpty()) {
        QString folder = winsys::DefaultProgramFolder();
        if (folder.endsWith(QLatin1Char('\\')))
            folder.chop(1);
        AppPath = folder;
    }
    return AppPath + QLatin1Char('\\');
}

// Each check ends the program when it fails, so on return the decimal, date and time separators
// are all set.
void CheckRegionalFormats() {
    CheckThousandsSeparator();
    FindDecimalSeparator();
    FindDateAndTimeSeparators();
}

namespace {
void ReadSettings(bool mayRewrite);
}

void LoadSettings() {
    ReadSettings(true);
}

// Only the final save is left out. The question about the program folder may still appear and
// change ProgramFolder in memory, and a previous settings file is still migrated to disk.
void LoadSettingsWithoutRewrite() {
    ReadSettings(false);
}

namespace {

void ReadSettings(bool mayRewrite) {
    CheckRegionalFormats();
    MigratePreviousSettings();

    QStringList content;
    try {
        content = fs::ReadTextLines(SettingsFilePath());
    } catch (const basic::Error& e) {
        StopCannotLoad(e);
    }
    const Lines lines(content);
    bool mustSave = false;
    try {
        ProgramFolder = lines.At(1);
    } catch (const basic::Error& e) {
        StopCannotLoad(e);
    }
    // The answer is only remembered at this point. Saving now would write globals that have not
    // yet been read from the file.
    mustSave = CheckProgramFolder();
    try {
        ReadRequiredLines(lines);
    } catch (const basic::Error& e) {
        StopCannotLoad(e);
    }
    ReadOptionalLines(lines);
    // A line that exists but is blank does not get Optional's start value, so the default is
    // applied again here.
    if (basic::Trim(ReservedFolder36).isEmpty())
        ReservedFolder36 = QStringLiteral("C:\\");
    // These widths are not stored in the file; each load puts them back to the values given here.
    OrderColumnWidths = {0,    500,  5000, 1000, 1000, 2000, 500,  500,  700,  750,  2000,
                         1400, 700,  500,  750,  1700, 2000, 2000, 2000, 2000, 2000, 2000,
                         1700, 1700, 4000, 0,    1000, 1000, 2000, 2000, 2000};
    if (mustSave && mayRewrite)
        SaveSettings();
}

} // namespace

// Builds the whole file from the globals. It is not a pure read: SecretLine may write passwords to
// the credential store on the way.
QStringList SettingsFileLines() {
    QStringList l;
    l.reserve(SettingsLineCount);
    l << ProgramFolder << LastQuotationFolder;
    for (int i = 1; i <= 10; ++i)
        l << DataPaths[i];
    l << Number(CurrentPathNumber) << QStringLiteral("0") << QStringLiteral("0");
    for (const int32_t reserved : ReservedLines16To19)
        l << Number(reserved);
    l << QString() << Number(0) << basic::Trim(MasterQuotationFile) << QStringLiteral("0")
      << QStringLiteral("0");
    l << Number(GroupInsertOptions);
    for (const int32_t v :
         {ArticleTextWindowTop, ArticleTextWindowLeft, ArticleTextWindowWidth, ArticleTextWindowHeight,
          ArticleGraphicWindowTop, ArticleGraphicWindowLeft, ArticleSheetWindowTop, ArticleSheetWindowLeft,
          ArticleSheetWindowWidth, ArticleSheetWindowHeight})
        l << Number(v);
    l << ReservedFolder36 << ReservedSetting37 << Number(ReservedSetting38) << Number(ReservedSetting39)
      << Number(ReservedSetting40) << BPUGroupBaseName << BPUCoefficient << LastVersionSeen << VersionText
      << QStringLiteral("6.00");
    // The password's own line holds a reference, the "not set" mark or nothing. The entry name
    // "FirstSite" must differ from the other two, or one password would replace another in the
    // store.
    l << FirstSiteAddress << FirstSiteLogin
      << SecretLine(QStringLiteral("FirstSite"), FirstSiteLogin, FirstSitePassword, QString())
      << FirstSitePort << FirstSitePath;
    l << SecondSiteAddress << SecondSiteLogin
      << SecretLine(QStringLiteral("SecondSite"), SecondSiteLogin, SecondSitePassword, QString())
      << SecondSitePort << SecondSitePath;
    l << Number(0) << CacheDrive << ReservedSetting58 << Flag(UseSecondSite) << Number(ReservedLine60)
      << Number(CacheFilesToKeep);
    l << ProxyHost << ProxyPort << ProxyUserName
      << SecretLine(QStringLiteral("Proxy"), ProxyUserName, ProxyPassword, QString()) << ProxyMode;
    l << Flag(UseMasterQuotation) << ManagementBaseFile << Flag(UseManagementBase);
    l << OrderFormatFile << OrderProgramPath << OrderProgramArguments << OrderOutputFile;
    l << Number(IdleDisconnectDelay) << Number(ReservedSetting75);
    l << QuotationFolder << FormLetterFolder << ManagementBaseFolder;
    return l;
}

void SaveSettings() {
    // The temporary file lies in the same folder as the settings file, so the replacement stays on
    // one drive.
    const QString temp = SystemFolder + SettingsTempName;
    try {
        fs::WriteTextLines(temp, SettingsFileLines(), fs::TextEncoding::Cp1252OrUtf8);
        // Renamed over the file in one step: a reader finds the old file or the new one, never none.
        fs::ReplaceFile(temp, SettingsFilePath());
    } catch (const basic::Error& e) {
        // A failed save is only reported. The function returns normally, the globals keep their
        // values and the caller is not told.
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Impossible d'écrire dans DURUDI6.INI") + CR +
                                           QStringLiteral("le disque est peut-être plein !") + CR + CR +
                                           QStringLiteral("Erreur N°")) +
                       SixDigits(e.Number()) + CR + e.Description(),
                   ui::vbOKOnly | ui::vbExclamation, NoTitle);
    }
}

// --- Start-up preparation.

namespace {

// A new installation has no settings file yet: the default one that the installation laid out
// in the program folder is put in place, so that a new user can start at once.
void LayOutDefaultSettings() {
    const QString target = SystemFolder + SettingsName;
    const QString model = RunningProgramFolder() + SettingsName;
    // The previous settings file must block the default one: if the default were copied,
    // MigratePreviousSettings would find a target and skip the user's old settings.
    if (fs::FileExists(target) || fs::FileExists(SystemFolder + PreviousSettingsName) ||
        !fs::FileExists(model))
        return;
    try {
        // SystemFolder ends with a separator, which is cut off before the folder is created.
        if (!fs::FolderExists(SystemFolder))
            fs::MkDir(SystemFolder.left(SystemFolder.size() - 1));
        fs::FileCopy(model, target);
    } catch (const basic::Error& e) {
        // The load that follows reports the missing file.
        qCWarning(lcCore) << "settings: the default file cannot be laid out:" << e.what();
    }
}

void WriteTest(const QString& folder) {
    bool failed = false;
    const QString probe = folder + ProbeName;
    // The probe from the last start is deleted, then written anew and left there. From the second
    // start on, the test therefore covers deleting as well as writing.
    const std::function<void()> steps[] = {
        [&] {
            if (fs::FileExists(probe))
                fs::Kill(probe);
        },
        [&] { fs::WriteTextLines(probe, {QStringLiteral("TestMe")}); },
    };
    // Each step has its own try, so the write is still attempted after a failed delete; one
    // failure is enough to stop the program.
    for (const auto& step : steps) {
        try {
            step();
        } catch (const basic::Error&) {
            failed = true;
        }
    }
    if (failed)
        Stop(QStringLiteral("Impossible d'accèder en écriture au chemin ") + folder + QStringLiteral(" !"),
             QStringLiteral("Droits insuffisants pour Zexora"));
}

} // namespace

// The order matters. SystemFolder prefixes the settings paths, the default file must be there
// before the load that would stop without one, and ProgramFolder is known only after that load, so
// its write test comes later.
void InitApplication() {
    SystemFolder = GetSystemDirectory();
    LayOutDefaultSettings();
    LoadSettings();
    Localize::InitWorkspace();
    WriteTest(SystemFolder);
    WriteTest(ProgramFolder);
    NetworkUserName = GetUserName::GetCurrentUserName();
}

} // namespace Wendrix
