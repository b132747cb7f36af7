/*
 * Writes small text files into a temporary folder and reads them back through StreamReader, then
 * checks the UTF-8 validation on its own. The reader tests cover both forms of nextLine, the one
 * that returns a new string and the one that fills the caller's, with many chunk sizes, delimiters
 * and encodings. The larger tests compare against a plain reference: a simple split with
 * std::string::find, and isValidUTF8Scalar for the validity of bytes. Random content comes from
 * fixed seeds, so a failure can be repeated with the same standard library.
 */
#include "core/Streams/StreamReader.h"
#include "core/Streams/UTF8Validation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own, made in SetUp and deleted with its contents in TearDown.
class LineStreamReaderTests : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "LineStreamReaderTests-XXXXXX").string();
        // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the
        // real folder name only after the call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override { fs::remove_all(folder); }

    // The stream is a temporary that closes at the end of its statement, so the file is complete
    // when the path is returned. Binary mode keeps "\r\n" and invalid bytes as given. Calls with
    // the same name overwrite one file, so a reader must be done with it before the next write.
    fs::path write(const std::string& bytes, const std::string& name = "lines.txt") const {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // Every line up to the end; undecodable lines as "<undecodable:N bytes>".
    static std::vector<std::string> readAll(StreamReader& reader) {
        std::vector<std::string> lines;
        // The result has two layers: an empty optional means the end, while the value inside is
        // either the text or an error with the raw bytes. An empty line is a present value holding
        // "", so it doesn't stop the loop.
        while (auto line = reader.nextLine()) {
            if (line->has_value())
                lines.push_back(line->value());
            else
                lines.push_back("<undecodable:" + std::to_string(line->error().bytes.size()) + " bytes>");
        }
        return lines;
    }

    // Set only once the folder exists; if SetUp fails it stays empty and TearDown has nothing to
    // delete.
    fs::path folder;
};

using Lines = std::vector<std::string>;

TEST_F(LineStreamReaderTests, LinesAreTheStretchesBetweenDelimiters) {
    struct Case {
        std::string content;
        std::string delimiter;
        Lines lines;
    };
    // A delimiter ends a line instead of opening a new one, so "a\nb\n" has two lines, "\n" has
    // one empty line and an empty file has none. With "\r\n" as delimiter a lone "\r" is ordinary
    // text. An empty delimiter makes the whole file one line.
    const std::vector<Case> cases = {
        {"a\n\nb\n", "\n", {"a", "", "b"}},
        {"a\nlast", "\n", {"a", "last"}},
        {"a\nb\n", "\n", {"a", "b"}},
        {"", "\n", {}},
        {"\n", "\n", {""}},
        {"one\r\ntwo\r\n\r\nthree", "\r\n", {"one", "two", "", "three"}},
        {"a\rb\r\nc", "\r\n", {"a\rb", "c"}},
        {"x--y----z--", "--", {"x", "y", "", "z"}},
        {"whole\nfile", "", {"whole\nfile"}},
        {"Zürich\n東京\n", "\n", {"Zürich", "東京"}},
        {"a¶b¶", "¶", {"a", "b"}},
    };
    for (const auto& c : cases) {
        const auto path = write(c.content);
        // Chunks of one, two and three bytes split lines and two-byte delimiters across reads.
        for (const std::int64_t chunkSize : {1, 2, 3, 7, 4096}) {
            // A size of 1 puts every byte in a read of its own, while 4096 takes any of these
            // contents in one.
            const auto reader = StreamReader::make(path, c.delimiter, "UTF-8", chunkSize);
            ASSERT_NE(reader, nullptr);
            EXPECT_EQ(readAll(*reader), c.lines) << "content " << c.content << ", chunk size " << chunkSize;
        }
    }
}

