#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QListWidget;
class QPushButton;

namespace sheet {
class Workbook;
}

// The name dialog: lists the defined names of a workbook and types the chosen one, after "=",
// into its active cell; or, for a group's calculation workbook, binds a chosen environment
// variable to a cell of its sheet of quantities. Its context comes from the shared dialog values
// at its load: DialogText9 "INWORKSHEET" the calculation sheet window; else, unless DialogText5
// is "INGROUPS", the environment workbook of the current quotation; else the calculation
// workbook of the group window numbered DialogNumber6, its formulas, or with DialogText6
// "TOWRITE" its variables, bound to the reference of DialogText7.
class PasteName : public QDialog {
    Q_OBJECT
public:
    enum class Context { Sheet, Quotation, GroupFormulas, GroupVariables };

    // The load: the context, the caption, the place given by the caller kept 10 twips inside the
    // screen, the list filled. An empty list is told and the dialog unloads itself.
    explicit PasteName(QWidget* parent = nullptr);

    Context WhichContext() const { return context_; }
    // The names it would list, sorted, for a workbook in a context.
    static QStringList NamesFor(const sheet::Workbook& book, Context context);
    // The dialog over its caller: centred over `caller` (where it stands when it is not a window
    // of its own), shown modally.
    static void ShowOver(QWidget& caller);

    QListWidget* List1 = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

    void Command1_Click();

private:
    sheet::Workbook* Book() const;
    Context context_ = Context::Quotation;
    int groupWindow_ = -1;
    QString reference_;
};
