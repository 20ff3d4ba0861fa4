#pragma once

// The step message of the run: posted to the window, one per step, with the
// step and a failure code.

#include "updaterun/core/RunCodes.h"

#include <QEvent>

namespace updaterun {

inline constexpr int WM_UPDATESTEP = 1065; // WM_USER + 41

class TUpdateStepEvent : public QEvent {
public:
    TUpdateStepEvent(updaterun::Step S, updaterun::Failure Code)
        : QEvent(EventType()), step_(S), code_(Code) {}

    static QEvent::Type EventType() {
        static const auto type =
            static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + WM_UPDATESTEP));
        return type;
    }

    updaterun::Step Step() const { return step_; }
    updaterun::Failure Code() const { return code_; }

private:
    updaterun::Step step_;
    updaterun::Failure code_;
};

} // namespace updaterun
