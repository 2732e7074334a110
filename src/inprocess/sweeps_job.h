#pragma once
// The host program's tool-sweep job on a part: each operation (of those named, every one when no
// name is given) in program order gets its tool sweep as a "Tool Path Volume" record labelled by
// the matching schemes, listed in the listing window:
//
//   Sweep <operation>: bodies=<B> faces=<F> labelled=<L> active=<A> best=<S>
//     face <n> <surface> at (<x>, <y>, <z>) label0="<text>" label1=- label2="<text>"
//     diagnostic <code>: <text>                     (a sweep without body)
//
// n is the face's label number on the record, the point its centroid in part units, labels the
// versions' "Name of product face" (- for none). An operation's path is generated when it has none
// available; an operation whose sweep the part holds already is listed from that record.
//
// An entry with a C name, looked up by the host program after it loaded the library.

extern "C"
{
  // The number of operations listed; -2 when a name names no operation of the part (nothing is
  // made), -1 on a failure (reported to the host's error system).
  int MF_record_tool_sweeps(unsigned part, const char* const* operations, int count, int version);
}
