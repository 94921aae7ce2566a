/*
 * Builds the tick boxes and remarks of an update dialog, passing each fixed caption through the
 * translation as the widget is created. ChoiceBox makes one box per call and leaves its placing to
 * the caller, while FieldBoxes fills a whole frame, layout included, and returns its boxes in
 * index order. Nothing is kept between calls: each widget belongs to the Qt parent passed in and
 * is deleted with it.
 */
#include "quotewin/update/UpdateBoxes.h"

#include "core/Localize.h"

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Entry i + 5 names the field that entry i recognises: 1 and 6 are both the reference.
const char* const kChoiceCaptions[10] = {"La désignation est identique",
                                         "La référence est identique",
                                         "La famille est identique",
                                         "Le fabricant est identique",
                                         "Le champ utilisateur est identique",
                                         "La désignation",
                                         "La référence",
                                         "La famille",
                                         "Le fabricant",
                                         "Le champ utilisateur"};
const char* const kFieldCaptions[7] = {"Prix unitaire et monnaie", "Remise", "Type de fournitures",
                                       "Type de main d'oeuvre", "Temps unitaire", "Unité", "Le PV forcé s'il est"};
// Runs parallel to kFieldCaptions, so both must change together.
const bool kFieldTicks[7] = {true, true, false, false, false, true, true};

} // namespace

// i indexes the captions unchecked and must stay within 0 to 9.
QCheckBox* UpdateBoxes::ChoiceBox(int i, QWidget& parent) {
    auto* box = new QCheckBox(T(kChoiceCaptions[i]), &parent);
    box->setChecked(i < 5);
    box->setEnabled(i < 5);
    return box;
}

std::array<QCheckBox*, 7> UpdateBoxes::FieldBoxes(QGroupBox& frame) {
    // The frame must arrive without a layout, as Qt accepts only one per widget.
    auto* layout = new QVBoxLayout(&frame);
    std::array<QCheckBox*, 7> boxes{};
    for (int i = 0; i < 7; ++i) {
        boxes[size_t(i)] = new QCheckBox(T(kFieldCaptions[i]), &frame);
        boxes[size_t(i)]->setObjectName(QStringLiteral("SSCheck1_%1").arg(i));
        boxes[size_t(i)]->setChecked(kFieldTicks[i]);
        layout->addWidget(boxes[size_t(i)]);
    }
    // Ends the sentence begun by the seventh caption, "Le PV forcé s'il est".
    layout->addWidget(new QLabel(T("présent dans la base"), &frame));
    return boxes;
}

// The text in last is appended as given, so the caller translates it.
QLabel* UpdateBoxes::Notes(QWidget& parent, const QString& last) {
    auto* notes = new QLabel(
        T("REMARQUE : Les distinctions ci-contre pour la reconnaissance des articles ne valent que pour les bases "
          "locales.") +
            QLatin1Char('\n') +
            T("Pour les bases issues du WEB, les articles sont considérés comme identiques dès lors que le champ "
              "'Référence' correspond.") +
            QLatin1Char('\n') + last,
        &parent);
    notes->setWordWrap(true);
    return notes;
}
