#pragma once

// vx-publish report [FILE|-]: one received error report, decoded.
// vx-publish reports DIR|LOG [--json]: what many reports say, per update.

#include "ReceivedReport.h"

#include <CLI/CLI.hpp>

#include <string>
#include <vector>

namespace publish {

void AddReportCommands(CLI::App& App);

// A received request and where it came from ("FILE" or "FILE:LINE").
struct ReceivedEntry {
    std::string Source;
    ReceivedRequest Request;
    std::string Unreadable; // why Request could not be read; empty when it was
};

// The summary of Entries in the order received (oldest first): a text for
// people, or JSON for tools. Damaged reports are named in the summary.
std::string SummaryText(const std::vector<ReceivedEntry>& Entries);
std::string SummaryJson(const std::vector<ReceivedEntry>& Entries);

} // namespace publish
