#pragma once
#include "platform/sheet/Workbook.h"

// The switches of the environment workbook that a command turns off for its own time: each guard
// puts its switch back on every way out, a failure of the component included.
namespace EnvironGuards {

// The protection of the active sheet off; back on afterwards, or as it was with `asItWas`.
class ProtectionOff {
public:
    explicit ProtectionOff(sheet::Workbook& book, bool asItWas = false)
        : book_(book), sheet_(book.Sheet()), restore_(asItWas ? book.Protection().Protected() : true) {
        book_.Protection().SetProtected(false, sheet_);
    }
    ~ProtectionOff() {
        try {
            book_.Protection().SetProtected(restore_, sheet_);
        } catch (...) {
        }
    }
    ProtectionOff(const ProtectionOff&) = delete;
    ProtectionOff& operator=(const ProtectionOff&) = delete;

private:
    sheet::Workbook& book_;
    int sheet_;
    bool restore_;
};

// The painting of the workbook off; back as it was afterwards.
class PaintingOff {
public:
    explicit PaintingOff(sheet::Workbook& book) : book_(book), was_(book.RepaintOn()) {
        book_.SetRepaint(false);
    }
    ~PaintingOff() { book_.SetRepaint(was_); }
    PaintingOff(const PaintingOff&) = delete;
    PaintingOff& operator=(const PaintingOff&) = delete;

private:
    sheet::Workbook& book_;
    bool was_;
};

// An import replacing the workbook: the window's flag raised and the painting off while it runs;
// the flag cleared and the painting back as it was on every way out.
class ImportRunning {
public:
    ImportRunning(sheet::Workbook& book, bool& running) : painting_(book), running_(running) { running_ = true; }
    ~ImportRunning() { running_ = false; }
    ImportRunning(const ImportRunning&) = delete;
    ImportRunning& operator=(const ImportRunning&) = delete;

private:
    PaintingOff painting_;
    bool& running_;
};

} // namespace EnvironGuards
