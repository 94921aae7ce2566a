#include "platform/basic/Error.h"

#include <QHash>

namespace basic {

namespace {

const QHash<int32_t, QString>& Descriptions() {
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
        {28, QStringLiteral("Espace pile insuffisant")},
        {35, QStringLiteral("Sub ou Function non définie")},
        {48, QStringLiteral("Erreur de chargement de la DLL")},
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
        {67, QStringLiteral("Trop de fichiers")},
        {68, QStringLiteral("Périphérique non disponible")},
        {70, QStringLiteral("Permission refusée")},
        {71, QStringLiteral("Disque non prêt")},
        {74, QStringLiteral("Impossible de renommer avec un lecteur différent")},
        {75, QStringLiteral("Erreur d'accès au chemin/fichier")},
        {76, QStringLiteral("Chemin d'accès introuvable")},
        {91, QStringLiteral("Variable objet ou variable bloc With non définie")},
        {94, QStringLiteral("Utilisation incorrecte de Null")},
        {380, QStringLiteral("Valeur de propriété incorrecte")},
        {424, QStringLiteral("Objet requis")},
        {440, QStringLiteral("Erreur Automation")},
    };
    return table;
}

} // namespace

Error::Error(int32_t number, const QString& description)
    : number_(number), description_(description.isEmpty() ? DescriptionOf(number) : description) {
    what_ = QStringLiteral("Erreur %1 : %2").arg(number_).arg(description_).toStdString();
}

QString Error::DescriptionOf(int32_t number) {
    auto it = Descriptions().constFind(number);
    if (it != Descriptions().constEnd())
        return *it;
    return QStringLiteral("Erreur définie par l'application ou par l'objet");
}

void Raise(int32_t number, const QString& description) { throw Error(number, description); }

} // namespace basic
