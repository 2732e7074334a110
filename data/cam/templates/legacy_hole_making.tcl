# Rule functions of the older hole-making template sets: which alternate group of operations a
# feature group of holes keeps. Each takes the group and the name of the diameter attribute of
# its holes and a limit in part units.

# True when every hole of the group is at most the limit across.
proc holes_up_to {group name limit} {
    foreach feature [fbm_group_features $group] {
        if {[fbm_feature_attribute $feature $name] > $limit} { return 0 }
    }
    return 1
}

# True when every hole of the group is wider than the limit.
proc holes_above {group name limit} {
    foreach feature [fbm_group_features $group] {
        if {[fbm_feature_attribute $feature $name] <= $limit} { return 0 }
    }
    return 1
}
