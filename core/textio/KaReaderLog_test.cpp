/*
 * Checks the error log through a capturing logger attached to a master logger that is registered
 * as the application's. A reading whose second entry has a string for an int logs a header and one
 * error line. A clean reading logs nothing.
 */
#include "textio/KaReaderLog.h"

#include "runtime/KaLogger.h"
#include "textio/KaReader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<int, std::string>>;

class CaptureLogger : public KaLogger {
public:
    CaptureLogger() : KaLogger(2) {}
    int Log(int msgLevel, char const* text) override {
        lines.emplace_back(msgLevel, text);
        return 0;
    }
    Lines lines;
};

} // namespace

TEST(KaReaderLog, LogsReadErrorsWithTheirLines) {
    KaMasterLogger master;
    // With this format the captured text is the message alone, as the expected lines show.
    master.SetFormat("$mesg");
    CaptureLogger errors;
    master.AddLogger(&errors);
    KaApplicationLogger::RegisterMasterLogger(&master);

    std::istringstream in("NUMBER 1\nNUMBER \"x\"\n");
    KaReader reader(in, "camera.cam");
    int number = 0;
    KaReaderObject object("NUMBER", &number);
    reader.RegisterObject(object);
    reader.DoProcess(true);
    LogErrorsToApplicationLogger(reader);
    EXPECT_EQ(errors.lines, (Lines{{2, " 1 Read Error(s) in camera.cam:"},
                                   {2, " - Line: 000002, Status: ParserErrorNotSpecifiedToken"}}));

    // A clean reading logs nothing.
    errors.lines.clear();
    std::istringstream good("NUMBER 1\n");
    KaReader cleanReader(good, "good.cam");
    cleanReader.DoProcess(true);
    LogErrorsToApplicationLogger(cleanReader);
    EXPECT_TRUE(errors.lines.empty());
    // Unregistering keeps the stack-local master from being used after the test ends.
    KaApplicationLogger::RegisterMasterLogger(nullptr);
}
