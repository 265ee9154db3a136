/*
 * Each call builds one new string, prefix first, and passes it to the engine log at the matching
 * level.
 */
#include "core/logger.h"

#include "engine/core/log.h"

namespace cubefill {

void Logger::Info(std::string_view content) {
    engine::Log::Info(InfoPrefix + std::string(content));
}

void Logger::Warning(std::string_view content) {
    engine::Log::Warning(WarningPrefix + std::string(content));
}

void Logger::Error(std::string_view content) {
    engine::Log::Error(ErrorPrefix + std::string(content));
}

}  // namespace cubefill
