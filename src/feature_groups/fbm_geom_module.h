#pragma once
// Module functions of the feature geometry groups beside the classification (fbm_geom.h): the
// feature types of a template spanning several, the access vectors copied between groups, the
// kinds of feature a group keeps, and a group filled from a class or from the work part.
#include "sys/Ring.h"
#include "sys/Types.h"
#include "sys/UString.h"

#include <vector>

class PARAM;

// The feature types of a template that spans several: the texts of parameter 5226, or for a
// group the rule language adopted, its rule-language list "feature_types".
void FBM_geom_ask_multiple_types(PARAM* group, std::vector<Vorn::UString>& types);
