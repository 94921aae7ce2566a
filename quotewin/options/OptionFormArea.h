#pragma once

class OptionForm;

// What every page group of the options dialog starts from: the dialog, whose pages it fills and
// whose Ok calls its steps. A group lives as long as its dialog and is never copied.
class OptionFormArea {
public:
    explicit OptionFormArea(OptionForm& form) : form_(form) {}
    OptionFormArea(const OptionFormArea&) = delete;
    OptionFormArea& operator=(const OptionFormArea&) = delete;

protected:
    ~OptionFormArea() = default;

    OptionForm& form_;
};
