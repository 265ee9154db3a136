#pragma once

#include <map>
#include <string>

// The bytes of a zip archive holding the entries (path -> bytes), written in path order with a fixed
// timestamp (1980-01-01 00:00), so the same entries always give the same bytes. Throws ContentError
// when libzip fails.
std::string BuildZip(const std::map<std::string, std::string>& entries);
