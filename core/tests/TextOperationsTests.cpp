#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <gtest/gtest.h>

#include <list>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

using namespace quor;

TEST(TextPrefixesAndSuffixes, RemovalByCharactersWithCanonicalEquivalence) {
    EXPECT_EQ(removingPrefix("LightroomCatalog", "Lightroom"), "Catalog");
    EXPECT_EQ(removingPrefix("abc", ""), "abc");
    EXPECT_EQ(removingPrefix("abc", "abc"), "");
    EXPECT_EQ(removingPrefix("abc", "abcd"), "abc");
    EXPECT_EQ(removingPrefix("abc", "b"), "abc");
    EXPECT_EQ(removingSuffix("photo.cos", ".cos"), "photo");
    EXPECT_EQ(removingSuffix("abc", ""), "abc");
    EXPECT_EQ(removingSuffix("abc", "abc"), "");
    // "é" written composed matches a decomposed text, and the whole character goes.
    EXPECT_EQ(removingPrefix("e\u0301tude", "\u00e9"), "tude");
    EXPECT_EQ(removingSuffix("caf\u00e9", "e\u0301"), "caf");
    // A base letter alone is not a prefix of a letter with an accent.
    EXPECT_EQ(removingPrefix("e\u0301tude", "e"), "e\u0301tude");
    EXPECT_EQ(removingSuffix("cafe\u0301", "e"), "cafe\u0301");
    // CR LF is one character.
    EXPECT_FALSE(hasPrefix("\r\nx", "\r"));
    EXPECT_FALSE(hasSuffix("x\r\n", "\n"));
    EXPECT_TRUE(hasSuffix("x\r\n", "\r\n"));
}

TEST(TextWhitespace, TrailingWhitespaceOfEveryKindGoesLeadingStays) {
    EXPECT_EQ(trimmingTrailingWhitespace("  name \t\r\n"), "  name");
    EXPECT_EQ(trimmingTrailingWhitespace(" \t\n "), "");
    EXPECT_EQ(trimmingTrailingWhitespace(""), "");
    EXPECT_EQ(trimmingTrailingWhitespace("name\u00a0\u2028\u3000"), "name");
    EXPECT_EQ(trimmingTrailingWhitespace("name\u200b"), "name\u200b"); // zero width space is no white space
}

TEST(TextFileNames, SuffixGoesBeforeTheExtensionAndTheDotIsAlwaysWritten) {
    EXPECT_EQ(appendingToFileName("photo.jpg", "_2"), "photo_2.jpg");
    EXPECT_EQ(appendingToFileName("photo", "_2"), "photo_2.");
    EXPECT_EQ(appendingToFileName("a/b/photo.tar.gz", "_2"), "a/b/photo.tar_2.gz");
}

TEST(TextSpecialCharacters, OnlyLettersDigitsSpacesAndParenthesesToSlashAreAllowed) {
    for (const char* plain : {"", "Abc 123", "a-b.c/d", "(x)", "a+b,c*d", "line\nbreak"})
        EXPECT_FALSE(hasSpecialCharacters(plain)) << plain;
    for (const char* special : {"a_b", "caf\u00e9", "a&b", "a:b", "50%", "\"q\"", "\u00ff"})
        EXPECT_TRUE(hasSpecialCharacters(special)) << special;
}

TEST(TextUniqued, FirstOccurrencesInOrder) {
    EXPECT_EQ(uniqued(std::vector<int>{3, 1, 3, 2, 1}), (std::vector<int>{3, 1, 2}));
    EXPECT_TRUE(uniqued(std::vector<int>{}).empty());
    EXPECT_EQ(uniqued(std::list<std::string>{"b", "a", "b"}), (std::vector<std::string>{"b", "a"}));
}

