#pragma once

// How far a step has got. A failure of the step that has no code of its own
// carries the step's base plus the stage it had reached (StageFailure), and
// entering a stage logs the stage's marker, so the log shows the same point.

#include "updaterun/core/RunCodes.h"
#include "updaterun/core/RunHost.h"

#include <string>

namespace updaterun {

class TRunStage {
public:
    TRunStage(TRunHost& Host, FailureBase Base) : Host_(Host), Base_(Base) {}

    // Enters stage N and logs its marker, the step's base plus N ("102" for
    // stage 2 of reading the update list).
    void Enter(int N) {
        Reach(N);
        Host_.AddLog(std::to_string(static_cast<int>(Base_) + N), false);
    }
    // Enters stage N and logs Marker, for steps whose markers are numbered
    // apart from their stages.
    void Enter(int N, const std::string& Marker) {
        Reach(N);
        Host_.AddLog(Marker, false);
    }
    // Enters stage N without a marker.
    void Reach(int N) { N_ = N; }
    // Enters the stage whose code is Code (base + stage), for a failure that
    // has a name of its own.
    void Reach(Failure Code) { N_ = static_cast<int>(Code) - static_cast<int>(Base_); }
    // The step got to its end: no failure code.
    void Complete() { N_ = 0; }

    bool Completed() const { return N_ == 0; }
    int Number() const { return N_; }
    // The code of a failure at the current stage.
    Failure Code() const { return StageFailure(Base_, N_); }

private:
    TRunHost& Host_;
    FailureBase Base_;
    int N_ = 0;
};

} // namespace updaterun
