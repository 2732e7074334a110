#pragma once
// Point projection of the older manufacturing-feature recogniser, which orders the faces of a hole
// along its axis by projecting their extreme points onto the axis line.

// Writes into result the foot of the perpendicular from point to the line through linePoint along
// lineDirection, and answers result. All arguments are three doubles in one unit system; the
// direction need not be of unit length, and no tolerance is applied. result may be one of the
// inputs. A zero direction leaves no line to project onto: the answer is then linePoint itself,
// never a not-a-number.
double* MFGFTR__project_point_on_line(double result[3], const double linePoint[3],
                                      const double lineDirection[3], const double point[3]);
