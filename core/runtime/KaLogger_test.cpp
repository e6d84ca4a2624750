/*
 * Tests the logging facade, the master logger, the protocol-file debug logger and dbgprintf, using
 * small test doubles. CaptureLogger records each call it gets, and FixedClockMaster freezes the
 * clock so time stamps can be compared as text. The facade keeps a master, a message queue and the
 * debug logger across the whole process, so each test that touches it creates a CleanFacade first.
 * TempLogDir points the protocol file at a fresh folder for the length of one test.
 */
#include "runtime/KaLogger.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<int, std::string>>;

// Records each (level, text) pair and counts Start and Stop calls. Every override answers the
// result given to the constructor, so tests can see how the master combines its loggers' answers.
class CaptureLogger : public KaLogger {
public:
    explicit CaptureLogger(int lvl = 3, int result = 0) : KaLogger(lvl), m_result(result) {}
    int Start() override {
        ++starts;
        return m_result;
    }
    int Stop() override {
        ++stops;
        return m_result;
    }
    int Log(int msgLevel, char const* text) override {
        lines.emplace_back(msgLevel, text);
        return m_result;
    }

    Lines lines;
    int starts = 0;
    int stops = 0;

private:
    int m_result;
};

// A master whose clock stands still at a chosen time.
class FixedClockMaster : public KaMasterLogger {
public:
    // Fills the fields the way std::tm expects them: years counted from 1900 and months from 0.
    // For example, 2024, 3 gives tm_year 124 and tm_mon 2. Resetting first clears every other
    // field.
    void SetTime(int year, int month, int day, int hour, int minute, int second) {
        m_time = std::tm{};
        m_time.tm_year = year - 1900;
        m_time.tm_mon = month - 1;
        m_time.tm_mday = day;
        m_time.tm_hour = hour;
        m_time.tm_min = minute;
        m_time.tm_sec = second;
    }

protected:
    std::tm CurrentLocalTime() const override { return m_time; }

private:
    std::tm m_time{};
};

// The facade is process-wide: every test starts and ends with no master, no
// debug logger and an empty queue.
void ResetFacade() {
    // A master with no loggers is registered for a moment because both later calls need one:
    // uninstall does nothing without a master, and only a log with a master registered empties the
    // queue. It is unregistered before it goes out of scope, as the facade requires.
    KaMasterLogger sink;
    KaApplicationLogger::RegisterMasterLogger(&sink);
    UninstallTarvoDebugLogger();
    KaApplicationLogger::Log(4, String("drain"));
    KaApplicationLogger::RegisterMasterLogger(nullptr);
}

// Resets in both constructor and destructor, so the shared state is clean again even when a failed
// ASSERT ends a test early.
struct CleanFacade {
    CleanFacade() { ResetFacade(); }
    ~CleanFacade() { ResetFacade(); }
    CleanFacade(CleanFacade const&) = delete;
    CleanFacade& operator=(CleanFacade const&) = delete;
};

// A file that cannot be opened gives an empty vector, because the first getline already fails.
std::vector<std::string> ReadLines(std::filesystem::path const& path) {
    std::vector<std::string> result;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        result.push_back(line);
    return result;
}

// Points TARVIS_LOG_DIR at a fresh folder for one test and restores it afterwards.
class TempLogDir {
public:
    // The process id in the folder name keeps concurrent test processes apart. remove_all clears
    // anything left over from an earlier run, and any old TARVIS_LOG_DIR value is saved so it can
    // be restored.
    TempLogDir() {
        m_dir = std::filesystem::temp_directory_path() / ("tarvis_logger_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        if (char const* old = std::getenv("TARVIS_LOG_DIR")) {
            m_hadOld = true;
            m_old = old;
        }
        ::setenv("TARVIS_LOG_DIR", m_dir.c_str(), 1);
    }
    ~TempLogDir() {
        if (m_hadOld)
            ::setenv("TARVIS_LOG_DIR", m_old.c_str(), 1);
        else
            ::unsetenv("TARVIS_LOG_DIR");
        // The error_code overload keeps the destructor from throwing when the folder cannot be
        // removed.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
    TempLogDir(TempLogDir const&) = delete;
    TempLogDir& operator=(TempLogDir const&) = delete;

    std::filesystem::path const& Dir() const { return m_dir; }
    std::filesystem::path File() const { return m_dir / "TarvoProtokoll.log"; }

private:
    std::filesystem::path m_dir;
    bool m_hadOld = false;
    std::string m_old;
};

} // namespace

