#pragma once
// PtpOptim: the host's point-to-point path optimiser.
//
// It orders the nodes of a ring so that travelling from one node's item to the next, in ring
// order, is as short as it can find: an open path (no return to the start), measured with the
// caller's distance function between two nodes. The path starts at `start` when one is given,
// else anywhere; it ends at `end` when one is given, else anywhere.
//
// Method: up to 12 nodes the shortest path is found exactly (dynamic programming over the subsets of
// nodes, start and end kept), whatever `option` says. Above that: nearest neighbour from the start (from every admissible start, up to 256 nodes, when the
// start is free); with `option` non-zero, the eight shortest of those paths and the ring's own
// order are then improved by 2-opt (reversing a stretch of the path) and Or-opt (moving a run of
// one to three nodes elsewhere, either way round) until neither shortens them, and the shortest
// result is taken. With `option` 0 the shortest nearest-neighbour path is taken as it is. Distances
// need not be symmetric; they are asked once per ordered pair of nodes and must be finite and not
// negative. Above 2000 nodes no table is kept: distances are asked as needed and only the
// nearest-neighbour path is made.
//
// Guarantees: the ring holds the same node records afterwards, each once, with their data; only
// the order changes. When the order found is not shorter than the ring's own order (and the own
// order already meets the start and end), the ring is left as it was, so the result is never
// longer than the input.
//
// Answers 1 on success; 0, with the ring untouched, for a null ring or function, a start or end
// that is not a node of the ring, the same node as start and end of a ring of two or more, or a
// distance that is negative or not a number.

#include "sys/Ring.h"

using PTP_distance_fn_t = double (*)(RING_node_s* from, RING_node_s* to);

int PtpOptim(RING_header_s* ring, int option, RING_node_s* start, RING_node_s* end,
             PTP_distance_fn_t distance);
