// Command 10 of the data menu: the selected lines become one group of a group base, each row
// pointing to the article of its line's source base, the group of the same name or reference
// replaced when the user wants; the base is locked against other recordings meanwhile.
#include "quotewin/basedata/PosteBaseData_Frame.h"

#include "bases/files/ForMainOnly_Rights.h"
#include "bases/files/GetDataF.h"
#include "bases/groups/GroupWriting.h"
#include "bases/groups/NewGroup.h"
#include "quotefile/ForMainOnly_Save.h"
#include "core/GetUserName.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Cp1252.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/Log.h"
#include "quotewin/basedata/SourceBase.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"

#include <QApplication>
#include <QScreen>
#include <unistd.h>


using BuildUpFields::T;

namespace {

// What DialogText3 holds after NewGroup when the user cancelled it.
const QString kCanceled = QStringLiteral("CANCELED");
const QString kReadOnly = QStringLiteral("LECTURE SEULE");

// The dialog values the command borrows, put back on its way out.
struct SavedDialogValues {
    // Copied when the object is made, so where it is declared decides which values come back. The
    // path number left by the chooser in DialogText3 is among them.
    QString t3 = DialogText3, t4 = DialogText4, t5 = DialogText5, t6 = DialogText6;
    double n8 = DialogNumber8;
    // Has to be called; nothing puts the values back by itself when the object goes out of scope.
    // DialogNumber9 is not among them, as it carries the number of the written group out of the
    // command.
    void PutBack() const {
        DialogText3 = t3, DialogText4 = t4, DialogText5 = t5, DialogText6 = t6, DialogNumber8 = n8;
    }
};

// The lock file beside the base, held for the command and removed by its holder at the end: a
// file left behind by a program that ended holds nothing, and the kernel lets it be taken again.
class GroupBaseLock {
public:
    // Nothing taken when another program holds it: `holder` then names its user.
    static std::optional<GroupBaseLock> Take(const QString& basePath, QString& holder) {
        GroupBaseLock lock;
        // Swaps the four characters of the extension: "D:\BASES\A.GRP" gives "D:\BASES\A.LCK".
        lock.path_ = basePath.left(basePath.size() - 4) + QStringLiteral(".LCK");
        const QString native = fs::ToNative(lock.path_);
        fs::OpenOptions options;
        // The file is made when missing, and one left behind is opened again.
        options.create = true;
        try {
            lock.lock_ = fs::FileLock::Open(native, fs::Access::ReadWrite, fs::Share::LockWrite, options);
        } catch (const basic::Error& e) {
            // Error 70 alone is taken to mean that another program holds the file. Other errors go
            // to the caller, which reports missing rights.
            if (e.Number() != 70)
                throw;
            QString line;
            try {
                // Only the first line counts, up to its carriage return. "File locked by " is 15
                // characters long, so the name starts at position 15 and at most 20 characters of
                // it are kept: "File locked by POSTE3" gives "POSTE3".
                line = basic::FromCp1252(fs::ReadAllBytesNative(native)).section(QLatin1Char('\r'), 0, 0);
            } catch (const basic::Error& unreadable) {
                // The base is refused all the same; the message just has no name to show.
                qCInfo(lcQuotewin) << "group recording: the lock file is unreadable:" << unreadable.Description();
            }
            holder = line.mid(15, 20).trimmed();
            return std::nullopt;
        }
        const QByteArray text = basic::ToCp1252(QStringLiteral("File locked by ") + NetworkUserName + QStringLiteral("\r\n"));
        const int fd = lock.lock_.Descriptor();
        // The file is emptied first, or the end of a longer old line would stay behind the new
        // one. A failure is only logged, because the line merely informs others and the lock
        // itself is what keeps them out.
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, text.constData(), size_t(text.size()), 0) != text.size())
            qCInfo(lcQuotewin) << "group recording: the lock file's line is not written";
        return lock;
    }
    // Take hands its lock out by moving it into an optional. Declaring the moves also rules out
    // copies, so two objects cannot both answer for one file.
    GroupBaseLock(GroupBaseLock&&) = default;
    GroupBaseLock& operator=(GroupBaseLock&&) = default;
    ~GroupBaseLock() {
        // An object that holds no lock must not remove the file, which may belong to another
        // program. This is the case when Open failed in Take.
        if (!lock_.IsHeld())
            return;
        const QString native = lock_.NativePath();
        lock_.Release();
        if (::unlink(native.toLocal8Bit().constData()) != 0)
            qCInfo(lcQuotewin) << "group recording: the lock file stays" << native;
    }

