#pragma once
// The host program's solid-IPW job: the CAM part's setup is calculated into the IPW part's history
// (Cam_SolidIpw.h), each operation's path generated first when it has none available, then listed
// group by group in history order:
//
//   Operation <operation>: group <group> sweep=<B> tools=<T> targets=<G> workpiece=<V>
//
// B the sweep's bodies, T and G the tool and target bodies of its subtraction (0 without one), V
// the stock's volume after the operation in part units cubed, measured by replaying the history up
// to that operation's subtraction.
//
// An entry with a C name, looked up by the host program after it loaded the library.

extern "C"
{
  // The number of operations calculated; -2 when the IPW part has no input feature (nothing is
  // changed), -1 on any other failure (reported to the host's error system). volume gets the
  // input feature's stock volume before any operation when not null.
  int MF_calculate_solid_ipw(unsigned camPart, unsigned ipwPart, double* inputVolume);
}
