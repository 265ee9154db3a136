#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogSeverity { Info, Warning, Error };

const char* SeverityName(LogSeverity severity);

struct LogEntry {
    LogSeverity severity = LogSeverity::Info;
    std::string message;
    // Where the entry came from (a node path, a component type, a file); may be empty.
    std::string origin;
};

class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void Write(const LogEntry& entry) = 0;
};

// The engine log: every entry goes to every installed sink.
class Log {
  public:
    static void Write(LogSeverity severity, std::string_view message, std::string_view origin = {});
    static void Info(std::string_view message, std::string_view origin = {}) {
        Write(LogSeverity::Info, message, origin);
    }
    static void Warning(std::string_view message, std::string_view origin = {}) {
        Write(LogSeverity::Warning, message, origin);
    }
    static void Error(std::string_view message, std::string_view origin = {}) {
        Write(LogSeverity::Error, message, origin);
    }

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    // Removes every sink, the default console sink included.
    static void ClearSinks();
    // Console output can be silenced (benchmarks, tools) without touching the other sinks.
    static void SetConsoleEnabled(bool enabled);
};

// Rich-text markup such as <b>, <color=red> … </color>, <size=12>.
std::string StripRichText(std::string_view text);
// The same markup turned into ANSI escape sequences for a colour terminal.
std::string RichTextToAnsi(std::string_view text);

class ConsoleSink : public LogSink {
  public:
    // colour: true for ANSI colours, false to strip markup; default follows whether stderr is a TTY.
    ConsoleSink();
    explicit ConsoleSink(bool colour) : colour_(colour) {}
    void Write(const LogEntry& entry) override;

  private:
    bool colour_;
};

// Appends plain-text lines to a file; markup is stripped.
// Appends to a log file of the save folder. The file is opened without following a symbolic link and
// only when it is a regular file (a FIFO would block the game); otherwise the sink stays closed and says
// why once on the console. Past maxBytes the file is renamed to "<file>.1" (replacing an older one) and a
// fresh file started, so the log never grows without bound.
class FileSink : public LogSink {
  public:
    static constexpr long long kDefaultMaxBytes = 1ll << 20;

    explicit FileSink(const std::string& path, long long maxBytes = kDefaultMaxBytes);
    ~FileSink() override;
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& OpenError() const { return openError_; }
    void Write(const LogEntry& entry) override;

  private:
    bool OpenFile();
    void Rotate();

    std::string path_;
    long long maxBytes_;
    long long size_ = 0;
    int fd_ = -1;
    std::string openError_;
};

// Keeps every entry in memory; tests read what was logged.
class CaptureSink : public LogSink {
  public:
    void Write(const LogEntry& entry) override;
    const std::vector<LogEntry>& Entries() const { return entries_; }
    void Clear() { entries_.clear(); }
    // Number of entries of a severity whose message contains the text (all entries when text is empty).
    size_t Count(LogSeverity severity, std::string_view text = {}) const;
    bool Contains(std::string_view text) const;
    bool Contains(LogSeverity severity, std::string_view text) const { return Count(severity, text) > 0; }

  private:
    std::vector<LogEntry> entries_;
};

// Installs a capture sink for the lifetime of the guard.
class ScopedLogCapture {
  public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;
    CaptureSink& operator*() { return *sink_; }
    CaptureSink* operator->() { return sink_.get(); }

  private:
    std::shared_ptr<CaptureSink> sink_;
};

}  // namespace engine