TEST(KaApplicationLogger, QueuesUntilMasterThenDeliversInOrder) {
    CleanFacade clean;
    // With no master, each Log returns the queue length: 1, 2, 3.
    EXPECT_EQ(KaApplicationLogger::Log(2, String("one")), 1);
    EXPECT_EQ(KaApplicationLogger::Log(3, String("two")), 2);
    EXPECT_EQ(KaApplicationLogger::Log(4, String("three")), 3);

    KaMasterLogger master;
    master.SetFormat("$mesg");
    CaptureLogger capture(4);
    master.AddLogger(&capture);
    KaApplicationLogger::RegisterMasterLogger(&master);
    EXPECT_EQ(KaApplicationLogger::GetMasterLogger(), &master);

    // The first log after registration delivers the three queued messages, oldest first, and then
    // "four". Capture has level 4, so it admits all of them.
    EXPECT_EQ(KaApplicationLogger::Log(3, String("four")), 0);
    EXPECT_EQ(capture.lines, (Lines{{2, "one"}, {3, "two"}, {4, "three"}, {3, "four"}}));

    EXPECT_EQ(KaApplicationLogger::Log(2, String("five")), 0);
    EXPECT_EQ(capture.lines.back(), (std::pair<int, std::string>{2, "five"}));

    KaApplicationLogger::RegisterMasterLogger(nullptr);
    // After unregistering, the queue starts again from empty, so this one message gives 1.
    EXPECT_EQ(KaApplicationLogger::Log(3, String("later")), 1);
}

namespace {

// Logs once more through the facade from inside its own Log.
class EchoLogger : public CaptureLogger {
public:
    EchoLogger() : CaptureLogger(4) {}
    // Echoes only once. Without the flag, every echo would log again without end.
    int Log(int msgLevel, char const* text) override {
        CaptureLogger::Log(msgLevel, text);
        if (!m_echoed) {
            m_echoed = true;
            KaApplicationLogger::Log(3, String("echo"));
        }
        return 0;
    }

private:
    bool m_echoed = false;
};

} // namespace

TEST(KaApplicationLogger, LoggerMayLogThroughTheFacade) {
    CleanFacade clean;
    KaApplicationLogger::Log(3, String("queued"));
    KaMasterLogger master;
    master.SetFormat("$mesg");
    EchoLogger echo;
    master.AddLogger(&echo);
    KaApplicationLogger::RegisterMasterLogger(&master);
    // "echo" is logged while "queued" is still being delivered, yet it arrives after "now", and
    // the call still answers 0.
    EXPECT_EQ(KaApplicationLogger::Log(3, String("now")), 0);
    // Every message exactly once, in the order the messages arrived.
    EXPECT_EQ(echo.lines, (Lines{{3, "queued"}, {3, "now"}, {3, "echo"}}));
}

TEST(KaMasterLogger, DeliversOnlyToAdmittingLoggers) {
    KaMasterLogger master;
    master.SetFormat("$mesg");
    CaptureLogger normal(3);
    CaptureLogger debug(4);
    master.AddLogger(&normal);
    master.AddLogger(&debug);
    // A message reaches a logger only if its level is no greater than the logger's. So "4" misses
    // normal (level 3) and reaches debug (level 4).
    for (int lvl : {2, 3, 4})
        master.Log(lvl, std::to_string(lvl).c_str());
    EXPECT_EQ(normal.lines, (Lines{{2, "2"}, {3, "3"}}));
    EXPECT_EQ(debug.lines, (Lines{{2, "2"}, {3, "3"}, {4, "4"}}));

    // Only the first reference goes; the logger itself lives on.
    master.AddLogger(&normal);
    master.SubtractLogger(&normal);
    // normal was listed twice; this second call removes the remaining reference. AddLogger ignores
    // null, so no reference can match nullptr and that call changes nothing. As a result, "x"
    // reaches only debug.
    master.SubtractLogger(&normal);
    master.SubtractLogger(nullptr);
    master.Log(2, "x");
    EXPECT_EQ(normal.lines.size(), 2U);
    EXPECT_EQ(debug.lines.size(), 4U);
}

