/*
 * Turns an engine error number into the exception the layer throws, with its French text already
 * composed. Raise builds an Error, whose constructor asks DescriptionOf for the text, and
 * DescriptionOf fills the template found in Descriptions from the ErrorDetail. The text is fixed
 * at construction, so changing the object named means building a new Error, as WithObject does.
 */
#include "platform/db/DbError.h"

#include <QHash>

namespace db {

namespace {

// The table is built on the first call, so a failure raised while other static objects are still
// being initialised finds it ready. Each constant of db::err has a row here; a new one without a
// row would get whatever text basic::Error holds for its number. In a template, "|" stands for the
// object, "|1" for the machine and "|2" for the user.
const QHash<int32_t, QString>& Descriptions() {
    static const QHash<int32_t, QString> table = {
        {3001, QStringLiteral("Argument non valide.")},
        {3003, QStringLiteral("Impossible de démarrer la transaction ; trop de transactions imbriquées.")},
        {3010, QStringLiteral("La table '|' existe déjà.")},
        {3020, QStringLiteral("Update ou CancelUpdate sans AddNew ni Edit.")},
        {3021, QStringLiteral("Aucun enregistrement en cours.")},
        {3022, QStringLiteral("Les modifications n'ont pas été effectuées car elles créeraient des doublons "
                              "dans l'index, la clé primaire ou la relation.")},
        {3024, QStringLiteral("Fichier '|' introuvable.")},
        {3026, QStringLiteral("Espace disque insuffisant.")},
        {3027,
         QStringLiteral("Mise à jour impossible ; la base de données ou l'objet est en lecture seule.")},
        {3034, QStringLiteral("Vous avez tenté de valider ou d'annuler une transaction sans l'avoir "
                              "commencée.")},
        {3035, QStringLiteral("Ressources système dépassées.")},
        {3043, QStringLiteral("Erreur de disque ou de réseau.")},
        {3044, QStringLiteral("'|' n'est pas un chemin d'accès valide.")},
        {3045, QStringLiteral("Impossible d'utiliser '|' ; fichier déjà utilisé.")},
        {3049, QStringLiteral("Impossible d'ouvrir la base de données '|'. Elle n'est peut-être pas reconnue "
                              "par votre application ou le fichier est endommagé.")},
        {3050, QStringLiteral("Impossible de verrouiller le fichier.")},
        {3051, QStringLiteral("Le moteur de base de données ne peut pas ouvrir le fichier '|'. Il est déjà "
                              "ouvert en mode exclusif par un autre utilisateur, ou vous devez avoir "
                              "l'autorisation de visualiser ses données.")},
        {3058, QStringLiteral("L'index ou la clé primaire ne peut pas contenir une valeur Null.")},
        {3059, QStringLiteral("Opération annulée par l'utilisateur.")},
        {3078,
         QStringLiteral("Le moteur de base de données ne trouve pas la table ou la requête source '|'.")},
        {3127, QStringLiteral("L'instruction INSERT INTO contient le nom de champ inconnu '|'.")},
        {3159, QStringLiteral("Signet non valide.")},
        {3163, QStringLiteral("Le champ est trop petit pour accepter la quantité de données que vous voulez "
                              "ajouter.")},
        {3167, QStringLiteral("L'enregistrement est supprimé.")},
        {3204, QStringLiteral("La base de données existe déjà.")},
        {3218, QStringLiteral("Mise à jour impossible ; actuellement verrouillé.")},
        {3251, QStringLiteral("Cette opération n'est pas autorisée pour ce type d'objet.")},
        {3260, QStringLiteral("Mise à jour impossible ; actuellement verrouillé par l'utilisateur '|2' sur "
                              "l'ordinateur '|1'.")},
        {3265, QStringLiteral("Élément non trouvé dans cette collection.")},
        {3280, QStringLiteral("Impossible de supprimer un champ qui fait partie d'un index.")},
        {3314, QStringLiteral("Le champ '|' ne peut pas contenir une valeur Null car sa propriété Required a "
                              "la valeur True.")},
        {3315, QStringLiteral("Le champ '|' ne peut pas être une chaîne de longueur nulle.")},
        {3343, QStringLiteral("Format de base de données '|' non reconnu.")},
        {3349, QStringLiteral("Dépassement de capacité du champ numérique.")},
        {3356, QStringLiteral("La base de données '|' est déjà ouverte par l'utilisateur '|2' sur "
                              "l'ordinateur '|1'. Réessayez lorsqu'elle sera disponible.")},
        {3375, QStringLiteral("La table '|1' possède déjà un index nommé '|2'.")},
        {3420, QStringLiteral("Objet incorrect ou plus défini.")},
        {3421, QStringLiteral("Erreur de conversion de type de données.")},
        {3800, QStringLiteral("'|' n'est pas un index de cette table.")},
        {13, QStringLiteral("Incompatibilité de type.")},
        {94, QStringLiteral("Utilisation incorrecte de Null.")},
    };
    return table;
}

} // namespace

QString Error::DescriptionOf(int32_t number, const ErrorDetail& detail) {
    auto it = Descriptions().constFind(number);
    // A number without a row, such as the 6 raised by IntOfValue, takes the general description,
    // and the detail plays no part in the text.
    if (it == Descriptions().constEnd())
        return basic::Error::DescriptionOf(number);
    // A copy, so that filling the placeholders leaves the shared template intact. An empty detail
    // simply empties them: 3010 without an object reads "La table '' existe déjà."
    QString text = *it;
    // "|1" and "|2" first, so that the bare "|" left afterwards is the object.
    text.replace(QStringLiteral("|1"), detail.machine);
    // For 3375, machine "Clients" and user "Nom" give "La table 'Clients' possède déjà un index
    // nommé 'Nom'."; had the bare "|" gone first, the digits 1 and 2 would have stayed behind in
    // the text.
    text.replace(QStringLiteral("|2"), detail.user);
    // Coming last, this leaves an object whose own name contains "|1" or "|2" as it is.
    text.replace(QLatin1Char('|'), detail.object);
    return text;
}

// The base class is initialised before the member, so the description is composed from `detail`
// before its strings are moved into detail_.
Error::Error(int32_t number, ErrorDetail detail)
    : basic::Error(number, DescriptionOf(number, detail)), detail_(std::move(detail)) {}

// The values follow the order in which ErrorDetail declares its fields; a field added or moved
// there must be matched here.
Error::Error(int32_t number, const QString& object)
    : Error(number, ErrorDetail{object, {}, {}, 0, 0, 0, {}}) {}

// Goes back through the constructor because the old object is already written into the
// description. Machine, user, result codes and sub-reason are carried over, and this error stays
// unchanged.
Error Error::WithObject(const QString& object) const {
    ErrorDetail d = detail_;
    d.object = object;
    return Error(Number(), std::move(d));
}

// Declared [[noreturn]], which lets callers such as Field::Current go on after a failed check
// without a return of their own.
void Raise(int32_t number, const QString& object) {
    throw Error(number, object);
}
void Raise(int32_t number, ErrorDetail detail) {
    throw Error(number, std::move(detail));
}

} // namespace db