TEST_F(LineStreamReaderTests, AnUndecodableLineIsReportedAndReadingGoesOn) {
    // 0xC3 opens a two-byte character, but 0x28 is "(" and can't continue it.
    const std::string invalid = "bad \xC3\x28 bytes";
    const auto path = write("first\n" + invalid + "\nlast\n");
    const auto reader = StreamReader::make(path);
    ASSERT_NE(reader, nullptr);

    EXPECT_EQ(reader->nextLine()->value(), "first");
    const auto line = reader->nextLine();
    ASSERT_TRUE(line);
    ASSERT_FALSE(line->has_value());
    // The error carries the whole line, readable parts included, but not its delimiter.
    EXPECT_EQ(line->error().bytes, Bytes(invalid.begin(), invalid.end()));
    EXPECT_EQ(reader->nextLine()->value(), "last");
    EXPECT_FALSE(reader->nextLine());
}

TEST_F(LineStreamReaderTests, InvalidUTF8FormsAreUndecodable) {
    // The forms differ in what a decoder must notice: a wrong lead byte, a wrong continuation, or
    // a well-formed pattern whose value isn't allowed. The last of these would slip through a
    // check that looked only at lead bytes and counted continuations.
    const std::vector<std::string> invalid = {
        "\x80",             // a lone continuation byte
        "\xC0\xAF",         // an overlong "/"
        "\xE0\x80\xAF",     // an overlong "/" in three bytes
        "\xED\xA0\x80",     // a UTF-16 surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xE2\x82",         // cut short at the end of the line
        "\xFF",
    };
    for (const auto& bytes : invalid) {
        // The ASCII text in front is 17 bytes long, so the error lies past the first sixteen bytes
        // of the line.
        const auto reader = StreamReader::make(write("plain ascii text " + bytes + "\n"));
        ASSERT_NE(reader, nullptr);
        const auto line = reader->nextLine();
        ASSERT_TRUE(line);
        EXPECT_FALSE(line->has_value()) << "bytes of length " << bytes.size();
    }
    // The counterpart: valid four-byte and three-byte characters must pass, so a check that
    // refused all non-ASCII text would fail here.
    const auto reader = StreamReader::make(write("\xF0\x9F\x93\xB7 \xE2\x82\xAC\n"));
    EXPECT_EQ(reader->nextLine()->value(), "📷 €");
}

TEST_F(LineStreamReaderTests, OtherEncodingsAreDecodedIntoUTF8) {
    const auto latin1 = write("Caf\xE9\nna\xEFve\n");
    const auto reader = StreamReader::make(latin1, "\n", "ISO-8859-1");
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(readAll(*reader), (Lines{"Café", "naïve"}));

    const auto ascii = StreamReader::make(latin1, "\n", "US-ASCII");
    ASSERT_NE(ascii, nullptr);
    // US-ASCII ends at 0x7F, so both lines fail, one by one: "Caf\xE9" has 4 bytes and "na\xEFve"
    // has 5. The same file was fully readable as ISO-8859-1 above.
    EXPECT_EQ(readAll(*ascii), (Lines{"<undecodable:4 bytes>", "<undecodable:5 bytes>"}));

    // An unknown encoding is reported when the reader is made, not at the first line.
    EXPECT_EQ(StreamReader::make(latin1, "\n", "no-such-encoding"), nullptr);
}

TEST_F(LineStreamReaderTests, TheEndLastsUntilRewind) {
    const auto reader = StreamReader::make(write("one\ntwo"), "\n", "UTF-8", 2);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(readAll(*reader), (Lines{"one", "two"}));
    EXPECT_TRUE(reader->isAtEOF());
    // Asking again past the end must keep giving the end, neither an empty line nor the last one
    // once more.
    EXPECT_FALSE(reader->nextLine());
    EXPECT_FALSE(reader->nextLine());

    reader->rewind();
    EXPECT_FALSE(reader->isAtEOF());
    EXPECT_EQ(reader->nextLine()->value(), "one");
    // This rewind comes partway through the file, before the end was reached; reading must start
    // over at "one" and not go on with "two".
    reader->rewind();
    EXPECT_EQ(readAll(*reader), (Lines{"one", "two"}));
}

TEST_F(LineStreamReaderTests, FilesThatCannotBeReadGiveNoReader) {
    EXPECT_EQ(StreamReader::make(folder / "missing.txt"), nullptr);
    EXPECT_EQ(StreamReader::make(folder), nullptr) << "a folder is not a text file";
    // Root may read a file whatever its permission bits say, so the check would fail when the
    // tests run as root.
    if (::geteuid() != 0) {
        const auto locked = write("secret\n", "locked.txt");
        // TearDown can still delete the file, since deleting depends on the permissions of the
        // folder.
        fs::permissions(locked, fs::perms::none);
        EXPECT_EQ(StreamReader::make(locked), nullptr);
    }
}

