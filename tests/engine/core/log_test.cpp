/*
 * Checks how log messages are formatted and delivered: markup is removed or turned into terminal
 * codes, and sinks receive what is logged while they are attached. The sinks belong to a
 * process-wide log, so each test detaches its own, through a scoped capture or by hand.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "support/temp_folder.h"

using namespace engine;

TEST(LogTest, RichTextIsStrippedOrTurnedIntoTerminalColours) {
    const std::string text = "<b><color=cyan>[Logger.Info]</color></b> hello <i>x</i>";
    EXPECT_EQ(StripRichText(text), "[Logger.Info] hello x");
    // Every closing tag becomes a full reset, so the adjacent ends of colour and bold give two in
    // a row.
    EXPECT_EQ(RichTextToAnsi(text), "\x1b[1m\x1b[36m[Logger.Info]\x1b[0m\x1b[0m hello \x1b[3mx\x1b[0m");
    // Angle brackets that are not markup stay.
    EXPECT_EQ(StripRichText("a < b and c > d, <unknown>"), "a < b and c > d, <unknown>");
}

TEST(LogTest, CaptureSinkCountsBySeverityAndText) {
    ScopedLogCapture log;
    Log::Info("one");
    Log::Warning("two");
    Log::Error("three two");
    EXPECT_EQ(log->Count(LogSeverity::Warning), 1u);
    // The text matches anywhere in the message, and the severity must match too: "three two"
    // counts, the warning "two" doesn't.
    EXPECT_EQ(log->Count(LogSeverity::Error, "two"), 1u);
    EXPECT_TRUE(log->Contains("one"));
    EXPECT_FALSE(log->Contains(LogSeverity::Info, "two"));
}

TEST(LogTest, FileSinkWritesPlainLines) {
    const testsupport::TempFolder folder("cubefill-log-test");
    const std::string path = folder / "cubefill.log";
    {
        // The block drops the last reference to the sink after RemoveSink, so the file is closed
        // before it is read back.
        auto sink = std::make_shared<FileSink>(path);
        ASSERT_TRUE(sink->IsOpen());
        Log::AddSink(sink);
        Log::Error("<color=red>bad</color> thing", "origin");
        Log::RemoveSink(sink);
    }
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), "[error] bad thing (origin)\n");
}
