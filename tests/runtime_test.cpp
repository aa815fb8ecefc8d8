// The generator, string comparison and the key reader.
#include "runtime/keys.h"
#include "runtime/program.h"
#include "runtime/random.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// The two-byte key that readKeyFrom returns for a recognised escape sequence: the extended-key
// prefix byte, then the scan code.
std::string ext(unsigned char code)
{
    return {static_cast<char>(kExtendedKeyPrefix), static_cast<char>(code)};
}

// A key source reading the far end of a pipe that the test writes into,
// decoding escape sequences as from a terminal unless told otherwise.
struct PipeKeys {
    // fds[0] is the read end given to the key source and fds[1] is the write end; -1 marks the
    // write end as already closed.
    int fds[2] = {-1, -1};
    KeySource source;

    explicit PipeKeys(bool sequences = true)
    {
        EXPECT_EQ(pipe(fds), 0);
        source.fd = fds[0];
        source.sequences = sequences;
    }
    // The write end is closed here only if closeInput has not done so, which avoids closing the
    // same descriptor twice.
    ~PipeKeys()
    {
        close(fds[0]);
        if (fds[1] >= 0)
            close(fds[1]);
    }
    // ASSERT_EQ may only be used in a void function; a short write stops the current test.
    void write(const std::string& bytes) { ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    void closeInput()
    {
        close(fds[1]);
        fds[1] = -1;
    }
    // Collects keys until readKeyFrom returns an empty string, which it does both when nothing
    // more is waiting and once the input has ended.
    std::vector<std::string> readAll()
    {
        std::vector<std::string> keys;
        for (std::string key = readKeyFrom(source); !key.empty(); key = readKeyFrom(source))
            keys.push_back(key);
        return keys;
    }
};

} // namespace

// restartRandom resets the generator, so the same fixed draws follow each restart. Every draw lies
// in 0..32767.
TEST(Random, StartsFromTheSameStateAndAdvancesOneDrawPerCall)
{
    restartRandom();
    const std::int32_t first[] = {41, 18467, 6334, 26500, 19169};
    for (std::int32_t expected : first)
        EXPECT_EQ(nextRandom15(), expected);

    // randomFraction is the same draw divided by 32768, so it consumes exactly one draw per call.
    restartRandom();
    for (std::int32_t expected : first)
        EXPECT_EQ(randomFraction(), expected / 32768.0);

    restartRandom();
    double largest = 0;
    for (int i = 0; i < 200000; ++i)
        largest = std::max(largest, randomFraction());
    // The largest value, 32767/32768, shows that a fraction never reaches 1.
    EXPECT_EQ(largest, 32767.0 / 32768.0);
    // Restarting again leaves the generator at its starting state for whatever test runs next.
    restartRandom();
}

// Bytes compare as signed chars and a proper prefix sorts first. A null pointer sorts before any
// string, including the empty one, and two nulls are equal.
TEST(CompareStrings, SignedBytesLengthsAndAbsentStrings)
{
    const std::string empty, esc(1, '\x1b'), esc2(1, '\x1b'), up = ext(ScanCode::up);
    const std::string ab = "ab", abc = "abc", withZero("a\0b", 3), withZero2("a\0c", 3);
    EXPECT_EQ(compareStrings(&empty, &esc), -1);
    EXPECT_EQ(compareStrings(&esc, &esc2), 0);
    // The prefix byte counts as negative, so every extended key sorts before Esc (27).
    EXPECT_EQ(compareStrings(&up, &esc), -1); // 255 counts as -1
    EXPECT_EQ(compareStrings(&esc, &up), 1);
    EXPECT_EQ(compareStrings(&abc, &ab), 1);
    EXPECT_EQ(compareStrings(&ab, &abc), -1);
    EXPECT_EQ(compareStrings(&withZero, &withZero2), -1); // a zero byte inside is an ordinary byte
    EXPECT_EQ(compareStrings(nullptr, nullptr), 0);
    EXPECT_EQ(compareStrings(nullptr, &empty), -1);
    EXPECT_EQ(compareStrings(&empty, nullptr), 1);
}

// Sequences with modifier parameters come out as the plain key, unknown ones as ScanCode::unknown.
// A sequence that does not finish with an expected byte still ends as one key.
TEST(KeyInput, EscapeSequencesBecomeOneExtendedKey)
{
    struct Case {
        const char* bytes;
        std::string key;
    };
    const Case cases[] = {
        {"\x1b[A", ext(ScanCode::up)},       {"\x1b[B", ext(ScanCode::down)},
        {"\x1b[C", ext(ScanCode::right)},    {"\x1b[D", ext(ScanCode::left)},
        {"\x1bOA", ext(ScanCode::up)},       {"\x1bOP", ext(ScanCode::f1)},
        {"\x1b[15~", ext(0x3F)},             {"\x1b[21~", ext(0x44)},
        {"\x1b[24~", ext(ScanCode::f12)},    {"\x1b[3~", ext(ScanCode::del)},
        {"\x1b[H", ext(ScanCode::home)},     {"\x1b[1;5A", ext(ScanCode::up)},
        {"\x1b[[B", ext(0x3C)},              {"\x1b[99~", ext(ScanCode::unknown)},
        {"\x1b[?1;2$y", ext(ScanCode::unknown)},
    };
    for (const Case& c : cases) {
        PipeKeys keys;
        keys.write(c.bytes);
        // The trailing "x" must come back as its own key, which proves the reader consumed the
        // whole sequence and no byte beyond it.
        keys.write("x");
        std::vector<std::string> got = keys.readAll();
        ASSERT_EQ(got.size(), 2u) << "sequence " << (c.bytes + 1);
        EXPECT_EQ(got[0], c.key) << "sequence " << (c.bytes + 1);
        EXPECT_EQ(got[1], "x") << "sequence " << (c.bytes + 1) << " was not consumed whole";
    }
}

