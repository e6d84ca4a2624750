/*
 * Collects logging: loggers with Start, Stop and Log; a master that stamps each message from a
 * template and passes it to the registered loggers whose level admits it; and a static facade that
 * queues messages until a master is registered. A debug logger appends each message to a log file
 * and is installed through the facade's master. dbgprintf formats text into a fixed buffer and
 * passes it to a sink that can be replaced. KaLogFilePath picks the folder for log files from the
 * environment.
 */
#include "runtime/KaLogger.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

// ---------------------------------------------------------------- KaLogger

int KaLogger::Start() {
    // The base logger does nothing and reports success; derived loggers override these calls.
    return 0;
}

int KaLogger::Stop() {
    return 0;
}

int KaLogger::Log(int /*msgLevel*/, char const* /*text*/) {
    return 0;
}

KaLogger::~KaLogger() = default;

KaLoggerRef::~KaLoggerRef() = default;

// ---------------------------------------------------------- KaMasterLogger

KaMasterLogger::KaMasterLogger() : format("[$hour24:$minute:$second] $mesg") {}

// The master holds references to loggers, not the loggers themselves.
KaMasterLogger::~KaMasterLogger() = default;

// A null logger is ignored. The same logger added twice gets two references and receives each
// message twice.
void KaMasterLogger::AddLogger(KaLogger* logger) {
    if (logger)
        loggers.Add(new KaLoggerRef(logger));
}

void KaMasterLogger::SubtractLogger(KaLogger* logger) {
    for (KaLoggerRef* ref = loggers.First(); ref; ref = ref->Next()) {
        if (ref->GetLogger() == logger) {
            // Removes and deletes only the first matching reference; the logger itself is not
            // deleted.
            delete loggers.Subtract(ref);
            return;
        }
    }
}

// The next node is taken before each call, so a logger that removes itself
// from the master while it is being called does not break the walk.
int KaMasterLogger::Start() {
    // Every logger is started even after one fails; the result is 1 if any returned nonzero.
    int result = 0;
    for (KaLoggerRef *ref = loggers.First(), *next = nullptr; ref; ref = next) {
        next = ref->Next();
        if (ref->GetLogger()->Start() != 0)
            result = 1;
    }
    return result;
}

int KaMasterLogger::Stop() {
    int result = 0;
    for (KaLoggerRef *ref = loggers.First(), *next = nullptr; ref; ref = next) {
        next = ref->Next();
        if (ref->GetLogger()->Stop() != 0)
            result = 1;
    }
    return result;
}

// The template is stamped once, and every logger gets the same text.
int KaMasterLogger::Log(int msgLevel, char const* text) {
    String stamped(format);
    Format(stamped, text);
    int result = 0;
    for (KaLoggerRef *ref = loggers.First(), *next = nullptr; ref; ref = next) {
        next = ref->Next();
        KaLogger* logger = ref->GetLogger();
        // A logger receives the message only if its level is at least the message level; a logger
        // at level 3 gets a level-4 message only if 3 ≥ 4, so it does not.
        if (logger->level >= msgLevel && logger->Log(msgLevel, stamped.chars()) != 0)
            result = 1;
    }
    return result;
}

void KaMasterLogger::SetFormat(char const* tmpl) {
    format = tmpl;
}

std::tm KaMasterLogger::CurrentLocalTime() const {
    std::time_t const now = std::time(nullptr);
    std::tm local{};
    // Uses the thread-safe POSIX variant, which fills the local struct instead of shared static
    // storage.
    localtime_r(&now, &local);
    return local;
}

// Replaces each placeholder in the copy of the template with the current local time and the text.
// "$mesg" is replaced last, so placeholders inside the message text are left as written.
void KaMasterLogger::Format(String& templateCopy, char const* text) {
    std::tm const t = CurrentLocalTime();
    int const hour = t.tm_hour;
    auto replace = [&templateCopy](char const* placeholder, char const* fmt, int value) {
        std::array<char, 16> buffer{};
        std::snprintf(buffer.data(), buffer.size(), fmt, value);
        templateCopy.gsub(placeholder, buffer.data());
    };
    replace("$day", "%02d", t.tm_mday);
    replace("$month", "%02d", t.tm_mon + 1);
    replace("$year", "%4d", t.tm_year + 1900);
    // Hours 13 to 23 lose 12 and hours up to 12 stay, so 15 gives "03", 12 gives "12" and midnight
    // gives "00".
    replace("$hour12", "%02d", hour < 13 ? hour : hour - 12);
    replace("$hour24", "%02d", hour);
    replace("$minute", "%02d", t.tm_min);
    replace("$second", "%02d", t.tm_sec);
    // Hours 0 to 11 are AM, so hour 12 already shows PM.
    templateCopy.gsub("$ampm", hour < 12 ? "AM" : "PM");
    templateCopy.gsub("$mesg", text ? text : "");
}

// ----------------------------------------------------- KaApplicationLogger

namespace {

// Null until a master is registered; the facade queues messages while it is null.
KaMasterLogger* sMasterLogger = nullptr;

// Each waiting message is a node with the level as identifier and the text as name.
TKaListHeader<KaListnode>& PendingQueue() {
    static TKaListHeader<KaListnode> queue;
    return queue;
}

} // namespace

