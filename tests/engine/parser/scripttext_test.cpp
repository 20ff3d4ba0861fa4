// The script as one buffer: the same text and line count as the lines of the
// string-list reading joined with CR LF, whatever the line ends; a stream
// read whole from its current position. A statement's lines kept as one text
// read as the same lines, whether copied or kept as a part of the script.
#include "engine/parser/dbcScriptText.h"
#include "engine/parser/dbcStatement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>

using namespace engine;

namespace {

TEST(ScriptText, RawReadsAsTheJoinedLines) {
    const std::string cases[] = {
        "",
        "a",
        "a\r\n",
        "a\n",
        "a\r",
        "\n",
        "\r\n\r\n",
        "a\r\nb\nc\rd",
        "a\n\rb", // LF then CR: two line ends
        "a\r\r\nb\n\n",
        std::string("a\0b\nc", 5),
        "x\r\ny\r\n",  // already in form: taken over
        "a\nb\nc\r\n", // mostly bare LF: kept as the line break
    };
    for (const std::string& raw : cases) {
        SCOPED_TRACE(raw);
        const TScriptText want = TScriptText::FromLines(SplitScriptLines(raw));
        const TScriptText got = TScriptText::FromRaw(raw);
        EXPECT_EQ(got.Text, want.Text);
        EXPECT_EQ(got.LineCount, want.LineCount);

        // Handed over in two pieces, split anywhere (a CR LF too), and read
        // from a stream: the same script.
        for (std::size_t cut = 0; cut <= raw.size(); ++cut) {
            TScriptJoiner joiner;
            joiner.Add(std::string_view(raw).substr(0, cut));
            joiner.Add(std::string_view(raw).substr(cut));
            const TScriptText joined = joiner.Finish();
            EXPECT_EQ(joined.Text, got.Text) << "cut " << cut;
            EXPECT_EQ(joined.LineCount, got.LineCount) << "cut " << cut;
            EXPECT_EQ(joined.LineBreak, got.LineBreak) << "cut " << cut;
        }
        std::istringstream stream(raw);
        const TScriptText streamed = TScriptText::FromStream(stream);
        EXPECT_EQ(streamed.Text, got.Text);
        EXPECT_EQ(streamed.LineCount, got.LineCount);
        EXPECT_EQ(streamed.LineBreak, got.LineBreak);

        const std::vector<std::string> lines = SplitScriptLines(raw);
        const TStatementLines kept(raw);
        EXPECT_EQ(kept.ToVector(), lines);
        ASSERT_EQ(kept.size(), lines.size());
        if (!lines.empty()) {
            EXPECT_EQ(kept.front(), lines.front());
            EXPECT_EQ(kept.back(), lines.back());
        }

        // The same text as a part of a shared script text reads the same,
        // also once the record is the text's last owner.
        auto source = std::make_shared<const std::string>("head\r\n" + raw + "tail");
        const TStatementLines shared(std::string_view(*source).substr(6, raw.size()), source);
        source.reset();
        EXPECT_EQ(shared.ToVector(), lines);
        EXPECT_EQ(shared, kept);
    }
}

TEST(ScriptText, LineFeedsAreCounted) {
    // Lengths around the 8- and 16-byte steps and past 255 blocks of 16,
    // with LFs at the ends, in runs and scattered.
    for (const std::size_t length : {0u, 1u, 7u, 8u, 15u, 16u, 17u, 33u, 4080u, 4096u, 9001u}) {
        for (const std::size_t every : {1u, 2u, 7u, 16u, 1000u}) {
            std::string text(length, 'x');
            for (std::size_t i = 0; i < length; i += every)
                text[i] = '\n';
            if (length > 0) text.back() = '\n';
            SCOPED_TRACE(std::to_string(length) + " every " + std::to_string(every));
            EXPECT_EQ(CountLineFeeds(text),
                      std::size_t(std::count(text.begin(), text.end(), '\n')));
            EXPECT_EQ(CountLineFeeds(std::string_view(text).substr(length / 3)),
                      std::size_t(
                          std::count(text.begin() + std::ptrdiff_t(length / 3), text.end(), '\n')));
        }
    }
}

TEST(ScriptText, StreamIsReadFromItsPosition) {
    std::string big(200000, 'x');
    big += "\nend";
    std::istringstream seekable("skip" + big);
    seekable.seekg(4);
    EXPECT_EQ(TScriptText::ReadAll(seekable), big);

    // A stream that cannot tell its size is read in pieces.
    struct NoSeek : std::stringbuf {
        explicit NoSeek(const std::string& s) : std::stringbuf(s) {}
        pos_type seekoff(off_type, std::ios::seekdir, std::ios::openmode) override {
            return pos_type(off_type(-1));
        }
    } buf(big);
    std::istream plain(&buf);
    EXPECT_EQ(TScriptText::ReadAll(plain), big);
}

} // namespace
