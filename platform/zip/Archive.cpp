// The descriptions and numbers of the failures, and the one job at a time.
#include "platform/zip/Archive.h"

#include "platform/zip/ArchiveImpl.h"

namespace zip {

// The switch has no default on purpose of the fall-through below it: a value without a case
// reaches the numbered text at the end instead of giving an empty string. Without a default,
// compilers can also warn when an enumerator is added but has no text here.
QString Describe(ZipResult code) {
    switch (code) {
    case ZipResult::Ok:
        return QStringLiteral("Opération réussie");
    case ZipResult::Busy:
        return QStringLiteral("Une compression est déjà en cours");
    case ZipResult::UnexpectedEnd:
        return QStringLiteral("Fin inattendue du fichier compressé existant");
    case ZipResult::InvalidStructure:
        return QStringLiteral("Structure du fichier compressé existant invalide");
    case ZipResult::NoMemory:
        return QStringLiteral("Mémoire insuffisante");
    case ZipResult::Internal:
        return QStringLiteral("Erreur interne de compression");
    case ZipResult::TooLarge:
        return QStringLiteral("Données trop volumineuses pour être compressées");
    case ZipResult::CommentTooLong:
        return QStringLiteral("Commentaire trop long");
    // Kept apart from NoMemory, whose text is general: this one tells the user that memory ran out
    // for a file being compressed.
    case ZipResult::NoMemoryForFile:
        return QStringLiteral("Mémoire insuffisante pour compresser le fichier");
    case ZipResult::Stopped:
        return QStringLiteral("Compression arrêtée à la demande");
    case ZipResult::CannotCreateTemp:
        return QStringLiteral("Impossible de créer un fichier temporaire");
    case ZipResult::CannotReadSource:
        return QStringLiteral("Impossible de lire le fichier à compresser");
    case ZipResult::NothingToDo:
        return QStringLiteral("Aucun fichier à compresser");
    case ZipResult::NoArchiveName:
        return QStringLiteral("Nom du fichier compressé manquant");
    case ZipResult::WriteError:
        return QStringLiteral("Erreur d'écriture du fichier compressé");
    case ZipResult::CannotCreateArchive:
        return QStringLiteral("Impossible de créer le fichier compressé");
    case ZipResult::InvalidParameters:
        return QStringLiteral("Paramètres de compression incorrects");
    case ZipResult::CriticalFailure:
        return QStringLiteral("Impossible de terminer la compression");
    case ZipResult::SourceNotFound:
        return QStringLiteral("Fichier à compresser introuvable");
    case ZipResult::MediaError:
        return QStringLiteral("Erreur de support ou disque non prêt");
    case ZipResult::MultiVolumeParameters:
        return QStringLiteral("Paramètres incorrects pour une archive multi-volumes");
    case ZipResult::MultiVolumeUse:
        return QStringLiteral("Archive multi-volumes non prise en charge");
    }
    // Reached by a value without a case, such as one cast from a number: 99 would give "Erreur de
    // compression 99", so the code still shows in the message.
    return QStringLiteral("Erreur de compression %1").arg(static_cast<int>(code));
}

// A separate overload is needed because the two enumerations share names such as Busy and
// UnexpectedEnd with different texts. The type of the argument selects the table, so a raw number
// must be cast to the right enumeration first.
QString Describe(UnzipResult code) {
    switch (code) {
    case UnzipResult::Ok:
        return QStringLiteral("Opération réussie");
    case UnzipResult::UnexpectedEnd:
        return QStringLiteral("Fin inattendue du fichier compressé");
    case UnzipResult::InvalidStructure:
        return QStringLiteral("Structure du fichier compressé invalide");
    case UnzipResult::NoMemory:
        return QStringLiteral("Mémoire insuffisante");
    case UnzipResult::NotFound:
        return QStringLiteral("Fichier introuvable");
    case UnzipResult::NoMatchingFile:
        return QStringLiteral("Aucun fichier à décompresser sous ce nom");
    case UnzipResult::SameVolume:
        return QStringLiteral("Destination sur le volume du fichier compressé");
    case UnzipResult::NoSuchItem:
        return QStringLiteral("Aucun élément à cette position du fichier compressé");
    case UnzipResult::CannotCreateFile:
        return QStringLiteral("Impossible de créer le fichier décompressé");
    case UnzipResult::CannotOpenArchive:
        return QStringLiteral("Impossible d'ouvrir le fichier compressé");
    case UnzipResult::CrcError:
        return QStringLiteral("Erreur de CRC : fichier compressé endommagé");
    case UnzipResult::Interrupted:
        return QStringLiteral("Décompression interrompue à la demande");
    case UnzipResult::Encrypted:
        return QStringLiteral("Élément crypté");
    case UnzipResult::UnknownMethod:
        return QStringLiteral("Méthode de compression non reconnue");
    // PasswordAborted below has nearly the same meaning to a reader, but it is a distinct result:
    // code that has to tell them apart must compare the values, not the texts.
    case UnzipResult::BadPassword:
        return QStringLiteral("Code de décryptage incorrect");
    case UnzipResult::Busy:
        return QStringLiteral("Une décompression est déjà en cours");
    case UnzipResult::VolumeNeedsName:
        return QStringLiteral("Nom de fichier requis pour extraire un volume");
    case UnzipResult::InvalidCommand:
        return QStringLiteral("Commande de décompression incorrecte");
    case UnzipResult::Aborted:
        return QStringLiteral("Opération abandonnée");
    case UnzipResult::PasswordAborted:
        return QStringLiteral("Mot de passe incorrect");
    case UnzipResult::DiskFull:
        return QStringLiteral("Disque plein");
    }
    return QStringLiteral("Erreur de décompression %1").arg(static_cast<int>(code));
}

// Recovers the result from an error's number by taking off the base: ZipErrorBase + 3 gives 3,
// cast to the enumeration. The number is all it looks at, not the error's text or origin.
std::optional<ZipResult> ZipResultOf(const basic::Error& error) {
    const int32_t code = error.Number() - ZipErrorBase;
    // 0 is left out because Ok is not a failure, and a number below the base gives a negative
    // code, which fails the same test. MultiVolumeUse serves as the upper limit: a result added
    // with a higher value would give nullopt until this limit is moved. A number within the limits
    // is accepted even if no enumerator has it, and Describe then falls back on its numbered text.
    if (code >= 1 && code <= static_cast<int32_t>(ZipResult::MultiVolumeUse))
        return static_cast<ZipResult>(code);
    return std::nullopt;
}

// Works as ZipResultOf does, but from the other base. A caller that does not know which kind of
// job failed can try both, and nullopt from both means that the error carries neither kind of
// result.
std::optional<UnzipResult> UnzipResultOf(const basic::Error& error) {
    const int32_t code = error.Number() - UnzipErrorBase;
    // DiskFull is the upper limit here and has to follow the highest value of the enumeration.
    if (code >= 1 && code <= static_cast<int32_t>(UnzipResult::DiskFull))
        return static_cast<UnzipResult>(code);
    return std::nullopt;
}

bool IsBusy() {
    // Only reads the flag and reserves nothing, so a false answer does not promise that a job
    // started later will find the way free.
    return busy;
}

} // namespace zip
