// The fourteen awards: "id" is the slot (0..13) and the bit of the profile's mask;
// "mesh" the trophy's skinned model (trophy/trophyNN, NN = id + 1), drawn with
// "material" and "texture" at "mesh_position" on the 1024 x 768 layout; "text1" the
// key of its name in lang.sp.

award_00_first_light
{
    id 0
    mesh "trophy/trophy01"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_first_light"
    mesh_position (112.0, 250.0)
    mesh_scale 0.9
}

award_01_steady_hand
{
    id 1
    mesh "trophy/trophy02"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_steady_hand"
    mesh_position (245.0, 250.0)
    mesh_scale 0.9
}

award_02_sharpshooter
{
    id 2
    mesh "trophy/trophy03"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_sharpshooter"
    mesh_position (378.0, 250.0)
    mesh_scale 0.9
}

award_03_collector
{
    id 3
    mesh "trophy/trophy04"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_collector"
    mesh_position (511.0, 250.0)
    mesh_scale 0.9
}

award_04_marathon
{
    id 4
    mesh "trophy/trophy05"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_marathon"
    mesh_position (644.0, 250.0)
    mesh_scale 0.9
}

award_05_halfway
{
    id 5
    mesh "trophy/trophy06"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_halfway"
    mesh_position (777.0, 250.0)
    mesh_scale 0.9
}

award_06_almost
{
    id 6
    mesh "trophy/trophy07"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_almost"
    mesh_position (910.0, 250.0)
    mesh_scale 0.9
}

award_07_champion
{
    id 7
    mesh "trophy/trophy08"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_champion"
    mesh_position (112.0, 520.0)
    mesh_scale 0.9
}

award_08_hard_won
{
    id 8
    mesh "trophy/trophy09"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_hard_won"
    mesh_position (245.0, 520.0)
    mesh_scale 0.9
}

award_09_unbroken
{
    id 9
    mesh "trophy/trophy10"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_unbroken"
    mesh_position (378.0, 520.0)
    mesh_scale 0.9
}

award_10_hoarder
{
    id 10
    mesh "trophy/trophy11"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_hoarder"
    mesh_position (511.0, 520.0)
    mesh_scale 0.9
}

award_11_blaze
{
    id 11
    mesh "trophy/trophy12"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_blaze"
    mesh_position (644.0, 520.0)
    mesh_scale 0.9
}

award_12_speedrun
{
    id 12
    mesh "trophy/trophy13"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_speedrun"
    mesh_position (777.0, 520.0)
    mesh_scale 0.9
}

award_13_millionaire
{
    id 13
    mesh "trophy/trophy14"
    texture "trophy/gold"
    material "trophy"
    text1 "ach_millionaire"
    mesh_position (910.0, 520.0)
    mesh_scale 0.9
}