private:
    // Private, so that a lock can only come from Take.
    GroupBaseLock() = default;
    QString path_;
    fs::FileLock lock_;
};

enum class GroupBaseCheck { Usable, Unrecognised, OldFormat };

// Tests the base by using it: a file that does not open, or lacks one of the two tables, throws
// and counts as unrecognised. The format is then read from the width of the second field of
// ArticlesInGroup, where 50 means old and 255 usable.
GroupBaseCheck CheckGroupBase(const QString& path) {
    try {
        db::DatabasePtr base = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        base->OpenRecordset(QStringLiteral("Groups"))->Close();
        db::RecordsetPtr lines = base->OpenRecordset(QStringLiteral("ArticlesInGroup"));
        // The count is tested first, so Fields(1) is not asked of a table with a single field.
        const bool old = lines->FieldCount() < 2 || lines->Fields(1).Size() < 250;
        lines->Close();
        base->Close();
        return old ? GroupBaseCheck::OldFormat : GroupBaseCheck::Usable;
    } catch (const basic::Error& e) {
        qCInfo(lcQuotewin) << "group recording: the base" << path << "is not usable:" << e.Description();
        return GroupBaseCheck::Unrecognised;
    }
}

// The group of that name (else that reference) in the base: its number and how it was found.
struct FoundGroup {
    // The group's MasterGroupIndex, which WriteGroup later receives as the group to replace.
    int32_t index = 0;
    bool byName = false;
};

// Seeks the name first and the reference only if the name gave nothing. When the name belongs to
// group 12 and the reference to group 30, the answer is 12, found by name. Errors are left to the
// caller, which tells the user and gives up.
std::optional<FoundGroup> FindGroup(const QString& path, const QString& name, const QString& reference) {
    db::DatabasePtr base = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
    // Opened as a table, because SetIndex and Seek work on that type of recordset only.
    db::RecordsetPtr groups = base->OpenRecordset(QStringLiteral("Groups"), db::dbOpenTable);
    std::optional<FoundGroup> found;
    const auto seek = [&](const char* index, const QString& value, bool byName) {
        // Stops the second search after a hit, and keeps an empty name or reference from being
        // sought at all.
        if (found || value.isEmpty())
            return;
        groups->SetIndex(QLatin1String(index));
        groups->Seek(QStringLiteral("="), value);
        if (!groups->NoMatch())
            found = FoundGroup{int32_t(groups->Fields(QStringLiteral("MasterGroupIndex")).Value().toLongLong()), byName};
    };
    seek("IndexOnGroupName", name, true);
    seek("IndexOnGroupReference", reference, false);
    groups->Close();
    base->Close();
    return found;
}

} // namespace

