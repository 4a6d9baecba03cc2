// File names as the game writes them ("bmp\font.bmp", "\user\config.ini") turned into paths of this system.
#pragma once
#include <string>

// Turns '\' into '/' and, where a file or folder of the name does not exist, looks for one whose
// name differs only in case, one path component at a time. A name that matches nothing keeps its
// spelling, so that it can be created.
std::string NativePath(const std::string& gamePath);

// The folder of the running executable, without a trailing separator.
std::string ProgramFolder();
// Headless runs and tests put the program's folder elsewhere; an empty text restores the real one.
void SetProgramFolder(const std::string& folder);

// The folder part of a path ("a/b/c.ini" -> "a/b"); empty when there is none.
std::string ExtractFileDir(const std::string& path);

// Creates a folder and its parents; true when it exists afterwards.
bool ForceDirectories(const std::string& folder);

// Writes bytes to a native path through a temporary file in the same folder, flushed to disk and
// renamed over the target, so that a failed write leaves the old file whole. False on any error.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
