/*
 * Turns a run-time error number into an exception with a French message. Raise builds an Error and
 * throws it; the constructor takes the caller's description or, when that is empty, asks
 * DescriptionOf, which looks the number up in one shared read-only table. Numbers without an entry
 * get a general text, so an Error built without a description still carries a message.
 */
#include "platform/basic/Error.h"

#include <QHash>

namespace basic {

namespace {

// Built on the first call and then shared by const reference. C++ runs the initialisation of a
// local static once, even when several threads arrive here together.
const QHash<int32_t, QString>& Descriptions() {
    // Keep each number to a single entry: QHash holds one value per key, so a repeated number
    // would lose one of its texts.
    static const QHash<int32_t, QString> table = {
        {3, QStringLiteral("Return sans GoSub")},
        {5, QStringLiteral("Argument ou appel de procédure incorrect")},
        {6, QStringLiteral("Dépassement de capacité")},
        {7, QStringLiteral("Mémoire insuffisante")},
        {9, QStringLiteral("L'indice n'appartient pas à la sélection")},
        {10, QStringLiteral("Ce tableau est fixe ou temporairement verrouillé")},
        {11, QStringLiteral("Division par zéro")},
        {13, QStringLiteral("Type incompatible")},
        {14, QStringLiteral("Espace de chaîne insuffisant")},
        {16, QStringLiteral("Expression trop complexe")},
        {17, QStringLiteral("Impossible d'effectuer l'opération requise")},
        {18, QStringLiteral("Interruption par l'utilisateur")},
        {20, QStringLiteral("Reprise sans erreur")},
        {28, QStringLiteral("Espace pile insuffisant")},
        {35, QStringLiteral("Sub ou Function non définie")},
        {47, QStringLiteral("Trop de clients d'application pour la DLL")},
        {48, QStringLiteral("Erreur de chargement de la DLL")},
        {49, QStringLiteral("Convention d'appel de DLL incorrecte")},
        {51, QStringLiteral("Erreur interne")},
        {52, QStringLiteral("Nom ou numéro de fichier incorrect")},
        {53, QStringLiteral("Fichier introuvable")},
        {54, QStringLiteral("Mode d'accès au fichier incorrect")},
        {55, QStringLiteral("Fichier déjà ouvert")},
        {57, QStringLiteral("Erreur d'entrée/sortie de périphérique")},
        {58, QStringLiteral("Fichier déjà existant")},
        {59, QStringLiteral("Longueur d'enregistrement incorrecte")},
        {61, QStringLiteral("Disque plein")},
        {62, QStringLiteral("Lecture au-delà de la fin du fichier")},
        {63, QStringLiteral("Numéro d'enregistrement incorrect")},
        {64, QStringLiteral("Nom de fichier incorrect")},
        {67, QStringLiteral("Trop de fichiers")},
        {68, QStringLiteral("Périphérique non disponible")},
        {70, QStringLiteral("Permission refusée")},
        {71, QStringLiteral("Disque non prêt")},
        {74, QStringLiteral("Impossible de renommer avec un lecteur différent")},
        {75, QStringLiteral("Erreur d'accès au chemin/fichier")},
        {76, QStringLiteral("Chemin d'accès introuvable")},
        {91, QStringLiteral("Variable objet ou variable bloc With non définie")},
        {93, QStringLiteral("Chaîne modèle incorrecte")},
        {94, QStringLiteral("Utilisation incorrecte de Null")},
        {321, QStringLiteral("Format de fichier incorrect")},
        {322, QStringLiteral("Impossible de créer le fichier temporaire nécessaire")},
        {335, QStringLiteral("Impossible d'accéder au Registre système")},
        {340, QStringLiteral("L'élément de groupe de contrôles n'existe pas")},
        {360, QStringLiteral("Objet déjà chargé")},
        {364, QStringLiteral("L'objet a été déchargé")},
        {380, QStringLiteral("Valeur de propriété incorrecte")},
        {400, QStringLiteral("Feuille déjà affichée ; affichage modal impossible")},
        {401, QStringLiteral(
                  "Impossible d'afficher une feuille non modale lorsqu'une feuille modale est affichée")},
        {422, QStringLiteral("Propriété introuvable")},
        {423, QStringLiteral("Propriété ou méthode introuvable")},
        {424, QStringLiteral("Objet requis")},
        {429, QStringLiteral("Un composant ActiveX ne peut pas créer d'objet")},
        {430, QStringLiteral("Cette classe ne gère pas Automation ou l'interface attendue")},
        {438, QStringLiteral("Propriété ou méthode non gérée par cet objet")},
        {440, QStringLiteral("Erreur Automation")},
        {445, QStringLiteral("Cet objet ne gère pas cette action")},
        {449, QStringLiteral("Argument non facultatif")},
        {450, QStringLiteral("Nombre d'arguments incorrect ou affectation de propriété incorrecte")},
        {457, QStringLiteral("Cette clé est déjà associée à un élément de cette collection")},
        {458, QStringLiteral("Variable utilisant un type Automation non géré par Visual Basic")},
        {462, QStringLiteral("L'ordinateur serveur distant n'existe pas ou n'est pas disponible")},
        {481, QStringLiteral("Image incorrecte")},
        {482, QStringLiteral("Erreur d'imprimante")},
        {483, QStringLiteral("Le pilote d'imprimante ne gère pas la propriété spécifiée")},
        {484, QStringLiteral("Problème pour obtenir les informations imprimante du système. Assurez-vous que "
                             "l'imprimante est correctement installée")},
        {486, QStringLiteral("Impossible d'imprimer l'image de la feuille sur ce type d'imprimante")},
        {520, QStringLiteral("Impossible de vider le Presse-papiers")},
        {521, QStringLiteral("Impossible d'ouvrir le Presse-papiers")},
        {32755, QStringLiteral("Annulation choisie")},
    };
    return table;
}

} // namespace

// An empty description counts as none given, so a caller can't ask for an empty message: number 13
// with "" gets "Type incompatible". The lookup uses the parameter, not number_, and so doesn't
// depend on the order in which the members are initialised.
Error::Error(int32_t number, const QString& description)
    : number_(number), description_(description.isEmpty() ? DescriptionOf(number) : description) {
    // Set in the body because it needs both finished members. The number is inserted before the
    // description, so a "%1" inside a caller's description stays as it is. Number 11 alone gives
    // "Erreur 11 : Division par zéro", stored as UTF-8.
    what_ = QStringLiteral("Erreur %1 : %2").arg(number_).arg(description_).toStdString();
}

QString Error::DescriptionOf(int32_t number) {
    // constFind leaves the table unchanged, and the end test must come before the iterator is
    // read.
    auto it = Descriptions().constFind(number);
    if (it != Descriptions().constEnd())
        return *it;
    // Reached for numbers the table lacks, such as 1000. It is an ordinary return value, so the
    // caller gets no separate sign that the number was unknown.
    return QStringLiteral("Erreur définie par l'application ou par l'objet");
}

// Leaves by exception, so statements after a call don't run. The checks in the date code rely on
// this to stop before an out-of-range serial is returned.
void Raise(int32_t number, const QString& description) {
    throw Error(number, description);
}

} // namespace basic
