#pragma once

// A host for one step without a window: it keeps the run's data, records the
// step messages, the log lines, the progress and the dialogs.

#include "updaterun/core/RunHost.h"

#include <QCoreApplication>
#include <string>
#include <utility>
#include <vector>

class TestHost : public updaterun::TRunHost {
public:
    struct Dialog {
        std::string kind; // "info" or "error"
        std::string text;
    };

    updaterun::TRunState& Run() override { return run; }
    void AddLog(const std::string& Text, bool Visible) override {
        run.LogLines.push_back(Text);
        if (Visible) visible.push_back(Text);
    }
    void PostStep(updaterun::Step Next, updaterun::Failure Code) override {
        posted.emplace_back(Next, Code);
    }
    void ProcessMessages() override { QCoreApplication::processEvents(); }
    void ReportExtractProgress(bool IsTotal, std::int64_t Value) override {
        extractProgress.emplace_back(IsTotal, Value);
    }
    void ReportDownloadProgress(std::int64_t Total, std::int64_t Position, double, int) override {
        downloadProgress.emplace_back(Total, Position);
    }
    void ReportDownloadResume(std::int64_t From) override { downloadResumes.push_back(From); }
    void ShowInformation(const std::string& Text, int) override {
        dialogs.push_back({"info", Text});
    }
    void ShowErrorMessage(const std::string& Text, int) override {
        dialogs.push_back({"error", Text});
    }

    // The one step message a routine posted (fails the test otherwise).
    std::pair<updaterun::Step, updaterun::Failure> OnlyPost() const {
        if (posted.size() != 1) return {static_cast<updaterun::Step>(-1), updaterun::Failure::None};
        return posted.front();
    }
    bool Logged(const std::string& Line) const {
        for (const std::string& l : run.LogLines)
            if (l == Line) return true;
        return false;
    }

    updaterun::TRunState run;
    std::vector<std::string> visible;
    std::vector<std::pair<updaterun::Step, updaterun::Failure>> posted;
    std::vector<std::pair<bool, std::int64_t>> extractProgress;
    std::vector<std::pair<std::int64_t, std::int64_t>> downloadProgress;
    std::vector<std::int64_t> downloadResumes;
    std::vector<Dialog> dialogs;
};
