#pragma once
// The modelling tolerances of the work part and its part-to-kernel length factor.
//
// The distance tolerance is 0.01 mm in millimetre parts and 0.0004 inch in inch parts (in the
// part's units); the angular tolerance is 0.5 degrees. Without a work part the millimetre values
// hold. vksfac is the work part's part-to-kernel factor (0.001 or 0.0254).

double TOLER_ask_distance_tol();
// The same distance tolerance in kernel units (metres).
double TOLER_ask_distance_tol_metres();
double TOLER_ask_angular_tol(); // degrees
double vksfac();