TEST_F(LineStreamReaderTests, LinesLongerThanAChunkAreWhole) {
    const std::string longLine(100000, 'x');
    // The long line spans about a hundred reads of 1000 bytes, and its neighbours show that
    // nothing of it leaks into the lines around it.
    const auto reader = StreamReader::make(write("short\n" + longLine + "\nend"), "\n", "UTF-8", 1000);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(readAll(*reader), (Lines{"short", longLine, "end"}));
}

TEST_F(LineStreamReaderTests, AReusedLineTakesEachLineInTurn) {
    const auto reader = StreamReader::make(write("first\nbad \xC3\x28\n\nlast"), "\n", "UTF-8", 3);
    ASSERT_NE(reader, nullptr);
    // Starts with text in it, to show that a line replaces the string and isn't appended to it.
    std::string line = "left over";
    EXPECT_EQ(reader->nextLine(line), StreamReader::LineStatus::line);
    EXPECT_EQ(line, "first");
    EXPECT_EQ(reader->nextLine(line), StreamReader::LineStatus::undecodable);
    // An undecodable line still fills the string, so the status must be looked at before the text
    // is used.
    EXPECT_EQ(line, "bad \xC3\x28") << "the bytes as read";
    EXPECT_EQ(reader->nextLine(line), StreamReader::LineStatus::line);
    EXPECT_EQ(line, "");
    EXPECT_EQ(reader->nextLine(line), StreamReader::LineStatus::line);
    EXPECT_EQ(line, "last");
    // The empty line above and the end both leave "" in the string; only the status tells them
    // apart.
    EXPECT_EQ(reader->nextLine(line), StreamReader::LineStatus::end);
    EXPECT_EQ(line, "");
    EXPECT_EQ(reader->nextLine(line), StreamReader::LineStatus::end);

    const auto latin1 = StreamReader::make(write("Caf\xE9\n"), "\n", "ISO-8859-1");
    // The string receives UTF-8 whatever the encoding of the file: the four bytes read become
    // five.
    EXPECT_EQ(latin1->nextLine(line), StreamReader::LineStatus::line);
    EXPECT_EQ(line, "Café");
}

