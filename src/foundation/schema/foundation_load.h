#pragma once
// The load-time registration of the machining feature object model's class families, in the one
// order the library relies on (part files written by any release list the classes that way):
// the standard features, the user-defined feature base, Feature, the geometry rule and set, the
// in-process features, the sub-feature and the typed object.

namespace Vorn::Cam
{
// Registers every schema of the feature object model once, in load order; later calls do nothing.
// Runs from a static initialiser of the library; the NC feature records call it first so that the
// order holds whatever order the linker gave the library's initialisers.
void RegisterFoundationClasses();
} // namespace Vorn::Cam
