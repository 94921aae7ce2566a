#pragma once
#include "core/ForMainOnlySlots.h"
#include "quotefile/QuotationSettings.h"

#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>

class QTreeWidget;

// The window of one open quotation, held in its slot. For now the least the slots, the view code
// and the window lock need: the task tree, the three grids, the view letter and the activation.
class Poste : public QWidget,
              public QuotationWindowLink,
              public QuotationSettingsLink,
              public QuotationParameters {
    Q_OBJECT

public:
    explicit Poste(QWidget* parent = nullptr);
    ~Poste() override;

    // --- QuotationWindowLink
    QWidget* Window() override { return this; }
    int16_t QuotationID() const override { return QuotationIDValue; }
    QString TheWhereAmIString() const override { return TheWhereAmIStringValue; }
    void SetTheGlobalSharingUSER(const QString& user) override { TheGlobalSharingUSER = user; }
    QWidget* Catalog() override;
    QWidget* F1Book1(int index) override;
    void EGiveFocusToGrid() override;
    void EndHighlighter() override;
    std::optional<QString> NodeFullPath(const QString& key) const override;
    void Unload() override;

    // Makes its slot current and refreshes the lock, unless the windows are locked or a
    // quotation is being opened.
    void Form_Activate();

    // The window's own slot (the file command sets it after loading).
    int16_t QuotationIDValue = 0;
    // The view letter, empty until the load has finished.
    QString TheWhereAmIStringValue;
    // The user named between braces in the file name of a shared copy, upper case.
    QString TheGlobalSharingUSER;
    bool Quitting = false;
    bool AdevisIsLoaded = false;
    int NeedToSave = 0;

    QTreeWidget* CatalogTree;
    std::array<QWidget*, 3> F1Book1Grids{};

    // --- QuotationSettingsLink (Poste_Settings.cpp)
    QuotationParameters& Parameters() override { return *this; }
    db::DatabasePtr MinuteObject() const override { return MinuteObjectDatabase; }
    db::RecordsetPtr TaskCloneRecordset() const override { return WPRCloneRecordset; }
    std::optional<bool> TaskNodeIsExpanded(const QString& key) const override;
    void WriteSignetsDeCetteForme(int16_t index, const QString& text) override;
    QString ReadSignetsDeCetteForme(int16_t index) const override;
    void FillTheBookmarkBox() override;
    void SetNeedToSave() override;
    void StoreGlobalPVIsWrong(bool wrong) override;
    void ClearBillModifiedFlag() override { BillModifiedFlag = false; }

    // The connection to the working copy for build-up lines, rate tables and options.
    db::DatabasePtr MinuteObjectDatabase;
    // The recordset on the task table, in screen order for the tree.
    db::RecordsetPtr WPRCloneRecordset;
    std::array<QString, 25> SignetsDeCetteForme;
    bool RedispatchPV = false;
    bool NeedANomRefresh = false;
    bool NeedAStatisticRefresh = false;
    bool RecordEnvironSheet = false;
    bool UnloadIsOver = false;
    bool BillModifiedFlag = false;

protected:
    bool event(QEvent* e) override;
};