// Lines are searched and checked many at a time, and a chunk ends anywhere: in a line, in a
// character, in an invalid sequence, in a delimiter. Whatever the chunk size, every line must come
// out whole and be judged on its own bytes, as a plain split and a byte-by-byte check judge it.
TEST_F(LineStreamReaderTests, LinesAcrossChunksAreCutAndCheckedOneByOne) {
    // The seven valid fragments must stay in front, because validFragment draws from indexes 0 to
    // 6. Any sequence of them is valid UTF-8.
    const std::vector<std::string> fragments = {
        "IMG_0042.NEF",
        " ",
        "photo",
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x93\xB7",
        "\t",
        // invalid: a lone continuation, an overlong form, a surrogate, a lead cut short, a stray byte
        "\x80",
        "\xC0\xAF",
        "\xED\xA0\x80",
        "\xE2\x82",
        "\xF0\x9F\x93",
        "\xFF",
    };
    std::mt19937 random(20240612);
    std::uniform_int_distribution<int> percent(0, 99);
    std::uniform_int_distribution<std::size_t> validFragment(0, 6);
    std::uniform_int_distribution<std::size_t> anyFragment(0, fragments.size() - 1);
    const auto makeLine = [&] {
        std::string line;
        // Mostly short lines, some longer than the chunks below, a few empty.
        const int kind = percent(random);
        // About 5 % of the lines are empty, 3 % aim at 3000 to 7950 bytes and the rest at 0 to
        // 198. The length is a lower bound, as the last fragment may run past it.
        const std::size_t length = kind < 5   ? 0
                                   : kind < 8 ? 3000 + static_cast<std::size_t>(percent(random)) * 50
                                              : static_cast<std::size_t>(percent(random)) * 2;
        // False means only that invalid fragments may be drawn. Such a line can still be valid:
        // "\xE2\x82" followed by "\x80" forms one whole character. So validity is taken from the
        // finished line, not from this flag.
        const bool valid = percent(random) < 85;
        while (line.size() < length)
            line += fragments[valid ? validFragment(random) : anyFragment(random)];
        return line;
    };

    // The expected result, made without chunks: cut at the delimiter, then judge each piece alone.
    // The delimiter must not be empty, or start would stop advancing.
    const auto referenceLines = [](const std::string& content, const std::string& delimiter) {
        std::vector<std::pair<bool, std::string>> lines; // (valid, bytes)
        std::size_t start = 0;
        while (start < content.size()) {
            std::size_t at = content.find(delimiter, start);
            if (at == std::string::npos)
                at = content.size();
            const std::string line = content.substr(start, at - start);
            lines.emplace_back(
                isValidUTF8Scalar(reinterpret_cast<const std::uint8_t*>(line.data()), line.size()), line);
            // With no delimiter left, start becomes the content's size and the loop ends. After a
            // final delimiter it lands there too, so no empty line is added.
            start = at == content.size() ? at : at + delimiter.size();
        }
        return lines;
    };

    for (const std::string delimiter : {"\n", "\r\n", "\xC2\xB6"}) {
        for (const bool finalDelimiter : {true, false}) {
            std::string content;
            while (content.size() < 200000)
                content += makeLine() + delimiter;
            if (!finalDelimiter)
                content += "last \xE2\x82"; // an unfinished last line, cut inside a character
            const auto expected = referenceLines(content, delimiter);
            std::size_t invalid = 0;
            for (const auto& line : expected)
                invalid += !line.first;
            // Makes sure the random content really holds undecodable lines; without them the error
            // path would pass untested.
            ASSERT_GT(invalid, 20u);
            const auto path = write(content);

            // 61 is no multiple of 16 or 32, so the chunk ends drift against blocks of those
            // sizes. A size of 0 must give a working reader too.
            for (const std::int64_t chunkSize : {4096, 1000, 64, 61, 0}) {
                const std::string where = "delimiter " + ::testing::PrintToString(delimiter) +
                                          ", chunk size " + std::to_string(chunkSize);
                const auto reader = StreamReader::make(path, delimiter, "UTF-8", chunkSize);
                ASSERT_NE(reader, nullptr);
                // Part of the file as new strings, then all of it again into one string after a rewind.
                std::size_t index = 0;
                // Stopping halfway makes the rewind below happen in the middle of the file.
                for (; index < expected.size() / 2; ++index) {
                    const auto line = reader->nextLine();
                    ASSERT_TRUE(line) << where;
                    ASSERT_EQ(line->has_value(), expected[index].first) << where << ", line " << index;
                    if (line->has_value())
                        ASSERT_EQ(line->value(), expected[index].second) << where << ", line " << index;
                    else
                        ASSERT_EQ(line->error().bytes,
                                  Bytes(expected[index].second.begin(), expected[index].second.end()))
                            << where << ", line " << index;
                }
                reader->rewind();
                std::string text;
                // Starts again from index 0: lines from before the rewind must come out the same
                // through the other form of nextLine.
                for (index = 0; index < expected.size(); ++index) {
                    const auto status = reader->nextLine(text);
                    ASSERT_EQ(status, expected[index].first ? StreamReader::LineStatus::line
                                                            : StreamReader::LineStatus::undecodable)
                        << where << ", line " << index;
                    ASSERT_EQ(text, expected[index].second) << where << ", line " << index;
                }
                EXPECT_EQ(reader->nextLine(text), StreamReader::LineStatus::end) << where;
            }
        }
    }
}