// Collects everything before it writes: the lines and their sources, the base, its lock, its
// format, then the group's name. The rows are written last, in one call. Up to the lock a refusal
// needs only RestoreSheet; once the lock is held it is released first, and after the dialog values
// are borrowed giveUp does all three steps, on success as well.
void PosteBaseData::RecordGroup(Frame& frame) {
    // Set before the first way out, so that each RestoreSheet below leaves the lines alone.
    frame.linesAsLaid = true;
    if (buildUp_.SelectedFirstLine == 0 || buildUp_.SelectedLastLine == 0) {
        ui::MsgBox(T("Pour pouvoir enregistrer un groupe, il faut que des lignes soient sélectionnées !"),
                   ui::vbInformation, T("Pas de sélection"));
        RestoreSheet(frame);
        return;
    }
    // Emptied so that values of an earlier dialog are not taken for the chooser's answer further
    // down.
    DialogText1.clear();
    DialogText2.clear();
    DialogText3.clear();
    const std::vector<BaseData::LineValues> lines = ReadLines(frame, buildUp_.SelectedFirstLine, buildUp_.SelectedLastLine);
    QString proposedName, proposedReference, proposedUnit;
    for (const BaseData::LineValues& line : lines) {
        if (proposedName.isEmpty())
            proposedName = line.keys[BaseData::KeyDescription].trimmed();
        if (proposedReference.isEmpty())
            proposedReference = line.keys[BaseData::KeyReference].trimmed();
        if (proposedUnit.isEmpty())
            proposedUnit = line.unit.trimmed();
    }
    // Lives until the end of the method, since the rows are built later through the same reader.
    BaseData::SourceBaseReader sources(BaseData::BlankPath::AsFolderOne);
    const auto taking = BaseData::LinesFromBases(lines, sources);
    if (!taking) {
        RestoreSheet(frame);
        return;
    }

    BaseKindFilter = QStringLiteral("GRP");
    GetDataF::Choose(&window_);
    DialogText9.clear();
    if (DialogText1.isEmpty() || DialogText2.isEmpty()) {
        RestoreSheet(frame);
        return;
    }
    QString folder = DialogText2;
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    const QString fileName = DialogText1;
    const QString basePath = folder + fileName;
    bool numbered = false;
    const int pathNumber = DialogText3.trimmed().toInt(&numbered);
    // Only "RW" will do here. Groups have no partial rights, unlike the prices of an article base.
    if (ForMainOnly::GetDatabaseRights(folder, QStringLiteral("GROUPS")) != QLatin1String("RW")) {
        ui::MsgBox(T("Vous ne disposez pas des droits nécessaires pour écrire dans cette base !"), ui::vbExclamation,
                   kReadOnly);
        RestoreSheet(frame);
        return;
    }
    QString holder;
    std::optional<GroupBaseLock> lock;
    try {
        // Taken before the base is examined and kept until the group is written, so the check, the
        // search for a same name and the writing all happen under one lock.
        lock = GroupBaseLock::Take(basePath, holder);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "group recording: the lock file cannot be made:" << e.Description();
        ui::MsgBox(T("Vous ne disposez pas des droits nécessaires pour écrire dans cette base !"), ui::vbExclamation,
                   kReadOnly);
        RestoreSheet(frame);
        return;
    }
    // No lock and no exception means someone else holds the base, and holder then has the name, if
    // it could be read.
    if (!lock) {
        ui::SetBusyCursor(false);
        ui::MsgBox(T("La base que vous souhaitez employer (") + basic::ProperCase(fileName) +
                       T(") est actuellement ouverte en lecture/écriture par ") + holder.toUpper() + QStringLiteral(".") +
                       QStringLiteral("\r\r") + T("Vous ne pouvez pas y écrire pour l'instant."),
                   ui::vbInformation, kReadOnly);
        RestoreSheet(frame);
        return;
    }
    switch (CheckGroupBase(basePath)) {
    case GroupBaseCheck::Unrecognised:
        ui::MsgBox(T("Le format de la base de groupes sélectionnée") + QStringLiteral("\r") +
                       T("n'est pas reconnu. Assurez vous qu'il s'agit") + QStringLiteral("\r") +
                       T("bien d'une base Zexora V3, 4, 5 ou 6 et tentez de la réparer à l'aide Ms Access."),
                   ui::vbExclamation);
        // Released by hand so that the base is free before the sheet is laid out again.
        lock.reset();
        RestoreSheet(frame);
        return;
    case GroupBaseCheck::OldFormat:
        ui::MsgBox(T("La base sélectionnée ne supporte pas les descriptions longues (255 caractères) apparues dans la "
                     "version 6. Ouvrez la avec la fonction 'Importer un groupe' pour la convertir dans le nouveau "
                     "format !"),
                   ui::vbExclamation);
        lock.reset();
        RestoreSheet(frame);
        return;
    case GroupBaseCheck::Usable:
        break;
    }

    // Made after the chooser's answer was read and before the first value is lent to NewGroup.
    const SavedDialogValues saved;
    const auto giveUp = [&] {
        saved.PutBack();
        lock.reset();
        RestoreSheet(frame);
    };
    std::optional<int32_t> replacing;
    QString name, reference, unit;
    // Runs until the name and reference are free, the user agrees to replace the group found, or
    // he cancels. After a no the dialog comes back with the proposals from the lines, not with
    // what was typed.
    for (;;) {
        DialogText3 = T("Enregistrer un groupe");
        // The proposals are cut to 50, 20 and 10 characters, while the name the user confirms may
        // have up to 250.
        DialogText4 = proposedName.left(50);
        DialogText5 = proposedReference.left(20);
        DialogText6 = proposedUnit.left(10);
        DialogNumber8 = 0;
        DialogText7 = basePath;
        {
            // The inner block destroys the dialog before the base is searched and further
            // questions are asked.
            NewGroup dialog(&window_);
            const QRect screen = QApplication::primaryScreen()->geometry();
            dialog.move(Wendrix::GetCenteredLeft(0, screen.width(), dialog.width()),
                        Wendrix::GetCenteredTop(0, screen.height(), dialog.height()));
            ui::ShowModal(dialog);
        }
        DialogText7.clear();
        // A group needs a name or a reference, so leaving both blank is treated like cancelling.
        if (DialogText3 == kCanceled || (DialogText4.trimmed().isEmpty() && DialogText5.trimmed().isEmpty())) {
            giveUp();
            return;
        }
        name = DialogText4.trimmed().left(250);
        reference = DialogText5.trimmed().left(20);
        unit = DialogText6.trimmed().left(10);
        std::optional<FoundGroup> found;
        try {
            // Opens and closes the base again on each round, with the texts exactly as they will
            // be stored.
            found = FindGroup(basePath, name, reference);
        } catch (const basic::Error& e) {
            ui::MsgBox(T("La base de groupes sélectionnée ne peut être ouverte.") +
                           ForMainOnly::ErrorLines(e.Number(), e.Description()),
                       ui::vbCritical);
            giveUp();
            return;
        }
        if (!found)
            break;
        // Says which of the two matched, as a group can be found by its reference under quite a
        // different name.
        const QString which = found->byName ? T("Un groupe dont le nom est : ") + name
                                            : T("Un groupe dont la référence est : ") + reference;
        if (ui::MsgBox(which + T(" existe déjà dans cette base.") + QStringLiteral("\r\r") + T("Désirez vous le remplacer ?"),
                       ui::vbYesNo | ui::vbQuestion) == ui::vbYes) {
            // Stays empty for a new group; a value tells WriteGroup which one to replace.
            replacing = found->index;
            break;
        }
    }

    GroupWriting::Group group{name.isEmpty() ? T("Non spécifié") : name,
                              reference.isEmpty() ? T("Non spécifiée") : reference, unit, DialogNumber8};
    std::vector<GroupWriting::Row> rows;
    rows.reserve(taking->size());
    for (const BaseData::LineValues& line : *taking) {
        // Used without a test below: LinesFromBases has kept only lines whose source is valid,
        // through this same reader.
        const std::optional<BaseData::SourceBase>& source = sources.Read(line.databaseSource);
        GroupWriting::Row row;
        for (size_t k = 0; k < row.keys.size(); ++k)
            row.keys[k] = line.keys[k].trimmed();
        // A line without a quantity counts as 0; otherwise the text goes to the base as it was
        // written.
        row.quantity = line.quantityText.isEmpty() ? QVariant(0.0) : QVariant(line.quantityText);
        row.path = source->pathNumber;
        row.database = source->fileName.left(35).trimmed();
        // One row per line taken and in the same order, which the message about a refused row
        // depends on.
        rows.push_back(std::move(row));
    }
    try {
        // Ends with the try block, also when an exception leaves it, so the messages in the
        // handlers appear with the normal cursor.
        ui::BusyCursor hourglass;
        db::DatabasePtr base = db::DBEngine().DefaultWorkspace()->OpenDatabase(basePath);
        DialogNumber9 = GroupWriting::WriteGroup(*base, group, rows, replacing);
        base->Close();
    } catch (const GroupWriting::RowRefused& e) {
        qCWarning(lcQuotewin) << "group recording: the row of a line was refused:" << e.Description();
        ui::MsgBox(T("Le groupe n'a pu être enregistré : la base a refusé la ligne ") +
                       QString::number((*taking)[e.Row()].line) + T(" et reste telle qu'elle était.") +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
        giveUp();
        return;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "group recording: the group was not written:" << e.Description();
        ui::MsgBox(T("Le groupe n'a pu être enregistré : la base reste telle qu'elle était.") +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical);
        giveUp();
        return;
    }
    // Windows showing this base are refreshed only after a successful write. A path number that
    // could not be read becomes 1 here.
    RefreshSourceBaseWindows(fileName, numbered ? pathNumber : 1, false);
    // The successful end needs the same three steps as giving up.
    giveUp();
}
