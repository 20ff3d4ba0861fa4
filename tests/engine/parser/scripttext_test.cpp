// The script as one buffer: the same text and line count as the lines of the
// string-list reading joined with CR LF, whatever the line ends; a stream
// read whole from its current position. A statement's lines kept as one text
// read as the same lines, whether copied or kept as a part of the script.
#include "engine/parser/dbcScriptText.h"
#include "engine/parser/dbcStatement.h"

#include <gtest/gtest.h>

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
