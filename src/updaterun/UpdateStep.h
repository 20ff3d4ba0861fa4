#pragma once

// The step message of the run: posted to the window, one per step, with the
// step number in the low byte of LParam and a failure code in WParam.

#include <QEvent>

namespace updaterun {

inline constexpr int WM_UPDATESTEP = 1065; // WM_USER + 41

class TUpdateStepEvent : public QEvent {
public:
    TUpdateStepEvent(int WParam, int LParam)
        : QEvent(EventType()), wParam_(WParam), lParam_(LParam) {}

    static QEvent::Type EventType() {
        static const auto type =
            static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + WM_UPDATESTEP));
        return type;
    }

    int WParam() const { return wParam_; }
    int LParam() const { return lParam_; }

private:
    int wParam_;
    int lParam_;
};

} // namespace updaterun
