#pragma once

// zlib's own gzip reader, for checking the gzip members the run writes.

#include "support/Gzip.h"

#include <gtest/gtest.h>
#include <string>

inline std::string ZlibGunzip(const std::string& Member) {
    support::GunzipResult read = support::Gunzip(Member);
    EXPECT_EQ(read.Outcome, support::GunzipOutcome::Whole) << read.Error;
    return std::move(read.Data);
}
