#pragma once
// Management registers for the tests and the benchmark: empty ones made by the program's own
// builder, in the newer or the older layout, filled with clients, quotations, revisions, results
// and lookup entries written as a register in use holds them; and the answer that drives the
// management window once its initialisation has run.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class GestionForm;

namespace testsupport {

struct RegisterClient {
    QString number{}, company{}, address{}, contact{}, telephone{}, fax{}, email{};
};

struct RegisterQuotation {
    double key = 0;
    QString client{}, number{}, title{};
    QString currency = QStringLiteral("EUR");
    double estimatedPrice = 0;
    double boundDate = 0;
    double delayedDate = 0;
    double projectKind = 0;
    int state = 1;
    // Stored in pieces of 128 characters, as the window writes it.
    QString comments{};
};

struct RegisterVersion {
    double key = 0;
    int number = 1;
    double stdPrice = 0;
    std::array<double, 4> prices{};
    std::array<QString, 4> texts{};
    QString currency = QStringLiteral("EUR");
    double whoQuote = 0;
    double whoManage = 0;
    double date = 0;
    int quality = 0;
    QString comments{};
    std::optional<int> result{};
};

struct RegisterContent {
    std::vector<RegisterClient> clients{};
    std::vector<RegisterQuotation> quotations{};
    std::vector<RegisterVersion> versions{};
    std::vector<std::pair<double, QString>> projectKinds{}, estimators{}, managers{};
};

// A new empty register at `path` (Windows path), the older layout's eleven-field Quotation table
// when asked, then `content` written in one transaction. In the older layout the quotation rows
// carry no summary.
void BuildRegister(const QString& path, const RegisterContent& content = {}, bool olderLayout = false);
// Adds rows to an existing register, in one transaction.
void AddToRegister(const QString& path, const RegisterContent& content);

// A register of a firm after years of work: `quotations` quotations of `clients` clients, their
// `versions` revision rows spread over them (a result row for every fourth quotation), twenty
// project kinds, estimators and managers.
RegisterContent LargeRegisterContent(int quotations, int clients, int versions);

// Answers the next management window: its initialisation is let run (the 500 ms of Timer1 passed
// on the test clock), then `act` drives it when it is still open and must close it.
void AnswerManagementWindow(std::function<void(GestionForm&)> act);

} // namespace testsupport
