#pragma once
#include <QDialog>
#include <QStringList>
#include <optional>

class QListWidget;
class QPushButton;

// The field chooser of the spreadsheet imports: the field names the import knows, in their order;
// the user picks the one that the column under the cursor holds. It places nothing itself: the
// import that opened it puts the choice into its heading row.
class FieldsList : public QDialog {
    Q_OBJECT

public:
    FieldsList(const QStringList& names, QWidget* parent = nullptr);

    // Shown modally, centred on the screen. The name chosen ("" with none picked), nullopt after
    // "&Annuler" or the close box.
    template <class Chooser = FieldsList>
    static std::optional<QString> Choose(const QStringList& names, QWidget* owner) {
        Chooser chooser(names, owner);
        return chooser.Run();
    }

    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    void Command1_Click();
    void Command2_Click();
    std::optional<QString> Run();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<QString> chosen_;
};
