/*
 * Builds a small one-label dialog with translated text and centres it on the primary screen;
 * showing and closing it are left to the caller.
 */
#include "quotefile/forms/Recuperation.h"

#include "core/Localize.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

Recuperation::Recuperation(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Recuperation"));
    setWindowTitle(Localize::TranslateText(QString::fromUtf8("Récupération suite arrêt")));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(
        Localize::TranslateText(QString::fromUtf8("Récupération du fichier dans le cache disque...")), this);
    layout->addWidget(Label1);
    // The size must be settled here, since the centring below reads rect().
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        move(area.center() - rect().center());
    }
}
