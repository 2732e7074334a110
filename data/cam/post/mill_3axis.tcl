# Event handler of the 3-axis milling post (mill_3axis.xml): the NC blocks of a vertical machining
# centre with a Fanuc-style word address. Each event NAME runs the procedure MOM_NAME; the values
# of the run are the globals mom_* (host/README.md, "The postprocessor's event handler"); a line
# of NC text is written with MOM_output_literal.

proc FMT {value} {
  return [format "%.3f" $value]
}

proc MOM_start_of_program {} {
  global mom_part_unit mom_output_unit mom_part_name
  MOM_output_literal "%"
  if {[info exists mom_part_name] && $mom_part_name ne ""} {
    MOM_output_literal "O0001 ([regsub {.*/} $mom_part_name {}])"
  } else {
    MOM_output_literal "O0001"
  }
  if {[info exists mom_output_unit] && $mom_output_unit eq "IN"} {
    MOM_output_literal "G20"
  } elseif {![info exists mom_output_unit] && [info exists mom_part_unit] && $mom_part_unit eq "IN"} {
    MOM_output_literal "G20"
  } else {
    MOM_output_literal "G21"
  }
  MOM_output_literal "G17 G40 G49 G80 G90"
}

proc MOM_end_of_program {} {
  MOM_output_literal "M05"
  MOM_output_literal "M30"
  MOM_output_literal "%"
}

proc MOM_start_of_path {} {
  global mom_group_name mom_operation_name
  if {[info exists mom_group_name] && $mom_group_name ne ""} {
    MOM_output_literal "(GROUP $mom_group_name)"
  } elseif {[info exists mom_operation_name]} {
    MOM_output_literal "(OPERATION $mom_operation_name)"
  }
}

proc MOM_start_of_operation {} {
  global mom_operation_name
  MOM_output_literal "(OPERATION $mom_operation_name)"
}

proc MOM_tool_change {} {
  global mom_tool_number mom_tool_name
  MOM_output_literal "T$mom_tool_number M06 ($mom_tool_name)"
}

proc MOM_set_csys {} {
  global mom_fixture_offset_value
  set offset 1
  if {[info exists mom_fixture_offset_value] && $mom_fixture_offset_value > 0} {
    set offset $mom_fixture_offset_value
  }
  if {$offset <= 6} {
    MOM_output_literal "G[expr {53 + $offset}]"
  } else {
    MOM_output_literal "G54.1 P[expr {$offset - 6}]"
  }
}

proc MOM_rapid_move {} {
  global mom_pos
  MOM_output_literal "G00 X[FMT $mom_pos(0)] Y[FMT $mom_pos(1)] Z[FMT $mom_pos(2)]"
}

proc MOM_linear_move {} {
  global mom_pos mom_feed_rate
  MOM_output_literal "G01 X[FMT $mom_pos(0)] Y[FMT $mom_pos(1)] Z[FMT $mom_pos(2)] F[FMT $mom_feed_rate]"
}

proc MOM_from_move {} {
  MOM_linear_move
}

proc MOM_return_move {} {
  MOM_linear_move
}

proc MOM_gohome_move {} {
  global mom_pos mom_gohome_point_given
  if {$mom_gohome_point_given} {
    MOM_output_literal "G00 X[FMT $mom_pos(0)] Y[FMT $mom_pos(1)] Z[FMT $mom_pos(2)]"
  } else {
    MOM_output_literal "G28 G91 Z0."
    MOM_output_literal "G90"
  }
}

proc MOM_cycle_move {} {
  global mom_cycle_step mom_cycle_feed_to_pos mom_cycle_rapid_to_pos mom_pos mom_feed_rate
  set block "X[FMT $mom_pos(0)] Y[FMT $mom_pos(1)] Z[FMT $mom_cycle_feed_to_pos(2)]"
  append block " R[FMT $mom_cycle_rapid_to_pos(2)]"
  if {$mom_cycle_step > 0} {
    MOM_output_literal "G83 $block Q[FMT $mom_cycle_step] F[FMT $mom_feed_rate]"
  } else {
    MOM_output_literal "G81 $block F[FMT $mom_feed_rate]"
  }
}

proc MOM_cycle_off {} {
  MOM_output_literal "G80"
}