TEST(NameBasedIdentifiers, StableVersionFiveStyleUUIDs) {
    const std::string id = deterministicUUIDString("master", "42");
    EXPECT_EQ(id, deterministicUUIDString("master", "42"));
    EXPECT_EQ(id, deterministicUUIDString("master42", ""));
    EXPECT_NE(id, deterministicUUIDString("master", "43"));
    // SHA-256("io.quormaster42") cut to 16 bytes, version 5, variant 10xx.
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '5');
    EXPECT_NE(std::string("89AB").find(id[19]), std::string::npos);
    EXPECT_TRUE(std::regex_match(
        id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-5[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")));
    // Known answers, computed with an independent SHA-256.
    EXPECT_EQ(id, "C8B878FE-B8CC-5843-9716-D71B30289491");
    EXPECT_EQ(deterministicUUIDString("", ""), "FA9EB9EE-B624-5494-9259-D1CF4221FA99");
}

// The RFC 1321 test suite, hashed twice in a row (the context is reused) and on a second thread.
TEST(TextDigests, MD5KnownAnswersOnEveryThread) {
    const std::vector<std::pair<std::string, std::string>> answers{
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    const auto check = [&] {
        for (int pass = 0; pass < 2; ++pass)
            for (const auto& [text, digest] : answers)
                EXPECT_EQ(md5Hex(text), digest) << text;
    };
    check();
    std::thread other(check);
    other.join();
}

// Random UUIDs come from batches of random bytes per thread: many batches' worth, on several threads
// and in a forked child, never repeat and always carry the version and variant bits.
TEST(RandomIdentifiers, VersionFourUUIDsNeverRepeatAcrossBatchesThreadsOrAFork) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::vector<std::vector<std::string>> made(4);
    std::vector<std::thread> threads;
    for (auto& list : made)
        threads.emplace_back([&list] {
            for (int i = 0; i < 500; ++i)
                list.push_back(randomUUIDString());
        });
    for (auto& thread : threads)
        thread.join();
    std::set<std::string> seen;
    for (const auto& list : made)
        for (const auto& id : list) {
            EXPECT_TRUE(std::regex_match(id, form)) << id;
            seen.insert(id);
        }
    EXPECT_EQ(seen.size(), 2000u);

    // The child's first UUID must not be the one the parent hands out next.
    randomUUIDString(); // this thread's batch now holds unused bytes
    int channel[2];
    ASSERT_EQ(::pipe(channel), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const auto id = randomUUIDString();
        const auto written = ::write(channel[1], id.data(), id.size());
        ::_exit(written == static_cast<ssize_t>(id.size()) ? 0 : 1);
    }
    ::close(channel[1]);
    std::string childId(36, '\0');
    const auto read = ::read(channel[0], childId.data(), childId.size());
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_EQ(read, 36);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(childId, randomUUIDString());
}

TEST(Graphemes, BoundariesCountCombiningSequencesAsOneCharacter) {
    EXPECT_EQ(characterCount("abc"), 3u);
    EXPECT_EQ(characterCount("e\u0301"), 1u);
    EXPECT_EQ(characterCount("\r\n"), 1u);
    EXPECT_EQ(characterCount("\U0001F469\u200D\U0001F4BB"), 1u);
    EXPECT_EQ(graphemeBoundaries(""), (std::vector<std::size_t>{0}));
    EXPECT_EQ(offsetAfterCharacters("e\u0301x", 1), 3u);
    EXPECT_EQ(offsetAfterCharacters("ab", 3), std::nullopt);
    EXPECT_EQ(offsetOfLastCharacters("xe\u0301", 1), 1u);
}

TEST(Graphemes, FoldedNamesAreOneWhereCaseAndNormalFormAreIgnored) {
    struct Case {
        const char* a;
        const char* b;
        bool one;
    };
    const Case cases[] = {
        {"IMG_1.JPG", "img_1.jpg", true},
        {"Caf\u00e9.jpg", "Cafe\u0301.jpg", true},    // composed and decomposed
        {"\u00c9lodie.jpg", "\u00e9lodie.jpg", true}, // a capital outside ASCII
        {"E\u0301LODIE.JPG", "\u00e9lodie.jpg", true},
        {"Stra\u00dfe", "STRASSE", false},      // a character for a character, as the disks fold
        {"STRA\u1e9eE", "stra\u00dfe", true},   // the capital sharp s is one with its small letter
        {"\ufb01le.jpg", "file.jpg", false},    // a ligature is not its letters
        {"\u0391\u03a3", "\u03b1\u03c2", true}, // Greek final sigma
        {"Cafe.jpg", "Caf\u00e9.jpg", false},
        {"IMG_1.JPG", "IMG_1.JPEG", false},
        {"\xff\xfe", "\xff\xfe", true}, // not UTF-8: only its own bytes match it
        {"\xff"
         "A",
         "\xff"
         "a",
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(foldedName(c.a) == foldedName(c.b), c.one) << c.a << " / " << c.b;
    EXPECT_EQ(foldedName("Cafe\u0301"), "caf\u00e9");
}