TEST(KaMasterLogger, StartStopAndLogResults) {
    KaMasterLogger master;
    EXPECT_EQ(master.Start(), 0);
    EXPECT_EQ(master.Stop(), 0);
    EXPECT_EQ(master.Log(2, "nobody listens"), 0);

    CaptureLogger quiet(3, 0);
    CaptureLogger loud(3, 7);
    master.AddLogger(&loud);
    master.AddLogger(&quiet);
    // One logger answering 7 makes the master answer 1, not 7.
    EXPECT_EQ(master.Start(), 1);
    EXPECT_EQ(master.Stop(), 1);
    EXPECT_EQ(master.Log(3, "m"), 1);
    // Every logger is called, also after one has answered non-zero.
    EXPECT_EQ(quiet.starts, 1);
    EXPECT_EQ(quiet.stops, 1);
    EXPECT_EQ(quiet.lines.size(), 1U);

    master.SubtractLogger(&loud);
    EXPECT_EQ(master.Start(), 0);
    // quiet has level 3, so the level-4 message is never passed on and the answer is 0.
    EXPECT_EQ(master.Log(4, "filtered"), 0);

    KaLogger base;
    EXPECT_EQ(base.level, 3);
    EXPECT_EQ(base.Stop(), 0);
    EXPECT_EQ(base.Log(1, "x"), 0);
}

TEST(KaMasterLogger, StampsThroughTheTemplate) {
    FixedClockMaster master;
    CaptureLogger capture(4);
    master.AddLogger(&capture);

    // With the default template each line becomes "[hh:mm:ss] text", two digits each.
    master.SetTime(2024, 3, 7, 9, 5, 7);
    master.Log(3, "abc");
    // Placeholder words inside the message are not expanded.
    master.Log(3, "at $hour24 $mesg");
    ASSERT_EQ(capture.lines.size(), 2U);
    EXPECT_EQ(capture.lines[0].second, "[09:05:07] abc");
    EXPECT_EQ(capture.lines[1].second, "[09:05:07] at $hour24 $mesg");

    master.SetFormat("$day.$month.$year $hour12$ampm $hour24|$minute:$second $mesg $day");
    master.Log(3, "x");
    // With 9:05:07 on 7 March 2024: $day 07, $month 03, $year 2024, $hour12 09, $ampm AM, $hour24
    // 09, $minute 05, $second 07. $day appears twice and both are replaced.
    EXPECT_EQ(capture.lines.back().second, "07.03.2024 09AM 09|05:07 x 07");

    std::vector<std::string> got;
    master.SetFormat("$hour12 $ampm");
    for (int hour : {0, 11, 12, 13, 23}) {
        master.SetTime(987, 12, 31, hour, 0, 0);
        master.Log(3, "");
        got.push_back(capture.lines.back().second);
    }
    // Midnight shows as 00 AM rather than 12, noon as 12 PM, and 13 as 01 PM.
    EXPECT_EQ(got, (std::vector<std::string>{"00 AM", "11 AM", "12 PM", "01 PM", "11 PM"}));

    master.SetFormat("$year");
    master.Log(3, "");
    // A year shorter than four digits is padded with a space: 987 gives " 987".
    EXPECT_EQ(capture.lines.back().second, " 987");
}

