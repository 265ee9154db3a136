#pragma once

#include <string>
#include <vector>

// Importing pictures into the content folder: each accepted picture becomes a level at the end of the
// catalogue, with its text picture, map, catalogue row and source record written to content/, and a
// preview of its thumbnail and showcase model written to a preview folder.

struct ImportRequest {
    std::string picture;  // PNG file
    std::string name;     // display name
    int size = 0;         // longer side in cells; 0: the difficulty curve's size for the new level
    int group = -1;       // showcase page; -1: 16 levels a page
    std::string source;   // where the picture comes from, for the credits
    std::string licence;  // its licence
};

struct ImportOutcome {
    bool ok = false;
    std::string message;  // what was written, or why the picture was refused
    std::string key;
    int id = -1;  // catalogue Id of the new level
};

// Imports one picture. Nothing is written for a refused picture or when the resulting level fails the
// content checks (its map, colours, waves and the tray fit).
ImportOutcome ImportIntoContent(const std::string& contentDir, const ImportRequest& request,
                                const std::string& previewDir);

// A list file for the batch form: one picture a line, "file,name[,size[,source[,licence]]]", files relative
// to the folder; lines starting with '#' are comments. Throws std::runtime_error on a malformed line.
std::vector<ImportRequest> ReadImportList(const std::string& folder, const std::string& listFile);
