// Songs: a text score of ours, compiled into a Standard MIDI File (format 1, 480 ticks per
// quarter note) that carries its loop point as the text event "Repeat=" + tick.
//
//   # a comment, from a word starting with '#' to the end of the line
//   tempo 132                       quarter notes per minute
//   time 3/4                        time signature (4/4 unless given)
//   track NAME channel=C program=P [velocity=V] [volume=V] [pan=P]
//                                   C 1..16 (10 is the drums), P the General MIDI program
//                                   1..128, V 1..127 (velocity 100 unless given), pan 0..127
//   ...then the track's score up to the next track, words of:
//   C4:1/4                          a note: A..G, # or b, octave (C4 is middle C); a length
//                                   N/M of a whole note, a trailing '.' makes it dotted
//   C4+E4+G4:1/2                    a chord
//   r:1/8                           a rest
//   v90                             velocity of the notes that follow
//   |                               a bar line, which must fall on a bar's start
//   loop                            the loop point; every track that marks it must agree
//
// tempo and time come before the first track.
#pragma once
#include <string>

// Answers "" and the file's bytes, or what went wrong as "NAME:LINE: ...".
std::string CompileSong(const std::string& text, const std::string& name, std::string& smf);
