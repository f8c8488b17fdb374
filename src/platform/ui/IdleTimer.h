#pragma once

namespace platform {

// The switch that keeps the screen from dimming and locking. With a window
// it is the desktop's screen saver (through SDL, which itself keeps the
// screen saver off while it shows a window, unless told otherwise); without
// one the setting is only kept. Main thread only.
class IdleTimer {
public:
    static IdleTimer& shared();

    bool isDisabled() const;
    void setDisabled(bool disabled);

private:
    IdleTimer() = default;
    bool disabled_ = false;
};

} // namespace platform
