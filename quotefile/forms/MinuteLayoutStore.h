#pragma once
#include "quotefile/MinuteLayoutWork.h"

#include <QString>

namespace sheet {
class Workbook;
}

// What the layout dialog and its formula editor need of the program that opens them: the layout
// in force, where a validated layout goes, the names of the quotation's kinds and its last
// profile. The quotation window and the report generator each give one.
class MinuteLayoutStore {
public:
    virtual ~MinuteLayoutStore() = default;
    virtual MinuteLayoutWork CurrentLayout() const = 0;
    // The validated layout becomes the current set (with its rows of kinds when withRows) and the
    // quotation is marked modified.
    virtual void ValidateLayout(const MinuteLayoutWork& layout, bool withRows) = 0;
    // Names of supply kinds 1..99 and of labour kinds 1..99 as the slot holds them ("[unit] label").
    virtual QString SupplyKindName(int kind) const = 0;
    virtual QString LabourKindName(int kind) const = 0;
    // The names MO01 to MO99 holding the hourly rates, defined in the formula editor's book.
    virtual void DefineRateNames(sheet::Workbook& book) = 0;
    // The quotation's file, whose name the preview shows, and the window's last layout profile
    // (empty until one was saved or loaded), which the profile dialogs propose.
    virtual QString QuotationPath() const = 0;
    virtual QString SharedPFMFile() const = 0;
    virtual void SetSharedPFMFile(const QString& path) = 0;
    // The dialog's close box answers as "A&nnuler" does; where it does not, closing the dialog
    // leaves its answer as the opener set it.
    virtual bool CloseBoxCancels() const { return true; }
    // The dialog may edit the nomenclature's layout ("NOMS" in DialogText2).
    virtual bool NomenclatureAllowed() const { return true; }
};
