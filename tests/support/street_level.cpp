/*
 * Builds a large level text by moving one reusable object of each kind to each element's place and
 * appending its SaveToLines output. A fixed-seed linear congruential generator makes the same
 * arguments give the same text.
 */
#include "street_level.h"

#include "platform/Classes.h"
#include "uGameObjects.h"

namespace testsupport {

std::string StreetLevelText(int64_t elements, bool mistakes) {
  TGrass grass;
  TAsfalt asfalt(1);
  TLighter lighter;
  TCitizen citizen;
  platform::TStringList lines;
  std::string text;
  uint32_t random = 2024;
  auto next = [&random] { return random = random * 1664525u + 1013904223u; };
  for (int64_t i = 0; i < elements; ++i) {
    // Element 50 lies in row -13.5 + 2 = -11.5 and column 2, so it is grass at x = -5.5 + 1 =
    // -4.5.
    const float row = -13.5f + static_cast<float>(i / 24);
    const int column = static_cast<int>(i % 24);
    TGameObject* object;
    if (column == 23) {
      object = &lighter;
      object->SetPosition(-2.88f, row + 0.25f, 0);
    } else if (column == 22) {
      object = &citizen;
      object->SetPosition(static_cast<float>(next() % 1100) / 100.0f - 5.5f, row + 0.35f, 0);
    } else if (column % 2 == 0) {
      object = &grass;
      object->SetPosition(-5.5f + static_cast<float>(column / 2), row, 0);
    } else {
      object = &asfalt;
      object->SetPosition(-5.5f + static_cast<float>(column / 2), row, 0);
      object->TypeNumber = 1 + static_cast<int32_t>(next() % 8);
    }
    // Positions and random draws happen before this check, so inserting mistakes does not shift
    // the random sequence for any other element.
    if (mistakes && i % 100 == 50) {
      lines.Add("<GRASS>");
      lines.Add("PoxX= \"1,5\"");
      lines.Add("</GRASS>");
    } else {
      object->SaveToLines(lines);
    }
    // Joined in pieces: one list of millions of lines would hold them all twice.
    if (lines.Count() >= 6000) {
      text += lines.Text();
      lines.Clear();
    }
  }
  text += lines.Text();
  return text;
}

}  // namespace testsupport
