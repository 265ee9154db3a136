/*
 * Hands log entries to a shared list of sinks, which write them to stderr, to a size-limited file
 * or into memory. Messages may carry rich-text tags: the console turns them into ANSI codes on a
 * terminal and drops them otherwise, the file drops them, and the capture sink keeps them. The
 * list and the console switch live in one static state without a lock, so threads that log at the
 * same time need ordering by the caller.
 */
#include "engine/core/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdio>

#include "engine/core/safe_file.h"

namespace engine {
namespace {

struct LogState {
    std::vector<std::shared_ptr<LogSink>> sinks{std::make_shared<ConsoleSink>()};
    bool consoleEnabled = true;
};

// Built at first use, so logging from another file's static initialiser already finds the console
// sink.
LogState& State() {
    static LogState state;
    return state;
}

// Recognises one markup tag starting at text[i]; returns its length (0 when it is not a tag).
size_t TagLength(std::string_view text, size_t i, std::string_view* name, std::string_view* value,
                 bool* closing) {
    if (text[i] != '<') return 0;
    size_t end = text.find('>', i);
    if (end == std::string_view::npos) return 0;
    std::string_view body = text.substr(i + 1, end - i - 1);
    *closing = !body.empty() && body[0] == '/';
    if (*closing) body.remove_prefix(1);
    // For "<color=red>" the name is "color", the value "red" and the length returned 11; the slash
    // of a closing tag is already gone.
    size_t eq = body.find('=');
    *name = body.substr(0, eq);
    *value = eq == std::string_view::npos ? std::string_view{} : body.substr(eq + 1);
    static constexpr std::string_view known[] = {"b", "i", "color", "size", "u"};
    // Unknown names count as plain text, so "vector<int>" comes through whole.
    if (std::find(std::begin(known), std::end(known), *name) == std::end(known)) return 0;
    return end - i + 1;
}

const char* AnsiColour(std::string_view name) {
    struct Entry {
        std::string_view name;
        const char* code;
    };
    static constexpr Entry table[] = {
        {"red", "\x1b[31m"},     {"green", "\x1b[32m"},  {"yellow", "\x1b[33m"}, {"blue", "\x1b[34m"},
        {"magenta", "\x1b[35m"}, {"cyan", "\x1b[36m"},   {"white", "\x1b[37m"},  {"grey", "\x1b[90m"},
        {"gray", "\x1b[90m"},    {"orange", "\x1b[33m"}, {"black", "\x1b[30m"},
    };
    for (const auto& e : table)
        if (e.name == name) return e.code;
    // A colour outside the table, a hex value for instance, adds no code and the text keeps its
    // current look.
    return "";
}

template <typename OnTag>
std::string Rewrite(std::string_view text, OnTag onTag) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        std::string_view name, value;
        bool closing = false;
        size_t len = TagLength(text, i, &name, &value, &closing);
        if (len == 0) {
            // Only one character is copied before looking again, so in "<<b>" the first bracket
            // stays as text and the tag after it is still found.
            out += text[i++];
            continue;
        }
        out += onTag(name, value, closing);
        i += len;
    }
    return out;
}

std::string Format(const LogEntry& entry, std::string_view message) {
    std::string line = "[";
    line += SeverityName(entry.severity);
    line += "] ";
    line += message;
    if (!entry.origin.empty()) {
        line += " (";
        line += entry.origin;
        line += ")";
    }
    return line;
}

}  // namespace

const char* SeverityName(LogSeverity severity) {
    switch (severity) {
        case LogSeverity::Info:
            return "info";
        case LogSeverity::Warning:
            return "warning";
        case LogSeverity::Error:
            return "error";
    }
    return "?";
}

void Log::Write(LogSeverity severity, std::string_view message, std::string_view origin) {
    LogEntry entry{severity, std::string(message), std::string(origin)};
    // Copy so that a sink may add or remove sinks while writing.
    auto sinks = State().sinks;
    // The copied pointers also keep a sink alive if it is removed during this loop; it still gets
    // this entry.
    for (const auto& sink : sinks) {
        // Goes by type, so the switch silences every console sink, also one added later.
        if (!State().consoleEnabled && dynamic_cast<ConsoleSink*>(sink.get())) continue;
        sink->Write(entry);
    }
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    State().sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    auto& sinks = State().sinks;
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
}

