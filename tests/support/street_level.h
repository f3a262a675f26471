// Large levels for benchmarks, written by the game's own writer
// (SaveToLines): a street as the shipped levels lay it out, rows of tiles
// one unit apart, 24 elements a row: grass on the verges and asphalt of
// eight kinds in the middle, with a lantern and a passer-by in every row
// (about 46/46/4/4 per cent). The same text for the same arguments.
//
// The writer's objects are made here, so the game's pictures must be
// readable from the working directory, and a world to put the objects in
// must exist (the main form, or the level tools' TLevelWorld).
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// `elements` elements; with `mistakes`, one element in every hundred is a
// grass element with a misspelt key holding a comma ("PoxX= \"1,5\""): a
// warning and an error for the level checker.
std::string StreetLevelText(int64_t elements, bool mistakes = false);

}  // namespace testsupport
