// The manifest of the game data: one line per output file.
//
//   kind  output  size  source  [key=value ...]
//
// kind    picture (SVG rendered to .bmp or .jpg by the output's extension), drawn (pictures
//         assetgen draws itself with cairo; the source names the recipe), font, sound (a
//         synthesis recipe), voice (text spoken by espeak-ng), text (UTF-8 text converted to
//         the game's encoding), sng (vector drawing), song (text score compiled to MIDI)
// output  path below the game folder ("bmp/font.bmp"), or below the resource folder when it
//         starts with "res/" (data embedded in the executable)
// size    WIDTHxHEIGHT in pixels, or "-"
// source  path below content/, or "-"; "{j}" in it stands for the frame number of a series
// options alpha=keyed|glow|opaque, tint=1, series=N, quality=Q, darkness=N, rotatable=1 (pictures);
//         cell=N (drawn noise); face=NAME with '_' for spaces (font);
//         encoding=CP932|CP1252|CP950 (text). '#' starts a comment anywhere on a line, so the
//         colours of drawn recipes are written RRGGBB ("gradient:FF8040:402060").
//         Mirrored, flipped and turned copies are made by the game as it loads a picture;
//         rotatable=1 checks that a picture keeps its drawing inside the circle it turns in.
#pragma once
#include <map>
#include <string>
#include <vector>

struct TManifestEntry {
    std::string Kind;
    std::string Output;
    int Width = 0;
    int Height = 0;
    std::string Source;
    std::map<std::string, std::string> Options;
    int Line = 0;
    std::string Text; // the line as written, part of what decides whether the output is stale

    std::string Option(const std::string& key, const std::string& def = std::string()) const;
    int IntOption(const std::string& key, int def) const;
};

// Reads the manifest; a line that cannot be read is an error naming its line number.
bool ReadManifest(const std::string& fileName, std::vector<TManifestEntry>& entries, std::string& error);

// A series (series=N) becomes N entries: output base + "0" + j + extension, "{j}" in the
// source replaced by j, and option frame=j. Other entries stay as they are.
std::vector<TManifestEntry> ExpandSeries(const std::vector<TManifestEntry>& entries);
