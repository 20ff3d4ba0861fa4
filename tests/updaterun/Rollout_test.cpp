// Phased rollouts: which installations a share takes, over many
// installation ids.
#include "updaterun/steps/Rollout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fmt/format.h>
#include <string>
#include <vector>

using platform::RolloutPolicy;
using updaterun::InRollout;

namespace {

// The sample has to be large for the four-sigma bound below to say much: at a share of 50 the mean
// is 5000 and sigma 50, so a count from 4800 to 5200 passes, and at a share of 1 it is 60 to 140
// around 100.
constexpr int kInstallations = 10000;

// The doubled braces are fmt's escape for literal ones, so 8 gives
// {8c1f0001-5e2a-4b7d-9c11-000000000008}. The last group alone keeps the ids distinct, as the
// first repeats after seven. Built from the index, the sample is the same on each run.
std::string Id(int I) {
    return fmt::format("{{8c1f{:04d}-5e2a-4b7d-9c11-{:012d}}}", I % 7, I);
}

// Whether each of the ids is in Share of the product.
std::vector<bool> Members(int Share, int SubID, const std::string& Version) {
    std::vector<bool> in(kInstallations);
    for (int i = 0; i < kInstallations; ++i)
        in[i] = InRollout(RolloutPolicy::Shares, Share, Id(i), SubID, Version);
    return in;
}

int Count(const std::vector<bool>& In) {
    int n = 0;
    for (const bool b : In)
        n += b ? 1 : 0;
    return n;
}

// Four standard deviations of the binomial count around its mean.
bool WithinBinomialBound(int Count, double P) {
    const double mean = kInstallations * P;
    const double sigma = std::sqrt(kInstallations * P * (1 - P));
    // At P = 1 sigma is 0 and the 0.5 is the whole tolerance, so a share of 100 has to take
    // exactly 10000.
    return std::abs(Count - mean) <= 4 * sigma + 0.5;
}

} // namespace

TEST(Rollout, SharesTakeTheirFractionAndWidenByAddingOnly) {
    const std::vector<int> shares = {1, 5, 10, 25, 50, 75, 99, 100};
    // With no members before the first share, the widening check has nothing to compare at 1; it
    // starts at 5, which has to keep the members of 1.
    std::vector<bool> previous(kInstallations, false);
    for (const int share : shares) {
        SCOPED_TRACE(share);
        const std::vector<bool> in = Members(share, 1, "1.1.0.0");
        const int count = Count(in);
        EXPECT_TRUE(WithinBinomialBound(count, share / 100.0)) << count << " of " << kInstallations;
        // A larger share keeps every installation of the smaller one.
        for (int i = 0; i < kInstallations; ++i)
            if (previous[i]) ASSERT_TRUE(in[i]) << Id(i) << " left the rollout at " << share;
        // The same answer every time.
        EXPECT_EQ(in, Members(share, 1, "1.1.0.0"));
        previous = in;
    }
    EXPECT_EQ(Count(previous), kInstallations);
}

TEST(Rollout, AnotherVersionOrModuleDrawsAFreshSample) {
    const std::vector<bool> first = Members(50, 1, "1.1.0.0");
    struct Case {
        int subid;
        const char* version;
        bool same;
    } cases[] = {
        {1, "1.1", true}, // the same version written shorter
        {1, "1.2.0.0", false},
        {2, "1.1.0.0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(fmt::format("{} {}", c.subid, c.version));
        const std::vector<bool> other = Members(50, c.subid, c.version);
        // Independent shares of 50 have about 2500 ids in common, with 2327 to 2673 accepted. A
        // draw that ignored the version or the module would repeat the first sample and overlap in
        // about 5000.
        int both = 0;
        for (int i = 0; i < kInstallations; ++i)
            both += first[i] && other[i] ? 1 : 0;
        if (c.same)
            EXPECT_EQ(other, first);
        else // independent halves overlap in a quarter
            EXPECT_TRUE(WithinBinomialBound(both, 0.25)) << both;
    }
}

TEST(Rollout, PoliciesAndShareAttribute) {
    // An installation left out at 99%.
    int out = 0;
    // Share N takes the buckets below N, so a bucket of 99 or more is out at 99 and in at 100. The
    // search has no upper limit and relies on such an id turning up.
    while (updaterun::RolloutBucket(Id(out), 1, "2.0.0.0") < 99)
        ++out;
    struct Case {
        RolloutPolicy policy;
        int share;
        bool offered;
    } cases[] = {
        {RolloutPolicy::Shares, 99, false},     {RolloutPolicy::Shares, 100, true},
        {RolloutPolicy::All, 1, true},          {RolloutPolicy::All, 99, true},
        {RolloutPolicy::NeverEarly, 99, false}, {RolloutPolicy::NeverEarly, 100, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InRollout(c.policy, c.share, Id(out), 1, "2.0.0.0"), c.offered)
            << static_cast<int>(c.policy) << " " << c.share;
    // In at 1%: never early still waits.
    int in = 0;
    // Bucket 0 is the one that a share of 1 takes, so Shares offers the update here and the
    // refusal below can come from the NeverEarly policy alone.
    while (updaterun::RolloutBucket(Id(in), 1, "2.0.0.0") != 0)
        ++in;
    EXPECT_TRUE(InRollout(RolloutPolicy::Shares, 1, Id(in), 1, "2.0.0.0"));
    EXPECT_FALSE(InRollout(RolloutPolicy::NeverEarly, 1, Id(in), 1, "2.0.0.0"));

    // -1 marks a text that has to throw. A missing attribute means 100 and blanks around the
    // number are accepted, while 0, 101, a fraction, a negative number and an empty text are
    // refused rather than clamped.
    const std::vector<std::pair<std::string, int>> attributes = {
        {"<product/>", 100},
        {"<product rollout=\"10\"/>", 10},
        {"<product rollout=\" 1 \"/>", 1},
        {"<product rollout=\"100\"/>", 100},
        {"<product rollout=\"0\"/>", -1},
        {"<product rollout=\"101\"/>", -1},
        {"<product rollout=\"12.5\"/>", -1},
        {"<product rollout=\"\"/>", -1},
        {"<product rollout=\"-5\"/>", -1},
    };
    for (const auto& [xml, share] : attributes) {
        pugi::xml_document document;
        document.load_string(xml.c_str());
        if (share < 0)
            EXPECT_THROW(updaterun::RolloutShare(document.first_child()), std::runtime_error)
                << xml;
        else
            EXPECT_EQ(updaterun::RolloutShare(document.first_child()), share) << xml;
    }
}