// The thirty-two-bytes-at-a-time check, used for longer texts, agrees with the one-sequence-at-a-time
// check wherever an error falls, across the halves of a block and across blocks.
TEST(UTF8ValidationTests, TheVectorCheckAgreesWithTheScalarOneOnLongTexts) {
    const std::vector<std::string> errors = {
        "\x80",     "\xC0\xAF",     "\xC2",         "\xE0\x80\xAF",
        "\xE2\x82", "\xED\xA0\x80", "\xF0\x9F\x93", "\xF4\x90\x80\x80",
        "\xF8",     "\xC3\xA9",     "\xE2\x82\xAC", "\xF0\x9F\x93\xB7", // the last three are valid
    };
    // 64 is exactly two blocks of 32; the others leave a rest of 31, 2 and 8 bytes.
    for (const std::size_t length : {64u, 95u, 130u, 200u}) {
        for (std::size_t at = 0; at < length; ++at) {
            for (const auto& error : errors) {
                std::string text(length, 'x');
                // Overwrites bytes and keeps the length; near the end the fragment is cut to what
                // fits. At position 63 of 64, "\xE2\x82\xAC" shrinks to its lead byte, so a valid
                // fragment becomes an error at the very end.
                text.replace(at, std::min(error.size(), length - at), error.substr(0, length - at));
                const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
                ASSERT_EQ(isValidUTF8(bytes, text.size()), isValidUTF8Scalar(bytes, text.size()))
                    << "length " << length << ", at " << at << ": " << ::testing::PrintToString(text);
            }
        }
    }
}

// The sixteen-bytes-at-a-time check agrees with the one-sequence-at-a-time check, wherever in a
// block an error or a cut falls.
TEST(UTF8ValidationTests, TheVectorCheckAgreesWithTheScalarOne) {
    // Indexes 0 to 7 must stay the valid ones, as the loop below relies on it. They include the
    // edges of the allowed range: U+10FFFF, and U+D7FF and U+E000 on either side of the
    // surrogates.
    const std::vector<std::string> fragments = {
        "a",
        "\n",
        "\xC3\xA9",
        "\xE2\x82\xAC",
        "\xF0\x9F\x93\xB7",
        "\xF4\x8F\xBF\xBF",
        "\xED\x9F\xBF",
        "\xEE\x80\x80",
        "\x80",
        "\xBF",
        "\xC0\xAF",
        "\xC1\xBF",
        "\xC2",
        "\xE0\x80\xAF",
        "\xE0\xA0",
        "\xED\xA0\x80",
        "\xF0\x80\x80\x80",
        "\xF4\x90\x80\x80",
        "\xF5\x80\x80\x80",
        "\xF8",
        "\xFF",
        "\xE2\x82",
        "\xF0\x9F\x93",
    };
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> mostlyValid(0, 9);
    int valid = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const std::size_t target = 1 + round % 70;
        while (text.size() < target) {
            // Most rounds hold only valid fragments, so that both answers are common.
            const std::size_t fragment = pick(random);
            // In even rounds an invalid pick is replaced by one of the first eight, so those
            // rounds are valid throughout. Draws of 8 and 9 wrap round to 0 and 1.
            if (round % 2 == 0 && fragment > 7)
                text += fragments[static_cast<std::size_t>(mostlyValid(random)) % 8];
            else
                text += fragments[fragment];
        }
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
        const bool expected = isValidUTF8Scalar(bytes, text.size());
        valid += expected;
        ASSERT_EQ(isValidUTF8(bytes, text.size()), expected) << ::testing::PrintToString(text);
    }
    // The 10000 even rounds alone pass this bound; the next one demands more than 5000 invalid
    // texts. Two checks that both gave one constant answer would fail here.
    EXPECT_GT(valid, 5000);
    EXPECT_LT(valid, 15000);

    // Every two-byte sequence behind fifteen ASCII bytes and before one.
    for (int first = 0; first < 256; ++first) {
        for (int second = 0; second < 256; ++second) {
            // The first byte lands at index 15, the last place of a sixteen-byte block, and the
            // second opens the next block. A check that forgot the previous block would misjudge
            // C3 A9, which is valid, or C3 28, which is not.
            std::string text(15, 'x');
            text += static_cast<char>(first);
            text += static_cast<char>(second);
            text += 'y';
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
            ASSERT_EQ(isValidUTF8(bytes, text.size()), isValidUTF8Scalar(bytes, text.size()))
                << first << " " << second;
        }
    }
}

} // namespace
} // namespace quor
