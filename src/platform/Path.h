// File names as the game writes them ("bmp\font.bmp", "\user\config.ini") turned into paths of this system.
#pragma once
#include <string>

// Turns '\' into '/' and, where a file or folder of the name does not exist, looks for one whose
// name differs only in case, one path component at a time. A name that matches nothing keeps its
// spelling, so that it can be created. For an installed copy, a path of the program's folder (or a
// relative one: that is also the current folder) that matches nothing there is looked up in the
// installed data, and kept when it is not there either.
std::string NativePath(const std::string& gamePath);

// The program's folder, without a trailing separator: where the settings, the score files and the
// music tables are. The folder of the running executable, unless EnterGameFolders moved it.
std::string ProgramFolder();
// Headless runs and tests put the program's folder elsewhere; an empty text restores the real one.
void SetProgramFolder(const std::string& folder);

// Chooses, once at start-up, where the game's files are, by where its data is found. With the data
// beside the executable (the build's game folder) nothing changes. With it in the executable's
// ../share/lmv_sht (an installed copy), the program's folder and the current folder both become
// the player's folder for the game, $XDG_DATA_HOME/lmv_sht (else ~/.local/share/lmv_sht), made with
// its user/ when missing, so that every file the game writes goes there; and NativePath reads a
// file of that folder that is not there from the installed data. False, with the reason, when an
// installed copy cannot make its folder.
bool EnterGameFolders(const std::string& executableFolder, std::string& error);
// The installed data tree the program's folder falls back to; empty when the data is beside the
// program. An empty text ends the fallback (tests).
std::string InstalledDataFolder();
void SetInstalledDataFolder(const std::string& folder);

// The folder part of a path ("a/b/c.ini" -> "a/b"); empty when there is none.
std::string ExtractFileDir(const std::string& path);

// Creates a folder and its parents; true when it exists afterwards.
bool ForceDirectories(const std::string& folder);

// Writes bytes to a native path through a temporary file in the same folder, flushed to disk and
// renamed over the target, so that a failed write leaves the old file whole. False on any error.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
