#pragma once
#include <QString>

struct QuotationSlot;

// The data areas of the environment workbook laid out again, and the hourly rates brought into
// line with the currencies, for the quotation of the current slot.
namespace ForMainOnly {

// Lays out sheets 3 to 9 of the current quotation's environment cell for cell, writes the rate
// arrays into them and takes back the rates that formulas of sheet 3 give. The status text shows
// in the window's status panel meanwhile (an empty one leaves the panel as it is). A step that
// fails leaves the others to run; the sheets and steps that could not be laid out are named
// afterwards in one message.
void BuildEnvironmentSheet(const QString& statusText);

// Every labour kind's rate per hour in the main currency computed again from its rate, its hours
// per unit and its currency, and stored in the slot and the rate table. A kind whose computation
// fails keeps its previous value, the user is told its line and the selling prices are out of date.
void ConvertHourlyRates();

// The rate per hour in the main currency of labour kind 1 to 99 of a slot: 0 without hours per
// unit, else the rate over the hours per unit, times the rate of its currency line when it has
// one. Raises 6 on an overflow and 9 for a currency line beyond 99.
double HourlyRateInBase(const QuotationSlot& slot, int kind);

} // namespace ForMainOnly
