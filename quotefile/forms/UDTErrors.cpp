#include "quotefile/forms/UDTErrors.h"

#include "core/Wendrix_System.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/TextFile.h"
#include "quotefile/Log.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

} // namespace

UDTErrors::UDTErrors(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("UDTErrors"));
    setWindowTitle(T("Liste des erreurs"));
    auto* layout = new QVBoxLayout(this);
    RichTextBox1 = new QPlainTextEdit(this);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1->setReadOnly(true);
    RichTextBox1->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(RichTextBox1);
    Command1 = new QPushButton(T("&Fermer"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    layout->addWidget(Command1, 0, Qt::AlignRight);
    connect(Command1, &QPushButton::clicked, this, &QDialog::accept);
    resize(720, 480);
    Form_Load();
}

QString UDTErrors::ReportPath() {
    return TempFolder + Localize::KeepLiteral(QStringLiteral("UDTERROR.TMP"));
}

QString UDTErrors::Text() const {
    return RichTextBox1->toPlainText();
}

void UDTErrors::Form_Load() {
    try {
        RichTextBox1->setPlainText(fs::ReadTextLines(ReportPath()).join(QLatin1Char('\n')));
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "error list: the report was not read:" << e.what();
        RichTextBox1->setPlainText(QString());
    }
}