void Log::ClearSinks() {
    State().sinks.clear();
}

void Log::SetConsoleEnabled(bool enabled) {
    State().consoleEnabled = enabled;
}

std::string StripRichText(std::string_view text) {
    return Rewrite(text, [](std::string_view, std::string_view, bool) { return std::string(); });
}

std::string RichTextToAnsi(std::string_view text) {
    return Rewrite(text, [](std::string_view name, std::string_view value, bool closing) -> std::string {
        // ANSI code 0 ends all styles together, so the same reset serves these closing tags; size
        // has no code and vanishes.
        if (closing) return name == "b" || name == "color" || name == "i" || name == "u" ? "\x1b[0m" : "";
        if (name == "b") return "\x1b[1m";
        if (name == "i") return "\x1b[3m";
        if (name == "u") return "\x1b[4m";
        if (name == "color") return AnsiColour(value);
        return "";
    });
}

// Decided once: output redirected to a file or pipe gets plain text without escape codes.
ConsoleSink::ConsoleSink() : colour_(isatty(fileno(stderr)) != 0) {}

void ConsoleSink::Write(const LogEntry& entry) {
    std::string message = colour_ ? RichTextToAnsi(entry.message) : StripRichText(entry.message);
    std::string line = Format(entry, message);
    if (colour_ && entry.severity != LogSeverity::Info) {
        const char* tint = entry.severity == LogSeverity::Error ? "\x1b[31m" : "\x1b[33m";
        line = tint + line + "\x1b[0m";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

FileSink::FileSink(const std::string& path, long long maxBytes) : path_(path), maxBytes_(maxBytes) {
    if (!OpenFile()) std::fprintf(stderr, "cannot write the log %s: %s\n", path_.c_str(), openError_.c_str());
}

FileSink::~FileSink() {
    if (fd_ >= 0) ::close(fd_);
}

bool FileSink::OpenFile() {
    fd_ = OpenRegularFile(path_, O_WRONLY | O_APPEND | O_CREAT, 0644, &openError_);
    if (fd_ < 0) return false;
    struct stat info {};
    // An existing file is appended to, so its present size counts towards the limit.
    size_ = ::fstat(fd_, &info) == 0 ? static_cast<long long>(info.st_size) : 0;
    return true;
}

// Moves the full file to the same name with ".1" added, replacing the one kept there before, and
// starts a new file at the old name.
void FileSink::Rotate() {
    ::close(fd_);
    fd_ = -1;
    // rename replaces a link or file at the old name itself, never what a link points to.
    std::rename(path_.c_str(), (path_ + ".1").c_str());
    OpenFile();
}

void FileSink::Write(const LogEntry& entry) {
    if (fd_ < 0) return;
    std::string line = Format(entry, StripRichText(entry.message));
    line += '\n';
    // With a limit of 100, 80 bytes written and a line of 30, the file rotates first. An empty
    // file takes even a line over the limit, as rotating would gain nothing.
    if (size_ > 0 && size_ + static_cast<long long>(line.size()) > maxBytes_) {
        Rotate();
        if (fd_ < 0) return;
    }
    std::string_view rest(line);
    while (!rest.empty()) {
        // write may take only part of the line; the loop goes on with the rest and counts what
        // really went out.
        const ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // a full disk: the line is lost, the game is not
        rest.remove_prefix(static_cast<size_t>(written));
        size_ += written;
    }
}

void CaptureSink::Write(const LogEntry& entry) {
    // The message is stored with its tags, so a search for text that spans a tag has to include
    // it.
    entries_.push_back(entry);
}

size_t CaptureSink::Count(LogSeverity severity, std::string_view text) const {
    return std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
        return e.severity == severity && e.message.find(text) != std::string::npos;
    });
}

bool CaptureSink::Contains(std::string_view text) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [&](const LogEntry& e) { return e.message.find(text) != std::string::npos; });
}

// Only adds a sink: the others go on receiving entries while the capture lives.
ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureSink>()) {
    Log::AddSink(sink_);
}

ScopedLogCapture::~ScopedLogCapture() {
    Log::RemoveSink(sink_);
}

}  // namespace engine
