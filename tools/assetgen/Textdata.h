// Text files of the game: written by us in UTF-8, read by the game in the encoding of its
// language.
#pragma once
#include <string>

#include "Manifest.h"

// The encoding an entry is written in: its encoding= option, else the one of its language
// folder (data/Japanese/ CP932, data/German/ CP1252, data/Chinese/ CP950), else CP932.
std::string TextEncoding(const TManifestEntry& entry);

// Converts UTF-8 text to the encoding, keeping its line ends byte for byte. Answers "" or what
// went wrong, as "NAME:LINE:COLUMN: ..." (columns count characters).
std::string ConvertText(const std::string& utf8, const std::string& encoding, const std::string& name,
                        std::string& converted);
