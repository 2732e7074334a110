#pragma once
// The light-weight recogniser the object exchanger builds for a moment to identify the features
// the CAD model carries on one body. It needs no engine search of its own; it walks the body's
// modelling features and makes one NC feature record per feature it identifies. The recognition
// subsystem registers the maker; until one is registered there is no recogniser and the CAD
// features of a body are none.

#include "sys/Types.h"

#include <functional>
#include <memory>
#include <vector>

namespace Vorn::Cam
{
class ILightWeightFtrRecognizer
{
public:
  virtual ~ILightWeightFtrRecognizer() = default;
  // Appends the tags of one new NC feature record per feature the CAD model carries on the body.
  virtual void IdentifyZqFeatures(tag_t body, std::vector<tag_t>& records) = 0;
};

using LightWeightFtrRecognizerMaker = std::function<std::unique_ptr<ILightWeightFtrRecognizer>()>;

// Registers (an empty maker: removes) the maker of light-weight recognisers.
void SetLightWeightFtrRecognizerMaker(LightWeightFtrRecognizerMaker maker);
// A new light-weight recogniser; null while no maker is registered.
std::unique_ptr<ILightWeightFtrRecognizer> CreateLightWeightFtrRecognizer();
} // namespace Vorn::Cam