TEST(KaTarvoDebugLogger, InstallWritesProtocolAndUninstalls) {
    CleanFacade clean;
    TempLogDir dir;

    InstallTarvoDebugLogger();
    // Without a master, installing does nothing.
    EXPECT_FALSE(IsTarvoDebugLoggerInstalled()) << "no master registered";

    KaMasterLogger master;
    master.SetFormat("$mesg");
    CaptureLogger normal(3);
    master.AddLogger(&normal);
    KaApplicationLogger::RegisterMasterLogger(&master);

    InstallTarvoDebugLogger();
    // Installing again changes nothing. The file ends up with only one install line.
    InstallTarvoDebugLogger();
    EXPECT_TRUE(IsTarvoDebugLoggerInstalled());
    KaApplicationLogger::Log(2, String("read error"));
    KaApplicationLogger::Log(4, String("KaProject::Read Start"));
    // "read error" (level 2) reaches both loggers. The level-4 trace reaches only the debug
    // logger, since normal has level 3.
    EXPECT_EQ(normal.lines, (Lines{{2, "read error"}}));

    // Without a master, uninstall leaves the logger in place.
    KaApplicationLogger::RegisterMasterLogger(nullptr);
    UninstallTarvoDebugLogger();
    EXPECT_TRUE(IsTarvoDebugLoggerInstalled());
    KaApplicationLogger::RegisterMasterLogger(&master);

    UninstallTarvoDebugLogger();
    EXPECT_FALSE(IsTarvoDebugLoggerInstalled());
    KaApplicationLogger::Log(4, String("not written"));

    // Each line reads "<level> : <text>". Install and uninstall each write their own level-4 line.
    // "not written" is missing because the logger was already uninstalled when it was logged.
    EXPECT_EQ(ReadLines(dir.File()),
              (std::vector<std::string>{"4 : InstallTarvoDebugLogger()", "2 : read error",
                                        "4 : KaProject::Read Start", "4 : UninstallTarvoDebugLogger()"}));
}

TEST(KaTarvoDebugLogger, UnwritableFolderDropsTheLine) {
    TempLogDir dir;
    ::setenv("TARVIS_LOG_DIR", (dir.Dir() / "missing").c_str(), 1);
    KaTarvoDebugLogger logger;
    EXPECT_EQ(logger.level, 4);
    // The missing folder makes the open fail; the line is dropped, yet Log still answers 0 and
    // does not create the folder.
    EXPECT_EQ(logger.Log(2, "lost"), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.Dir() / "missing"));
}

namespace {

// Globals, because a sink is a plain function pointer that carries no context.
std::string sCaptured;
int sSinkCalls = 0;
void CaptureSink(char const* text) {
    sCaptured = text;
    ++sSinkCalls;
}

} // namespace

TEST(dbgprintf, FormatsAndCutsAtTheBuffer) {
    KaDbgprintfSink const previous = KaSetDbgprintfSink(&CaptureSink);
    sSinkCalls = 0;

    // "a" + "=" + " 2.50" + "|" + "007" makes 1 + 1 + 5 + 1 + 3 = 11 characters.
    EXPECT_EQ(dbgprintf("%s=%5.2f|%03d", "a", 2.5, 7), 11);
    EXPECT_EQ(sCaptured, "a= 2.50|007");

    std::string const longText(2000, 'x');
    // 2000 characters are cut to 1499, leaving room for the terminator in the 1500-byte buffer.
    // The return value counts what was passed on, not the full formatted length.
    EXPECT_EQ(dbgprintf("%s", longText.c_str()), 1499);
    EXPECT_EQ(sCaptured, std::string(1499, 'x'));
    // Exactly 1499 characters fit without any cut.
    EXPECT_EQ(dbgprintf("%s", std::string(1499, 'y').c_str()), 1499);
    EXPECT_EQ(sCaptured, std::string(1499, 'y'));
    EXPECT_EQ(sSinkCalls, 3);

    // Passing null restores the default output and returns the capture sink.
    EXPECT_EQ(KaSetDbgprintfSink(nullptr), &CaptureSink);
    ::unsetenv("TARVIS_DBGPRINTF");
    testing::internal::CaptureStderr();
    dbgprintf("silent %d\n", 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    ::setenv("TARVIS_DBGPRINTF", "1", 1);
    testing::internal::CaptureStderr();
    dbgprintf("loud %d\n", 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "loud 2\n");
    ::unsetenv("TARVIS_DBGPRINTF");

    // Puts back the sink found at the start, so later tests see the same output.
    KaSetDbgprintfSink(previous);
}
