#pragma once

#include <QStringList>

// The four recipes of the recipe screen, one entry a line, exactly as they
// are shown (trailing spaces are part of the lines).
namespace RecipeTexts {

enum class Recipe { Cake, Buns, RaisinBiscuits, JamBiscuits };

QStringList ingredients(Recipe recipe);
QStringList method(Recipe recipe);

} // namespace RecipeTexts
