#pragma once

#include <filesystem>
#include <string>

// Packs one folder into a zip archive, replacing any archive at that path. The archive holds the
// folder under its own name ("log/", "log/2026_12_31.log", ...), sub-folders included; symbolic
// links are skipped. Answers an empty text on success, else the reason (no archive is left then).
std::string ZipFolder(const std::filesystem::path& folder, const std::filesystem::path& archive);