// Registering does not deliver queued messages; they go out on the next Log call.
void KaApplicationLogger::RegisterMasterLogger(KaMasterLogger* master) {
    sMasterLogger = master;
}

KaMasterLogger* KaApplicationLogger::GetMasterLogger() {
    return sMasterLogger;
}

// Returns the number of messages still waiting: 0 once a master has taken them, and the queue
// length while there is none.
int KaApplicationLogger::Log(int msgLevel, String const& text) {
    TKaListHeader<KaListnode>& queue = PendingQueue();
    queue.Add(new KaListnode(static_cast<unsigned int>(msgLevel), text));
    // A message is unlinked before it is delivered, so a logger that logs
    // through the facade from inside its Log neither sees it twice nor
    // leaves this loop holding a deleted node.
    while (sMasterLogger && !queue.IsEmpty()) {
        std::unique_ptr<KaListnode> const node(queue.SubtractFirst());
        sMasterLogger->Log(static_cast<int>(node->GetId()), node->GetName().chars());
    }
    // Messages logged from inside a logger join the same queue, and the loop delivers them before
    // it returns.
    return queue.Count();
}

// ------------------------------------------------------ KaTarvoDebugLogger

namespace {

// Owns the single debug logger; the master holds only a reference to it.
std::unique_ptr<KaTarvoDebugLogger> sDebugLogger;

} // namespace

KaTarvoDebugLogger::~KaTarvoDebugLogger() = default;

// Opens, appends and closes the file for each message, so every line is on disk when the call
// returns. A file that cannot be opened drops the message silently, and the call still returns 0.
int KaTarvoDebugLogger::Log(int msgLevel, char const* text) {
    std::FILE* file = std::fopen(KaLogFilePath("TarvoProtokoll.log").c_str(), "a");
    if (!file)
        return 0;
    std::fprintf(file, "%d : %s\n", msgLevel, text ? text : "");
    std::fflush(file);
    std::fclose(file);
    return 0;
}

// Does nothing without a master or when the logger is already installed, so repeated calls add it
// only once.
void InstallTarvoDebugLogger() {
    KaMasterLogger* master = KaApplicationLogger::GetMasterLogger();
    if (!master || sDebugLogger)
        return;
    sDebugLogger = std::make_unique<KaTarvoDebugLogger>();
    master->AddLogger(sDebugLogger.get());
    // Logs after adding, so this message already reaches the new debug logger, provided its level
    // is at least 4.
    KaApplicationLogger::Log(4, String("InstallTarvoDebugLogger()"));
}

void UninstallTarvoDebugLogger() {
    KaMasterLogger* master = KaApplicationLogger::GetMasterLogger();
    if (!master || !sDebugLogger)
        return;
    // Logs before removing, so the debug logger still records its own uninstall.
    KaApplicationLogger::Log(4, String("UninstallTarvoDebugLogger()"));
    master->SubtractLogger(sDebugLogger.get());
    sDebugLogger.reset();
}

bool IsTarvoDebugLoggerInstalled() {
    return sDebugLogger != nullptr;
}

// --------------------------------------------------------------- dbgprintf

namespace {

// Writes to stderr only when TARVIS_DBGPRINTF is exactly "1".
void DefaultDbgprintfSink(char const* text) {
    char const* on = std::getenv("TARVIS_DBGPRINTF");
    if (on && std::strcmp(on, "1") == 0)
        std::fputs(text, stderr);
}

KaDbgprintfSink sDbgprintfSink = &DefaultDbgprintfSink;

} // namespace

KaDbgprintfSink KaSetDbgprintfSink(KaDbgprintfSink sink) {
    KaDbgprintfSink const previous = sDbgprintfSink;
    // A null sink restores the default. The previous sink is returned so that a caller can put it
    // back.
    sDbgprintfSink = sink ? sink : &DefaultDbgprintfSink;
    return previous;
}

int dbgprintf(char const* fmt, ...) {
    std::array<char, 1500> buffer{};
    std::va_list args;
    va_start(args, fmt);
    // Output longer than the buffer is cut to 1499 characters plus the terminator.
    int const formatted = std::vsnprintf(buffer.data(), buffer.size(), fmt, args);
    va_end(args);
    if (formatted < 0)
        return formatted;
    sDbgprintfSink(buffer.data());
    // Returns the length actually passed to the sink, which after truncation is less than what
    // vsnprintf reported.
    return static_cast<int>(std::strlen(buffer.data()));
}

// Uses TARVIS_LOG_DIR when it is set and not empty, then the system temporary directory, and
// "/tmp" when even that fails. The folder is not created here.
std::string KaLogFilePath(char const* name) {
    std::filesystem::path folder;
    char const* dir = std::getenv("TARVIS_LOG_DIR");
    if (dir && *dir) {
        folder = dir;
    } else {
        std::error_code error;
        folder = std::filesystem::temp_directory_path(error);
        if (error)
            folder = "/tmp";
    }
    return (folder / name).string();
}
