// The program's spine: the start-up sequence and the endless main loop.
#pragma once

#include "platform/window_map.h"

namespace helix16 {

extern float pointsPerColor;  // the answer to the start-up prompt
extern double pi;             // kProgramPi from step 15 on

// The program's pi: 3.1415 as a single, widened to double. Neither the true pi nor the double
// nearest to 3.1415; every angle of the system is worked out with it.
inline constexpr double kProgramPi = 3.1414999961853027;

// The window step 11 sets: one unit a pixel, the origin at the centre of the screen, y upward.
inline constexpr platform::LogicalWindow kProgramWindow{-320, -240, 319, 239};

inline constexpr int kStartupPalette[16][3] = {
    // red, green, blue on the 0..63 scale
    {1, 1, 1},  {20, 20, 20}, {35, 39, 35}, {63, 63, 63},  // grey
    {0, 0, 13}, {0, 0, 26},   {0, 0, 39},   {0, 0, 63},    // blue
    {13, 0, 0}, {26, 0, 0},   {39, 0, 0},   {63, 0, 0},    // red
    {0, 13, 0}, {0, 26, 0},   {0, 39, 0},   {0, 63, 0},    // green
};

// The most points a colour group can hold; larger answers are asked for again.
inline constexpr float kMaxPointsPerColor = 100;

// Whether the prompt takes an answer that reads as this number: the store holds 100 points a
// colour group, and a larger answer would index past it.
bool FitsTheStore(float answer);

// Start-up steps 1 to 16, then the main loop; never returns (the program ends by F10 or a fatal
// failure, which unwind).
[[noreturn]] void RunProgram();

// Every variable of the system back to 0, as at program load (tests and the replay tool).
void ResetProgramState();

}  // namespace helix16
