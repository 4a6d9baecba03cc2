// Vector drawings: a text form of ours, compiled into the game's .sng files.
//
//   # a comment, to the end of the line
//   vertex X Y                              one point, pixels of the target surface
//   line WIDTH COLOR STYLE I0 I1 ...        a pen of WIDTH pixels (1..255) and COLOR, a
//                                           COLORREF 0xBBGGRR, drawn curve or straight
//                                           through 2 to 51 points, 0 being the first vertex
#pragma once
#include <string>

// Answers "" and the file's bytes, or what went wrong as "NAME:LINE: ...".
std::string CompileSng(const std::string& text, const std::string& name, std::string& bytes);
