#pragma once
// Basic host types shared by every service.
#include <cstdint>

// Handle of a persistent host object (object model) or of a kernel entity (solid kernel registry).
// The two spaces are separate; 0 means none in both.
using tag_t                     = std::uint32_t;
inline constexpr tag_t NULL_TAG = 0;
using logical                   = bool;