TEST(KeyInput, OnlyALoneEscByteIsEsc)
{
    PipeKeys keys;
    keys.write("a\x1b\x1b");
    // The second Esc has nothing behind it; waiting for a sequence times out.
    EXPECT_EQ(keys.readAll(), (std::vector<std::string>{"a", "\x1b", "\x1b"}));

    // Both writes are in the pipe before reading starts, so the reader sees one complete sequence.
    keys.write("\x1b");
    keys.write("[A"); // arrives before the reader looks: one key
    EXPECT_EQ(keys.readAll(), (std::vector<std::string>{ext(ScanCode::up)}));

    // Closing the input right after Esc ends the wait early: a lone Esc, then nothing.
    keys.write("\x1b");
    keys.closeInput();
    EXPECT_EQ(keys.readAll(), (std::vector<std::string>{"\x1b"}));
}

// With sequence decoding off, each byte is returned unchanged as its own key, including 0xFF and a
// zero byte.
TEST(KeyInput, WithoutSequencesEveryByteIsAKey)
{
    PipeKeys keys(false);
    keys.write("\x1b\n");
    EXPECT_EQ(keys.readAll(), (std::vector<std::string>{"\x1b", "\n"}));
    keys.write("ab\x1bx\x1b[A\x1bOP");
    EXPECT_EQ(keys.readAll(), (std::vector<std::string>{"a", "b", "\x1b", "x", "\x1b", "[", "A", "\x1b", "O", "P"}));
    keys.write(std::string("\xff\x00", 2));
    EXPECT_EQ(keys.readAll(), (std::vector<std::string>{"\xff", std::string(1, '\0')}));
}

TEST(KeyInput, EndOfInputMeansNoKeyFromThenOn)
{
#if defined(__EMSCRIPTEN__)
    GTEST_SKIP() << "WebAssembly's pipes do not report their end (the page reads no standard input)";
#endif
    PipeKeys keys;
    keys.write("q");
    keys.closeInput();
    EXPECT_EQ(readKeyFrom(keys.source), "q");
    EXPECT_EQ(readKeyFrom(keys.source), "");
    // ended sticks once set. The read end is then swapped for /dev/null, and readKeyFrom still
    // returns an empty key.
    EXPECT_TRUE(keys.source.ended);
    // Once ended, the descriptor is not read again: closing it makes no difference.
    close(keys.fds[0]);
    keys.fds[0] = open("/dev/null", O_RDONLY);
    EXPECT_EQ(readKeyFrom(keys.source), "");

    // An empty file reports its end on the first read, so ended is set without any key.
    KeySource devNull;
    devNull.fd = open("/dev/null", O_RDONLY);
    EXPECT_EQ(readKeyFrom(devNull), "");
    EXPECT_TRUE(devNull.ended);
    close(devNull.fd);
}

// The pending slot holds one key. A push into a full slot returns false and loses that key, and a
// pending key is returned before any byte waiting in the pipe.
TEST(KeyInput, PendingSlotHoldsOneKeyAndComesFirst)
{
    PipeKeys keys;
    keys.write("z");
    EXPECT_TRUE(pushPendingKey(keys.source, 0x25));
    EXPECT_FALSE(pushPendingKey(keys.source, 27)); // full: dropped
    EXPECT_EQ(readKeyFrom(keys.source), std::string(1, '\x25'));
    EXPECT_EQ(readKeyFrom(keys.source), "z");
    EXPECT_TRUE(pushPendingKey(keys.source, 27));
    EXPECT_EQ(readKeyFrom(keys.source), "\x1b");
    EXPECT_EQ(readKeyFrom(keys.source), "");
}

#if GTEST_HAS_DEATH_TEST // none in WebAssembly: no process to fork
// A lost display ends the program at once: exit handlers would call into
// the dead connection, so none of them runs.
TEST(ProgramDeathTest, EndingAtOnceSkipsExitHandlers)
{
    // The child registers an exit handler that writes to stderr and then calls
    // endProgramAtOnce(1). Exit code 1 together with an empty stderr ("^$") shows the handler
    // never ran.
    EXPECT_EXIT(
        {
            std::atexit([] { std::fputs("exit handler ran", stderr); });
            endProgramAtOnce(1);
        },
        testing::ExitedWithCode(1), "^$");
}
#endif
